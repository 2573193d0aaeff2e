#pragma once
// The machine the program runs on, as the platform describes a device: name (the host name),
// model ("PC"), system name ("Linux") and version (the kernel release from uname), and the
// interface idiom, which is the Mac idiom on the desktop; tests may set another. Any thread;
// the idiom is meant to be set before screens are built.

#include <string>

namespace ns {

// The platform's numbering.
enum class UserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1, Mac = 5 };

class Device {
public:
    static Device& currentDevice();

    std::string name() const;
    std::string model() const { return "PC"; }
    std::string systemName() const { return "Linux"; }
    std::string systemVersion() const;

    UserInterfaceIdiom userInterfaceIdiom() const;
    void setUserInterfaceIdiomForTesting(UserInterfaceIdiom idiom);
    void resetUserInterfaceIdiom(); // back to the Mac idiom

private:
    Device() = default;
};

} // namespace ns
