/*
 * Reports the host name and kernel release, each of which a test can override, and a process-wide
 * interface idiom. currentDevice returns one function-local instance, so overrides set through it
 * are seen by every caller.
 */
#include "platform/foundation/Device.h"

#include <atomic>
#include <sys/utsname.h>
#include <unistd.h>

namespace ns {

namespace {
// Atomic, so reads and test writes from different threads do not race. It starts as the Mac idiom
// and resetUserInterfaceIdiom sets it back to Mac.
std::atomic<UserInterfaceIdiom> gIdiom{UserInterfaceIdiom::Mac};
}

Device& Device::currentDevice()
{
    static Device device;
    return device;
}

std::string Device::name() const
{
    if (m_name)
        return *m_name;
    char host[256] = {};
    // One byte is held back so the name stays terminated if gethostname truncates it. A failure or
    // an empty name gives "localhost".
    if (gethostname(host, sizeof host - 1) != 0 || !host[0])
        return "localhost";
    return host;
}

std::string Device::systemVersion() const
{
    if (m_systemVersion)
        return *m_systemVersion;
    struct utsname info {};
    // A failing uname gives an empty version.
    if (uname(&info) != 0)
        return "";
    return info.release;
}

UserInterfaceIdiom Device::userInterfaceIdiom() const { return gIdiom.load(); }

void Device::setUserInterfaceIdiomForTesting(UserInterfaceIdiom idiom) { gIdiom = idiom; }

void Device::resetUserInterfaceIdiom() { gIdiom = UserInterfaceIdiom::Mac; }

void Device::setNameForTesting(std::optional<std::string> name) { m_name = std::move(name); }

void Device::setSystemVersionForTesting(std::optional<std::string> version) { m_systemVersion = std::move(version); }

} // namespace ns
