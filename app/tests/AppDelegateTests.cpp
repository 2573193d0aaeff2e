// The application's start-up: the server client's settings, the notification permission in
// each of its states, the tip and its Cancel, who-am-I and the hand-over, the background, and
// the File menu's Home Folder entry, and the removal of what a killed run left half-written.
#include "AppTestSupport.h"

#include "article/edit/UIArticleEditCopyJournal.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/backend/WindowBackendHeadless.h"
#include "server/cache/PelkCache.h"
#include "server/cache/PelkRequestManager.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>
#include "server/client/PelkServerUserObject.h"

using namespace apptest;

namespace {

const FakeAccount appleAccount {7, "001234.5f3a9c0d2e7b4a1c8e6f90ab12cd34ef.0042", "", "Ann", ""};
const FakeAccount siteAccount {8, "bob@example.com", "secret-1", "Bob", ""};

std::shared_ptr<ui::AlertController> presentedAlert(const std::shared_ptr<ui::ViewController>& root)
{
    return root ? std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController()) : nullptr;
}

std::shared_ptr<ui::AlertAction> actionTitled(const ui::AlertController& alert, const std::string& title)
{
    for (auto& action : alert.actions()) {
        if (action->title() == title)
            return action;
    }
    return nullptr;
}

} // namespace

TEST_F(AppLaunch, ConfiguresTheSharedServerBeforeAskingWhoIsSignedIn)
{
    auto server = PelkServer::shareServer();
    server->setIsDevelopmentToken(true);
    server->setBundleIdentifierForToken("left.over");
    PelkRequestManager::defaultPelkRequestManager().setPrintLog(false);
    ns::LogCapture log;
    launch(log);

    EXPECT_EQ(server->server(), std::optional<std::string>("127.0.0.1"));
    EXPECT_EQ(server->port(), m_site.port());
    EXPECT_FALSE(server->requestHttps());
    EXPECT_EQ(server->bundleIdentifierForToken(), std::optional<std::string>("com.velmora.Marlowen"));
    EXPECT_FALSE(server->isDevelopmentToken());
    EXPECT_TRUE(PelkRequestManager::defaultPelkRequestManager().printLog());
    // who-am-I went to the configured server, carrying the verification header.
    auto asked = m_site.requestsFor("/pelk/iam");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked.front().has("PELKSERVERVERIFY"));
}

