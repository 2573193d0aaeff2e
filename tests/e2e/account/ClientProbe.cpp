// The client started again, as a second process on the same home folder:
//   e2e_client_probe PORT
// asks who-am-I of the site on 127.0.0.1:PORT and prints "user USERNAME" ("user -" for none)
// or "error TEXT".
#include "platform/foundation/RunLoop.h"
#include "server/client/PelkServer.h"
#include "server/client/PelkServerUserObject.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    ns::RunLoop::main();
    auto server = PelkServer::shareServer();
    server->setServer("127.0.0.1");
    server->setPort(std::atoi(argv[1]));
    bool done = false;
    server->who([&](auto user, auto error) {
        if (error)
            std::printf("error %s\n", error->c_str());
        else
            std::printf("user %s\n", user ? user->username().value_or("?").c_str() : "-");
        done = true;
    });
    return ns::RunLoop::main().runUntil([&] { return done; }, 10) ? 0 : 1;
}
