// The application against the development site: who-am-I restores the account that the login
// cookie names and the hand-over follows it, first with the delegate run headless in this
// process, then with the real program in a window under a virtual X display, closed as a
// window manager closes it; a link and a notification open a seeded article.
#include "E2ESite.h"
#include "KeychainTestSupport.h"

#include "app/AppDelegate.h"
#include "app/MarlowenScreens.h"
#include "article/view/UIArticleViewController.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MD5.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/notify/NotificationSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/client/PelkServer.h"
#include "server/client/PelkServerUserObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace {

// The account signInWithApple signs in with; the test then expects it as the current user's
// username, as the suite's "username" and as "username" in the file the windowed program writes.
const std::string appleID = "001234.5f3a9c0d2e7b4a1c8e6f90ab12cd34ef.0042";

// Registered in main as a global environment, so E2ESite is set up before the first test and torn
// down after the last; each test's SetUp then reads the skip reason, start failure and address it
// leaves.
class SiteEnvironment : public testing::Environment {
public:
    void SetUp() override { E2ESite::setUp(); }
    void TearDown() override { E2ESite::tearDown(); }
};

// The app-group suite that holds the hand-over; the tests read "username", "server", "port" and
// "https" from it.
ns::UserDefaults& group() { return ns::UserDefaults::suite(AppGroupsIdentifier); }

class AppStartE2E : public testing::Test {
protected:
    // Runs before every test: it skips when there is no site, fails when the site did not start,
    // and points the program at the site before any launch.
    void SetUp() override
    {
        if (!E2ESite::skipReason().empty())
            GTEST_SKIP() << E2ESite::skipReason();
        ASSERT_EQ(E2ESite::startFailure(), "");
        // The last argument 1 overwrites any earlier value, so every test in this process uses
        // this site's address.
        setenv("MARLOWEN_SERVER", E2ESite::address().c_str(), 1);
        // Decided already, so no prompt waits for an answer.
        auto& notifications = ns::UserDefaults::suite("UserNotifications");
        notifications.setInteger(int(un::AuthorizationStatus::authorized), "AuthorizationStatus");
        // Synchronizing before any launch means the stored status is already written when the
        // application reads it.
        notifications.synchronize();
        registerMarlowenScreens();
    }

    // Signs in with the site's demo Apple account; the cookie lands in the home's cookie file.
    void signInWithApple()
    {
        bool answered = false, success = false;
        // The assertion only checks that the request went out. The callback's first argument
        // carries the outcome. Only the Apple ID is given; the other five optional arguments stay
        // empty.
        ASSERT_TRUE(PelkServer::shareServer()->pelkiOSUserLoad(appleID, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, [&](bool ok, auto, auto) { answered = true; success = ok; }));
        // The answer arrives through the main run loop, so it is pumped for up to 10 seconds.
        // runUntil returns false on timeout, which fails the test.
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return answered; }, 10));
        ASSERT_TRUE(success);
    }

    // Launches with a fresh AppDelegate and waits until either sign-in line is logged. Which line
    // appeared tells the caller whether who-am-I found an account. The capture must exist before
    // the launch so that it records that line.
    void launchHeadless(ns::LogCapture& log)
    {
        auto application = ui::Application::sharedApplication();
        application->setDelegate(std::make_shared<AppDelegate>());
        ASSERT_TRUE(application->launch("Main"));
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] {
            return log.count("Your sign in by Apple ID") + log.count("Your sign in by Django Account.") > 0;
        }, 10));
    }
};

TEST_F(AppStartE2E, LaunchRestoresTheSignedInAccountAndHandsItOver)
{
    {
        // The inner scope keeps this first launch's capture apart from the second launch's, so
        // each count covers one launch only.
        ns::LogCapture log;
        launchHeadless(log);
        EXPECT_EQ(log.count("Your sign in by Django Account."), 1u);
        EXPECT_EQ(PelkServer::shareServer()->currentUser(), nullptr);
        ASSERT_TRUE(waitForKeychain()); // the hand-over's suite follows its password
        // A signed-out hand-over holds an empty string, not a missing key.
        EXPECT_EQ(group().stringForKey("username"), std::optional<std::string>("")) << "signed out: the empty hand-over";
    }

    signInWithApple();
    // A later launch knows nobody until who-am-I answers from the cookie.
    PelkServer::shareServer()->setCurrentUser(nullptr);
    ns::LogCapture log;
    launchHeadless(log);
    EXPECT_EQ(log.count("Your sign in by Apple ID"), 1u);
    auto user = PelkServer::shareServer()->currentUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->username(), std::optional<std::string>(appleID));
    ASSERT_TRUE(waitForKeychain());
    EXPECT_EQ(group().stringForKey("username"), std::optional<std::string>(appleID));
    EXPECT_EQ(group().stringForKey("server"), std::optional<std::string>("127.0.0.1"));
    // The port is stored as an integer and must equal the port the site listens on.
    EXPECT_EQ(group().integerForKey("port"), E2ESite::port());
    // The value must be stored as boolean false. A missing key gives nullopt, which fails the
    // comparison.
    EXPECT_EQ(group().objectForKey("https"), std::optional<ns::Json>(false));
}

