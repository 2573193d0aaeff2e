// A second process for the user-defaults tests.
//   foundation_defaults_probe get SUITE KEY          prints the value's description or "<none>"
//   foundation_defaults_probe set SUITE KEY TEXT     sets a text and synchronizes
//   foundation_defaults_probe set-late SUITE KEY TEXT  sets a text and exits without synchronizing
#include "platform/foundation/UserDefaults.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    auto& defaults = ns::UserDefaults::suite(argv[2]);
    if (std::strcmp(argv[1], "get") == 0) {
        auto value = defaults.objectForKey(argv[3]);
        std::printf("%s\n", value ? ns::description(*value).c_str() : "<none>");
        return 0;
    }
    if (argc < 5)
        return 2;
    defaults.setString(argv[4], argv[3]);
    if (std::strcmp(argv[1], "set") == 0)
        return defaults.synchronize() ? 0 : 1;
    return std::strcmp(argv[1], "set-late") == 0 ? 0 : 2;
}
