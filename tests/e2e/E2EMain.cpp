// The end-to-end test program. Run with "--e2e-client ..." it is instead a second client process
// on the same home folder: the client after a restart.
#include "E2EClient.h"

#include "platform/foundation/RunLoop.h"
#include "server/client/PelkServer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class SiteEnvironment : public testing::Environment {
public:
    void SetUp() override { E2ESite::setUp(); }
    void TearDown() override { E2ESite::tearDown(); }
};

// "--e2e-client who PORT": prints "user=<username>" for the account the kept cookie names, or
// "none"; exits 2 when the site did not answer.
int clientMain(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[0]) != "who")
        return 64;
    auto server = PelkServer::shareServer();
    server->setServer("127.0.0.1");
    server->setPort(std::atoi(argv[1]));
    server->setRequestHttps(false);
    auto reply = e2eGet("pelk/iam");
    if (!reply.answered || !reply.result)
        return 2;
    auto json = reply.json();
    const ns::Json* name = json ? ns::jsonMember(*json, "username") : nullptr;
    if (name && name->is_string())
        std::printf("user=%s\n", name->get<std::string>().c_str());
    else
        std::printf("none\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--e2e-client")
        return clientMain(argc - 2, argv + 2);
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new SiteEnvironment);
    return RUN_ALL_TESTS();
}