// Whatever who-am-I answers, one of the two lines is logged and the account then known is
// handed to the app group.
TEST_F(AppLaunch, WhoAmIAnswerIsLoggedAndHandedOver)
{
    struct Case {
        const char* name;
        int status;
        std::string body;
        const char* line;
        std::string username; // in the hand-over; "" for the empty one
    };
    const std::vector<Case> cases {
        {"signed out", 200, R"({"error":"not login"})", "Your sign in by Django Account.", ""},
        {"Apple account", 200, FakeSite::userJSON(appleAccount), "Your sign in by Apple ID", appleAccount.username},
        {"site account", 200, FakeSite::userJSON(siteAccount), "Your sign in by Django Account.", siteAccount.username},
        {"server failure", 500, "{}", "Your sign in by Django Account.", ""},
        {"no answer body", 200, "not json", "Your sign in by Django Account.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PelkServer::shareServer()->setCurrentUser(nullptr);
        groupSuite().removeObjectForKey("username");
        groupSuite().removeObjectForKey("server");
        m_site.answer("/pelk/iam", c.status, c.body);
        setPermission(un::AuthorizationStatus::authorized);
        ns::LogCapture log;
        launch(log);
        settle(0.05);
        EXPECT_EQ(log.count(c.line), 1u);
        EXPECT_EQ(log.count("Your sign in by Apple ID") + log.count("Your sign in by Django Account."), 1u);
        EXPECT_EQ(groupSuite().stringForKey("username"), std::optional<std::string>(c.username));
        if (c.username.empty()) {
            EXPECT_FALSE(groupSuite().stringForKey("server")) << "the empty hand-over names no server";
        } else {
            EXPECT_EQ(groupSuite().stringForKey("server"), std::optional<std::string>("127.0.0.1"));
            EXPECT_EQ(groupSuite().integerForKey("port"), m_site.port());
            EXPECT_EQ(groupSuite().objectForKey("https"), std::optional<ns::Json>(false));
        }
    }
}

// The permission as the platform reports it at launch: only an undecided one prompts, and only
// a grant asks for a device token, which reaches the server client.
TEST_F(AppLaunch, NotificationPermissionStates)
{
    struct Case {
        const char* name;
        un::AuthorizationStatus status;
        bool allow;               // the user's answer to the prompt
        bool prompts;
        const char* line;         // logged after the answer, or none
        bool registers;
        bool tips;
    };
    for (const Case& c : {
             Case{"undecided, granted", un::AuthorizationStatus::notDetermined, true, true, "Allowed Remote Notification", true, false},
             Case{"undecided, refused", un::AuthorizationStatus::notDetermined, false, true, "Don't Remote Notification", false, false},
             Case{"authorised before", un::AuthorizationStatus::authorized, true, false, nullptr, false, false},
             Case{"provisional", un::AuthorizationStatus::provisional, true, false, nullptr, false, false},
             Case{"denied", un::AuthorizationStatus::denied, true, false, nullptr, false, true},
         }) {
        SCOPED_TRACE(c.name);
        setPermission(c.status);
        ns::UserDefaults::standardUserDefaults().removeObjectForKey("KEY_REMOTE_NOTIFICATION_DEVICETOKEN");
        m_allow = c.allow;
        m_prompted.clear();
        ns::LogCapture log;
        launch(log);
        if (c.line) {
            EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return log.count(c.line) == 1; }, 5));
        }
        auto stored = [] { return ns::UserDefaults::standardUserDefaults().dataForKey("KEY_REMOTE_NOTIFICATION_DEVICETOKEN"); };
        if (c.registers) {
            ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return stored().has_value(); }, 5)) << "no device token was asked for";
            EXPECT_EQ(stored(), notificationSuite().dataForKey("DeviceToken")) << "the platform's token goes to the server client";
            EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return !m_site.requestsFor("/pelk/freshNotificationToken").empty(); }, 5));
        }
        settle(0.3);
        EXPECT_EQ(m_prompted, c.prompts ? std::vector<un::AuthorizationOptions>{7} : std::vector<un::AuthorizationOptions>{});
        EXPECT_EQ(log.count("Allowed Remote Notification") + log.count("Don't Remote Notification"), c.line ? 1u : 0u);
        if (!c.registers) {
            EXPECT_FALSE(notificationSuite().dataForKey("DeviceToken")) << "a token was asked for";
            EXPECT_FALSE(stored());
        }
        auto alert = presentedAlert(root());
        EXPECT_EQ(alert != nullptr, c.tips);
        if (alert)
            alert->dismissViewControllerAnimated(false);
    }
}

// Denied: the tip comes at every launch until the user chooses Cancel once; Cancel is kept on
// disk at once.
TEST_F(AppLaunch, TipUntilCancelled)
{
    setPermission(un::AuthorizationStatus::denied);
    for (const char* choice : {"OK", "OK", "Cancel"}) {
        SCOPED_TRACE(choice);
        ns::LogCapture log;
        launch(log);
        std::shared_ptr<ui::AlertController> alert;
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return (alert = presentedAlert(root())) != nullptr; }, 5));
        EXPECT_EQ(alert->title(), std::optional<std::string>("Remote Notification Disabled"));
        EXPECT_EQ(alert->message(), std::optional<std::string>(
            "Please goto Settings -> Notification -> Pelk Ltd. -> Allow Notification, and Turn to ON.\n\nClick Cancel to disable this tip."));
        ASSERT_EQ(alert->actions().size(), 2u);
        EXPECT_EQ(alert->actions()[0]->title(), "OK");
        EXPECT_EQ(alert->actions()[0]->style(), ui::AlertActionStyle::Default);
        EXPECT_EQ(alert->actions()[1]->title(), "Cancel");
        EXPECT_EQ(alert->actions()[1]->style(), ui::AlertActionStyle::Cancel);

        // A click on the button, as the user makes it.
        settle(0.05);
        auto backend = ui::WindowBackendHeadless::attach(ui::Application::sharedApplication()->keyWindow());
        auto button = alert->buttonForAction(actionTitled(*alert, choice).get());
        ASSERT_TRUE(button);
        backend->tap(button->convertPointTo(button->bounds().center(), nullptr));
        settle(0.05);
        EXPECT_FALSE(root()->presentedViewController()) << "the alert closes";
    }
    auto file = ns::FileManager::stringWithContentsOfFile(ns::UserDefaults::pathForSuite(""));
    ASSERT_TRUE(file) << "Cancel writes the defaults out at once";
    EXPECT_EQ(ns::Json::parse(*file).value(DONOT_ASK_OPEN_REMOTE_NOTIFICATON_KEY, ns::Json()), ns::Json(true));

    ns::LogCapture log;
    launch(log);
    settle(0.3);
    EXPECT_FALSE(root()->presentedViewController()) << "no tip after Cancel";
}