// A link and a notification naming a seeded article open it, loaded from the site.
TEST_F(AppStartE2E, LinkAndNotificationOpenTheSitesArticle)
{
    std::optional<std::string> page;
    bool answered = false;
    // The callback's second argument is ignored; a missing body leaves page empty, and the next
    // assertion fails.
    PelkServer::shareServer()->request("/article/articles_json.html", [&](auto result, auto) {
        page = result;
        answered = true;
    });
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return answered; }, 10));
    ASSERT_TRUE(page);
    // Uses the first entry of "result". A missing key makes at() throw, which fails the test.
    const ns::Json first = ns::Json::parse(*page).at("result").at(0);
    const ns::Json id = first.at("id");

    ns::LogCapture log;
    launchHeadless(log);
    // The navigation stack that the link and the notification push onto is expected to be the
    // first child of the key window's root.
    auto root = ui::Application::sharedApplication()->keyWindow()->rootViewController();
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(root->childViewControllers().front());
    ASSERT_TRUE(nav);
    auto delegate = std::static_pointer_cast<AppDelegate>(ui::Application::sharedApplication()->delegate());
    EXPECT_TRUE(delegate->openURL("marlowen://open?articleID=" + ns::jsonStringValue(id).value_or("")));
    delegate->didReceiveRemoteNotification(ns::Json {{"aps", {{"custom", {{"articleID", id}}}}}}, [](un::BackgroundFetchResult) {});
    // Three controllers: one was on the stack already, and the link and the notification each
    // pushed one more, at indices 1 and 2.
    ASSERT_EQ(nav->viewControllers().size(), 3u);
    for (size_t i : {1, 2}) {
        auto screen = std::dynamic_pointer_cast<UIArticleViewController>(nav->viewControllers()[i]);
        ASSERT_TRUE(screen);
        // Each screen loads its article on its own, so the test waits for that screen's resultDict
        // before comparing title and id with the list entry.
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return screen->resultDict().has_value(); }, 10));
        EXPECT_EQ(screen->resultDict()->value("title", ns::Json()), first.at("title"));
        EXPECT_EQ(screen->resultDict()->value("id", ns::Json()), id);
    }
}

TEST_F(AppStartE2E, RealProgramInAWindow)
{
    // An empty build value means the tool is absent, and the test is skipped rather than failed.
    if (std::string(XVFB_RUN).empty() || std::string(XDOTOOL).empty())
        GTEST_SKIP() << "xvfb-run or xdotool is missing (Debian packages xvfb, xdotool)";
    // Signing in first puts the cookie in place for the windowed program to restore the Apple
    // account.
    signInWithApple();
    // Two seeded ids: the launch's own link opens one, a later start's notification the other.
    std::optional<std::string> page;
    bool answered = false;
    PelkServer::shareServer()->request("/article/articles_json.html", [&](auto result, auto) {
        page = result;
        answered = true;
    });
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return answered; }, 10));
    ASSERT_TRUE(page);
    const ns::Json articles = ns::Json::parse(*page).at("result");
    // The test needs at least two seeded articles; at(1) throws when there is only one.
    const std::string linked = ns::jsonStringValue(articles.at(0).at("id")).value_or("");
    const std::string notified = ns::jsonStringValue(articles.at(1).at("id")).value_or("");
    const std::string payload = ns::Json {{"aps", {{"custom", {{"articleID", notified}}}}}}.dump();

    const std::string folder = E2ESite::home() + "/window-run";
    std::filesystem::create_directories(folder);
    const std::string log = folder + "/marlowen.log";
    const std::string handover = ns::UserDefaults::pathForSuite(AppGroupsIdentifier);
    // With -a, xvfb-run picks a free display number and gives it a 1024x768, 24-bit screen.
    // WINDOW_RUN gets the program, the log path, the hand-over path, the launch link, the
    // notification option and the notified article's path, each single-quoted.
    const std::string command = std::string(XVFB_RUN) + " -a -s '-screen 0 1024x768x24' " + WINDOW_RUN + " '"
        + MARLOWEN_PROGRAM + "' '" + log + "' '" + handover + "' 'marlowen://open?articleID=" + linked
        + "' '--remote-notification=" + payload + "' '/article/article_" + notified + "_json.html'";
    const int raw = std::system(command.c_str());
    // When the shell did not exit normally (for example, it was killed by a signal), status is -1,
    // so the assertion fails and prints the exit codes.
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const std::string output = ns::FileManager::stringWithContentsOfFile(log).value_or("");
    ASSERT_EQ(status, 0) << "90: no sign-in line, 91: no window, 92: did not end after the close, 93: the second "
                            "start's notification opened nothing\n" << output;
    // The log must contain the linked article's request path, which shows that the launch link
    // loaded it.
    EXPECT_NE(output.find("/article/article_" + linked + "_json.html"), std::string::npos) << "the launch's link";

    EXPECT_NE(output.find("Your sign in by Apple ID"), std::string::npos) << output;
    // The Django line must be absent, because the restored account is the Apple one.
    EXPECT_EQ(output.find("Your sign in by Django Account."), std::string::npos) << output;
    // The launch's hand-over was removed before the close: this one is the background's.
    auto written = ns::FileManager::stringWithContentsOfFile(handover);
    ASSERT_TRUE(written) << "closing the window wrote no hand-over";
    // With the third argument false, invalid text makes parse return a value instead of throwing.
    auto values = ns::Json::parse(*written, nullptr, false);
    EXPECT_EQ(values.value("username", ns::Json()), ns::Json(appleID));
    EXPECT_EQ(values.value("port", ns::Json()), ns::Json(E2ESite::port()));
    EXPECT_EQ(values.value("server", ns::Json()), ns::Json("127.0.0.1"));
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Added after InitGoogleTest. gtest owns the environment from this point.
    testing::AddGlobalTestEnvironment(new SiteEnvironment);
    return RUN_ALL_TESTS();
}
