#pragma once
// The device the program runs on, as the screens ask about it: only its interface idiom. The
// desktop reports the Mac idiom; tests switch it to reach the pad and phone branches. Stands in
// until platform/foundation gives device information of its own. Main thread only.

namespace ui {

enum class UserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1, TV = 2, CarPlay = 3, Mac = 5 };

class Device {
public:
    static Device& currentDevice();

    UserInterfaceIdiom userInterfaceIdiom() const { return m_idiom; }
    void setUserInterfaceIdiomForTesting(UserInterfaceIdiom idiom) { m_idiom = idiom; }

private:
    Device() = default;
    UserInterfaceIdiom m_idiom = UserInterfaceIdiom::Mac;
};

}