TEST_F(AppLaunch, EveryTripToTheBackgroundHandsTheAccountOver)
{
    setPermission(un::AuthorizationStatus::authorized);
    ns::LogCapture log;
    launch(log);
    auto application = ui::Application::sharedApplication();
    // Signed in after the launch (a login of the settings table, say).
    PelkServer::shareServer()->setCurrentUser(PelkServerUserObject::initWithDictionary(ns::Json::parse(FakeSite::userJSON(appleAccount))));
    groupSuite().removeObjectForKey("username");
    application->enterBackground();
    ASSERT_TRUE(waitForKeychain());
    EXPECT_EQ(groupSuite().stringForKey("username"), std::optional<std::string>(appleAccount.username));
    EXPECT_EQ(groupSuite().integerForKey("port"), m_site.port());

    application->enterForeground();
    PelkServer::shareServer()->setCurrentUser(nullptr);
    application->enterBackground();
    ASSERT_TRUE(waitForKeychain());
    EXPECT_EQ(groupSuite().stringForKey("username"), std::optional<std::string>("")) << "signed out: the empty hand-over";
    application->enterForeground();
}

TEST_F(AppLaunch, HomeFolderEntryOfTheFileMenu)
{
    setPermission(un::AuthorizationStatus::authorized);
    ns::LogCapture log;
    launch(log);
    auto application = ui::Application::sharedApplication();
    auto file = application->mainMenu().menuForIdentifier(ui::MenuIdentifierFile);
    ASSERT_TRUE(file);
    ASSERT_FALSE(file->children().empty());
    auto* first = std::get_if<std::shared_ptr<ui::Menu>>(&file->children().front());
    ASSERT_TRUE(first) << "the entry's menu comes first in File";
    auto menu = *first;
    EXPECT_EQ(menu->title(), "Tester");
    EXPECT_EQ(menu->identifier(), "homeMenu");
    EXPECT_TRUE(menu->displaysInline());
    ASSERT_EQ(menu->children().size(), 1u);
    auto command = std::get<std::shared_ptr<ui::KeyCommand>>(menu->children().front());
    EXPECT_EQ(command->title(), "Home Folder");
    EXPECT_EQ(command->input(), "H");
    EXPECT_EQ(unsigned(command->modifierFlags()), 1048576u);

    // Command-H as the user presses it; the folder is the home folder's Documents.
    auto backend = ui::WindowBackendHeadless::attach(application->keyWindow());
    backend->pressKey("h", ui::KeyModifierFlags::Command);
    settle(0.05);
    const std::string home = std::getenv("MARLOWEN_HOME");
    EXPECT_EQ(m_opened, (std::vector<std::string>{"file://" + home + "/Documents/"}));
    backend->pressKey("h");
    settle(0.05);
    EXPECT_EQ(m_opened.size(), 1u) << "H alone is no shortcut";
}

