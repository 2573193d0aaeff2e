#pragma once
// The machine the program runs on, as the platform describes a device: name (the host name),
// model ("PC"), system name ("Linux") and version (the kernel release from uname), and the
// interface idiom, which is the Mac idiom on the desktop; tests may set another, and another
// name and version (a host name with "&" or "#" in it). Any thread; what tests set is meant to
// be set before screens are built.

#include <optional>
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
    // None gives back the machine's own.
    void setNameForTesting(std::optional<std::string> name);
    void setSystemVersionForTesting(std::optional<std::string> version);

private:
    Device() = default;
    std::optional<std::string> m_name;
    std::optional<std::string> m_systemVersion;
};

} // namespace ns
