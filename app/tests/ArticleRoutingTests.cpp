// Articles opened from remote notifications and links: which payloads and addresses name an
// article, the id the article screen loads, and the screens pushed onto the storyboard's
// navigation controller.
#include "AppTestSupport.h"
#include "tests/support/HttpServer.h"

#include "article/NSArticleRecord.h"
#include "article/view/UIArticleViewController.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

using namespace apptest;

namespace {

// A site that knows nobody and answers every full article.
class ArticleRouting : public AppLaunch {
protected:
    // The base SetUp points MARLOWEN_SERVER at m_site; this override registers its own routes,
    // then re-points the variable at m_articles and launches. The "/pelk/iam" route must exist
    // before launch, because launch waits for the who-am-I answer.
    void SetUp() override
    {
        AppLaunch::SetUp();
        m_articles.get("/pelk/iam", [](const testsupport::HttpRequest&, testsupport::HttpReply& response) {
            response.setContent(R"({"error":"not login"})", "application/json");
        });
        m_articles.get(R"(/article/article_.*_json\.html)", [](const testsupport::HttpRequest&, testsupport::HttpReply& response) {
            response.setContent(R"({"id": 1, "title": "Shown", "text": "", "comments": []})", "application/json");
        });
        // This overwrites the address from AppLaunch::SetUp, and it comes before launch so the
        // launch below reaches m_articles rather than m_site.
        setenv("MARLOWEN_SERVER", ("http://127.0.0.1:" + std::to_string(m_articles.port())).c_str(), 1);
        setPermission(un::AuthorizationStatus::authorized);
        // The capture only serves launch's wait for the who-am-I log line; nothing reads it
        // afterwards.
        ns::LogCapture log;
        launch(log);
    }
    // The storyboard's root holds the navigation controller as its first child. This returns none
    // when there is no key window, the root has no children, or that first child is of another
    // kind.
    std::shared_ptr<ui::NavigationController> navigation()
    {
        auto r = root();
        return r && !r->childViewControllers().empty()
            ? std::dynamic_pointer_cast<ui::NavigationController>(r->childViewControllers().front())
            : nullptr;
    }
    // rfind with position 0 is a prefix test, so only article loads are collected and the
    // "/pelk/iam" requests are left out. The server's record grows across every case in a test, so
    // callers compare against a count taken before.
    std::vector<std::string> articleTargets() const
    {
        std::vector<std::string> targets;
        for (auto& request : m_articles.received()) {
            if (request.target.rfind("/article/", 0) == 0)
                targets.push_back(request.target);
        }
        return targets;
    }
    // Runs until `count` article loads came, then a little longer for any that should not.
    std::vector<std::string> loadsAfter(size_t count)
    {
        // This waits at most 5 seconds for the expected count. The extra settle then lets a stray
        // load arrive, where it would show as one load too many.
        ns::RunLoop::main().runUntil([&] { return articleTargets().size() >= count; }, 5);
        settle(0.1);
        return articleTargets();
    }

    testsupport::HttpServer m_articles;
};

} // namespace