// A killed run leaves what its writers had not finished: a conversion's temporary beside its
// output in Documents, an atomic write's temporary beside a cache entry's file, and the movie
// copies its editor's journal names. The next start removes exactly those; a file of the same name made otherwise (a saved attachment, a
// user's own file in a folder of their own) or of a near name stays.
TEST_F(AppLaunch, LeftoversOfAKilledRunGoAtStartAndLookAlikesStay)
{
    namespace fs = std::filesystem;
    setPermission(un::AuthorizationStatus::authorized);
    const std::string documents = ns::documentsDirectory();
    auto& cache = PelkCache::sharePelkCache();
    const std::string entry = cache.getFileForHash(cache.hashForKey("https://example.org/face"), true);
    ASSERT_TRUE(ns::FileManager::writeString(entry + ".dat", "picture", true));

    // Made the way the writers make them: a unique name from mkstemp, private to the user.
    auto leftover = [](const std::string& pattern) {
        std::string path = pattern;
        int fd = ::mkstemp(path.data());
        EXPECT_GE(fd, 0) << pattern;
        EXPECT_EQ(::write(fd, "half", 4), 4);
        ::close(fd);
        return path;
    };
    auto own = [](const std::string& path, fs::perms mode) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "mine";
        fs::permissions(path, mode);
        return path;
    };
    const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    const fs::perms privateMode = fs::perms::owner_read | fs::perms::owner_write;
    const std::string stem = fs::path(entry).filename();
    const std::vector<std::string> gone {
        leftover(documents + "/IMG_0001.MOV.partial-XXXXXX"),
        leftover(documents + "/holiday 2.mp4.partial-XXXXXX"),
        leftover(fs::path(entry).parent_path().string() + "/." + stem + ".dat.XXXXXX"),
        leftover(fs::path(entry).parent_path().string() + "/." + stem + "mod.XXXXXX"),
    };
    const std::vector<std::string> kept {
        entry + ".dat",
        own(documents + "/report.pdf.partial-Ab12Cd", shared),       // an attachment saved under that name
        own(documents + "/mine/clip.mp4.partial-Ab12Cd", privateMode), // not beside a conversion's output
        own(documents + "/clip.mp4.partial-Ab12C", privateMode),       // not the writer's six characters
        own(documents + "/clip.mp4.partial-Ab12Cd.txt", privateMode),
        own(documents + "/." + stem + ".dat.Ab12Cd", privateMode),     // a cache temporary's name outside the cache
        own(cache.rootPath() + "/." + stem + ".dat.Ab12Cd", privateMode),
        own(fs::path(entry).parent_path().string() + "/.notes.txt.Ab12Cd", privateMode),
    };
    fs::create_directories(documents + "/folder.mp4.partial-Ab12Cd");
    // The movie copies an editor made for a save the killed run never finished, as its journal
    // names them, beside a movie of the same kind that the journal does not name.
    const std::string converted = own(documents + "/IMG_0002.mp4", privateMode);
    const std::string copied = own(documents + "/holiday copy.mov", privateMode);
    const std::string unnamed = own(documents + "/IMG_0003.mp4", privateMode);
    ASSERT_TRUE(ns::FileManager::writeString(UIArticleEditCopyJournal::journalPath(), converted + "\n" + copied + "\n", true));

    ns::LogCapture log;
    launch(log);
    for (const auto& path : gone)
        EXPECT_FALSE(fs::exists(path)) << path;
    for (const auto& path : kept)
        EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_directory(documents + "/folder.mp4.partial-Ab12Cd"));
    EXPECT_FALSE(fs::exists(converted)) << "a journaled copy outlived the start";
    EXPECT_FALSE(fs::exists(copied)) << "a journaled copy outlived the start";
    EXPECT_TRUE(fs::exists(unnamed)) << "a movie the journal does not name";
    EXPECT_EQ(ns::FileManager::stringWithContentsOfFile(UIArticleEditCopyJournal::journalPath()).value_or("?"), "");
    fs::remove(unnamed);
    for (const auto& path : kept)
        fs::remove(path);
    fs::remove_all(documents + "/mine");
    fs::remove_all(documents + "/folder.mp4.partial-Ab12Cd");
}
