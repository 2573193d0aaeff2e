#pragma once
// What the list tests share: a loopback stand-in for the site's list, like and removal paths,
// the shared server client pointed at it, a fresh home folder, and a headless window that shows
// a navigation controller.

#include "tests/support/HttpServer.h"
#include "server/tests/ServerTestSupport.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "server/client/PelkServer.h"
#include "server/client/PelkServerUserObject.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace listtest {

// An article dictionary as the site sends it.
inline ns::Json article(long id, std::string title, std::string text = "text")
{
    return {{"id", id}, {"title", std::move(title)}, {"text", std::move(text)}, {"auth_id", 3},
            {"auth_name", "alice"}, {"liked", 2}, {"comment", 1}, {"open_comment", true},
            {"modifie_date", "2020-01-01 10:00:00"}, {"url", "http://127.0.0.1/article/" + std::to_string(id) + ".html"},
            {"show_html", false}};
}

// Frames come back through the layer's centre and bounds, so they are compared to a hair.
inline void expectFrame(const cg::Rect& actual, const cg::Rect& expected)
{
    EXPECT_NEAR(actual.minX(), expected.minX(), 1e-6);
    EXPECT_NEAR(actual.minY(), expected.minY(), 1e-6);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6);
}

inline std::string envelope(const ns::Json& entries, const std::optional<std::string>& more = std::nullopt)
{
    ns::Json reply = {{"result", entries}};
    if (more)
        reply["more_url"] = *more;
    return reply.dump();
}

// The site's list, like and removal paths, each answered by a replaceable reply: a body with
// status 200, or a failing status.
class FakeListSite {
public:
    struct Reply {
        int status = 200;
        std::string body;
    };

    FakeListSite()
    {
        for (const char* path : {"/article/articles_json.html", "/article/my_articles_json.html",
                                 "/article/like_article_json.html", "/article/remove", "/page/.*"}) {
            m_server.get(path, [this, key = std::string(path)](const testsupport::HttpRequest&, testsupport::HttpReply& response) {
                Reply reply = replyFor(key);
                response.status = reply.status;
                response.setContent(reply.body, "application/json");
            });
        }
        m_server.get("/pelk/userface", [](const testsupport::HttpRequest&, testsupport::HttpReply& response) {
            response.setContent("{}", "application/json");
        });
        m_port = m_server.port();
    }

    void answer(const std::string& path, Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_replies[path] = std::move(reply);
    }

    int port() const { return m_port; }
    // Requests for a path (the target's part before any "?"), in order.
    std::vector<std::string> targets(const std::string& path) const
    {
        std::vector<std::string> found;
        for (auto& request : m_server.received())
            if (request.target.substr(0, request.target.find('?')) == path)
                found.push_back(request.target);
        return found;
    }
    size_t count(const std::string& path) const { return targets(path).size(); }

    // Runs the main loop until `path` was asked `n` times and the reply had time to arrive.
    bool waitFor(const std::string& path, size_t n, double timeout = 20)
    {
        bool came = testsupport::waitUntil([&] { return count(path) >= n; }, timeout);
        ns::RunLoop::main().runFor(0.15);
        return came;
    }

private:
    Reply replyFor(const std::string& key)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_replies.find(key);
        return it == m_replies.end() ? Reply {200, envelope(ns::Json::array())} : it->second;
    }

    testsupport::HttpServer m_server;
    int m_port = 0;
    std::mutex m_mutex;
    std::map<std::string, Reply> m_replies;
};

class ListTest : public testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("PELK_VERIFY_KEY");
        auto server = PelkServer::shareServer();
        server->setServer("127.0.0.1");
        server->setPort(m_site.port());
        server->setRequestHttps(false);
        server->setCurrentUser(nullptr);
        ns::Device::currentDevice().resetUserInterfaceIdiom();
    }
    void TearDown() override
    {
        PelkServer::shareServer()->setCurrentUser(nullptr);
        ns::Device::currentDevice().resetUserInterfaceIdiom();
        ns::Clock::reset();
    }

    static void signIn()
    {
        PelkServer::shareServer()->setCurrentUser(PelkServerUserObject::initWithDictionary(
            {{"accountID", 3}, {"username", "alice@example.com"}, {"email", "alice@example.com"}}));
    }
    static void settle(double seconds = 0.05) { ns::RunLoop::main().runFor(seconds); }

    TemporaryHome m_home;
    FakeListSite m_site;
    uitest::HeadlessWindow m_window {cg::Size(400, 700)};
};

}