TEST_F(ArticleRouting, NotificationPayloads)
{
    struct Case {
        const char* name;
        const char* payload;
        std::optional<std::string> target; // the article loaded, or none
    };
    // A number id and a text id give the same path form (12 and "34"). The largest 64-bit value
    // 18446744073709551615 must come through digit for digit, and a negative id still names an
    // article.
    for (const auto& c : std::vector<Case> {
             {"number id", R"({"aps": {"alert": "New", "custom": {"articleID": 12}}})", "/article/article_12_json.html"},
             {"text id", R"({"aps": {"custom": {"articleID": "34"}}})", "/article/article_34_json.html"},
             {"no aps", R"({"custom": {"articleID": 5}})", std::nullopt},
             {"no custom", R"({"aps": {"articleID": 5}})", std::nullopt},
             {"no id", R"({"aps": {"custom": {}}})", std::nullopt},
             {"null id", R"({"aps": {"custom": {"articleID": null}}})", std::nullopt},
             {"largest 64-bit id", R"({"aps": {"custom": {"articleID": 18446744073709551615}}})",
                 "/article/article_18446744073709551615_json.html"},
             {"negative id", R"({"aps": {"custom": {"articleID": -3}}})", "/article/article_-3_json.html"},
             // Hostile ids: none of them names an article as it was sent.
             {"empty text", R"({"aps": {"custom": {"articleID": ""}}})", std::nullopt},
             {"list", R"({"aps": {"custom": {"articleID": [12]}}})", std::nullopt},
             {"object", R"({"aps": {"custom": {"articleID": {"id": 12}}}})", std::nullopt},
             {"true", R"({"aps": {"custom": {"articleID": true}}})", std::nullopt},
             {"false", R"({"aps": {"custom": {"articleID": false}}})", std::nullopt},
             {"past 2^64, rounded on parsing", R"({"aps": {"custom": {"articleID": 18446744073709551617}}})", std::nullopt},
             {"fraction", R"({"aps": {"custom": {"articleID": 12.5}}})", std::nullopt},
             {"exponent", R"({"aps": {"custom": {"articleID": 1e3}}})", std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        auto nav = navigation();
        ASSERT_TRUE(nav);
        // Each case starts from the root alone, so "nothing pushed" means exactly one screen and
        // an article means exactly two.
        nav->popToRootViewControllerAnimated(false);
        // Loads from earlier cases stay in the server's record, so only loads above this count
        // belong to the current case.
        const size_t before = articleTargets().size();
        std::vector<un::BackgroundFetchResult> completions;
        m_delegate->didReceiveRemoteNotification(ns::Json::parse(c.payload),
            [&](un::BackgroundFetchResult result) { completions.push_back(result); });
        // This is checked before any run-loop turn, so the completion must have run exactly once
        // inside the call itself, with noData.
        EXPECT_EQ(completions, std::vector<un::BackgroundFetchResult>{un::BackgroundFetchResult::noData}) << "called once, at once";
        // For a case with no article the wait ends at once, since the count is already `before`,
        // and the settle alone has to reveal any unexpected load.
        auto loads = loadsAfter(before + (c.target ? 1 : 0));
        if (c.target) {
            ASSERT_EQ(loads.size(), before + 1);
            EXPECT_EQ(loads.back(), *c.target);
            EXPECT_EQ(nav->viewControllers().size(), 2u);
            EXPECT_TRUE(std::dynamic_pointer_cast<UIArticleViewController>(nav->topViewController()));
        } else {
            EXPECT_EQ(loads.size(), before);
            EXPECT_EQ(nav->viewControllers().size(), 1u) << "nothing pushed";
        }
    }
}

// The id is everything after "articleID=" to the end of the link, so "7&from=mail" and
// "8&articleID=9" reach the screen whole. A link without the key, or with an empty value, loads
// nothing.
TEST_F(ArticleRouting, OpenedLinks)
{
    struct Case {
        const char* url;
        std::optional<std::string> articleID; // as the screen is given it
    };
    for (const auto& c : std::vector<Case> {
             {"marlowen://open?articleID=56", "56"},
             {"marlowen:x?articleID=7&from=mail", "7&from=mail"},
             {"marlowen://a?articleID=8&articleID=9", "8&articleID=9"},
             {"articleID=3", std::nullopt},
             {"marlowen://open?id=3", std::nullopt},
             {"marlowen://open?articleID=", std::nullopt},
         }) {
        SCOPED_TRACE(c.url);
        auto nav = navigation();
        ASSERT_TRUE(nav);
        nav->popToRootViewControllerAnimated(false);
        const size_t before = articleTargets().size();
        // openURL answers true for every link here, even the three that open no article.
        EXPECT_TRUE(m_delegate->openURL(c.url)) << "every link counts as handled";
        auto loads = loadsAfter(before + (c.articleID ? 1 : 0));
        if (c.articleID) {
            ASSERT_EQ(loads.size(), before + 1);
            // The expected path is built with articlePath, so the "&" in an id is compared in the
            // encoder's escaped form.
            EXPECT_EQ(loads.back(), NSArticleRecord::articlePath(*c.articleID));
            EXPECT_TRUE(std::dynamic_pointer_cast<UIArticleViewController>(nav->topViewController()));
        } else {
            EXPECT_EQ(loads.size(), before);
            EXPECT_EQ(nav->viewControllers().size(), 1u);
        }
    }
}

// Each notification pushes a screen of its own over whatever shows, the same article twice too.
TEST_F(ArticleRouting, EveryNotificationPushesItsOwnScreen)
{
    auto nav = navigation();
    ASSERT_TRUE(nav);
    const auto payload = ns::Json::parse(R"({"aps": {"custom": {"articleID": 21}}})");
    m_delegate->didReceiveRemoteNotification(payload, [](un::BackgroundFetchResult) {});
    settle(0.05);
    // The first screen is kept so the test can check that later pushes stack above it instead of
    // replacing it.
    auto first = nav->topViewController();
    // Both calls come before any settle, so they push while the first load may still be running.
    m_delegate->didReceiveRemoteNotification(payload, [](un::BackgroundFetchResult) {});
    m_delegate->openURL("marlowen://open?articleID=22");
    settle(0.05);
    // The root plus three article screens: the same article 21 twice, and article 22 from the
    // link.
    ASSERT_EQ(nav->viewControllers().size(), 4u);
    EXPECT_NE(nav->viewControllers()[1], nav->viewControllers()[2]);
    EXPECT_EQ(nav->viewControllers()[1], first);
    // The loads run side by side on connections of their own, so they may reach the server in any order.
    auto loads = loadsAfter(3);
    std::sort(loads.begin(), loads.end());
    EXPECT_EQ(loads, (std::vector<std::string>{"/article/article_21_json.html", "/article/article_21_json.html",
                         "/article/article_22_json.html"}));
    // The screen shows the answer it loaded.
    auto shown = std::dynamic_pointer_cast<UIArticleViewController>(nav->topViewController());
    ASSERT_TRUE(shown);
    // The screen fills resultDict from the SetUp reply, whose title is "Shown"; this waits at most
    // 5 seconds for that.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return shown->resultDict().has_value(); }, 5));
    EXPECT_EQ(shown->resultDict()->value("title", ""), "Shown");
}
