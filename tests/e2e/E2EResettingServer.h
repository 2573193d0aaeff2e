#pragma once
// While one lives, the shared server's requests go to a loopback server that resets each
// connection once it has read the request's head; the site's port comes back when it ends.
// For sends that must fail before they are sent again to the site. Main thread only.

#include "server/client/PelkServer.h"
#include "tests/support/LoopbackServer.h"

#include <cstdint>

class E2EResettingServer {
public:
    E2EResettingServer() { PelkServer::shareServer()->setPort(m_resetting.port()); }
    ~E2EResettingServer() { PelkServer::shareServer()->setPort(m_sitePort); }
    E2EResettingServer(const E2EResettingServer&) = delete;
    E2EResettingServer& operator=(const E2EResettingServer&) = delete;

private:
    std::int64_t m_sitePort = PelkServer::shareServer()->port();
    testsupport::LoopbackServer m_resetting {[](int fd, testsupport::LoopbackServer& self) {
        self.readRequestHead(fd);
        testsupport::LoopbackServer::resetConnection(fd);
    }};
};
