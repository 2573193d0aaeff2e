// The app group's other process (a stand-in for the share extension) for the hand-over tests:
//   server_handover_probe SUITE
// runs the loader, again at once, and once more after the sign-in answered, then prints
//   codes A B C
//   user USERNAME        (or "user -" when signed out)
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "server/client/PelkServer.h"
#include "server/client/PelkServerUserObject.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    ns::RunLoop::main(); // this thread owns the main loop
    auto server = PelkServer::shareServer();
    const long first = server->shareExtensionLoadAppGroupsIdentifier(argv[1]);
    const long second = server->shareExtensionLoadAppGroupsIdentifier(argv[1]);
    ns::RunLoop::main().runUntil([&] { return !server->isShareExtensionLoginNow(); }, 10);
    const long third = server->shareExtensionLoadAppGroupsIdentifier(argv[1]);
    std::printf("codes %ld %ld %ld\n", first, second, third);
    const auto& user = server->currentUser();
    std::printf("user %s\n", user ? user->username().value_or("?").c_str() : "-");
    return 0;
}
