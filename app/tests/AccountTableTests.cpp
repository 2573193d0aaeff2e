// The settings table: its rows by sign-in state, the footer, the cache clean-up, log in, details
// and log out, the article lists, and the row height by idiom. Driven by taps on the headless
// window.
#include "AppTestSupport.h"

#include "app/UIAccountTableViewController.h"
#include "article/list/UIArticleListTableViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/backend/WindowBackendHeadless.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "server/account/PelkAccountDetailTableViewController.h"
#include "server/account/PelkLoginViewController.h"
#include "server/cache/PelkCache.h"
#include "server/client/PelkServerUserObject.h"

#include <tuple>

using namespace apptest;

namespace {

// Builds a signed-in user from a dictionary, with the address as both username and email; the
// caller picks the nick name, so an empty one lets a test see the detail row fall back to the
// address.
std::shared_ptr<PelkServerUserObject> account(const std::string& email, const std::string& nick)
{
    return PelkServerUserObject::initWithDictionary(ns::Json {{"accountID", 9}, {"username", email}, {"email", email},
        {"nickName", nick}, {"firstName", "Ann"}});
}

// What a who-am-I or sign-in answer does.
void signIn(std::shared_ptr<PelkServerUserObject> user)
{
    // The current user is set before the notification goes out, so whatever observes the
    // notification and reads the server's current user finds the new account.
    PelkServer::shareServer()->setCurrentUser(user);
    ns::NotificationCenter::defaultCenter().postNotificationName(CurrentUserChangedNotificationName, user);
}

// Launches the whole application, then finds the settings table inside the first tab's navigation
// controller and drives it by taps on a headless window backend.
class AccountTable : public AppLaunch {
protected:
    void SetUp() override
    {
        AppLaunch::SetUp();
        // With the permission already granted, launch neither prompts nor shows the
        // denied-permission tip, so no alert sits over the navigation controller when the tests
        // start tapping.
        setPermission(un::AuthorizationStatus::authorized);
        ns::LogCapture log;
        launch(log);
        auto tabs = root();
        ASSERT_TRUE(tabs && !tabs->childViewControllers().empty());
        m_nav = std::dynamic_pointer_cast<ui::NavigationController>(tabs->childViewControllers().front());
        ASSERT_TRUE(m_nav);
        m_table = std::dynamic_pointer_cast<UIAccountTableViewController>(m_nav->topViewController());
        ASSERT_TRUE(m_table) << "the storyboard's settings scene";
        // Taps go through this backend in window coordinates, as a user's clicks would, rather
        // than calling the table's delegate directly.
        m_backend = ui::WindowBackendHeadless::attach(ui::Application::sharedApplication()->keyWindow());
        // Gives the run loop a moment so the first layout has placed the cells before any test
        // reads them.
        settle(0.05);
    }
    void TearDown() override
    {
        // Both makers are static, so they are cleared here; otherwise a capture of a finished
        // test's locals would answer the next test's taps.
        UIAccountTableViewController::setArticleListMaker(nullptr);
        UIAccountTableViewController::setLoginScreenMaker(nullptr);
        AppLaunch::TearDown();
    }
    std::shared_ptr<ui::TableViewCell> cell(long section, long row)
    {
        // Asks the table view for the cell at the given path; a test asserts on the result, so a
        // missing cell fails the test instead of crashing it.
        return m_table->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, section));
    }
    void tapRow(long section, long row)
    {
        auto c = cell(section, row);
        ASSERT_TRUE(c);
        // Converting to nullptr gives window coordinates; the tap lands on the cell's centre, and
        // the short settle lets selection, alerts and pushes finish.
        m_backend->tap(c->convertPointTo(c->bounds().center(), nullptr));
        settle(0.05);
    }
    std::shared_ptr<ui::AlertController> alert() const
    {
        return std::dynamic_pointer_cast<ui::AlertController>(m_nav->presentedViewController());
    }
    void choose(const std::string& title)
    {
        // Finds the alert's action by its title and taps that action's button, so the test goes
        // through the alert's own dismissal path; an absent title fails the test.
        auto a = alert();
        ASSERT_TRUE(a);
        for (auto& action : a->actions()) {
            if (action->title() == title) {
                auto button = a->buttonForAction(action.get());
                m_backend->tap(button->convertPointTo(button->bounds().center(), nullptr));
                settle(0.05);
                return;
            }
        }
        FAIL() << "no action " << title;
    }
    std::vector<std::string> accountRows()
    {
        std::vector<std::string> rows;
        // Section 2 holds the account rows, whose number and kind change with the sign-in state,
        // unlike the two sections above it.
        for (long row = 0; row < m_table->tableView()->numberOfRowsInSection(2); ++row)
            rows.push_back(m_table->cellIdentifierFor(ui::IndexPath::indexPathForRow(row, 2)));
        return rows;
    }

    std::shared_ptr<ui::NavigationController> m_nav;
    std::shared_ptr<UIAccountTableViewController> m_table;
    std::shared_ptr<ui::WindowBackendHeadless> m_backend;
};

} // namespace

TEST_F(AccountTable, RowsFollowTheSignInState)
{
    // One expected row: where it sits, its reuse identifier, cell style, accessory, title
    // alignment and title.
    struct Row {
        long section, row;
        const char* identifier;
        ui::TableViewCellStyle style;
        ui::TableViewCellAccessoryType accessory;
        cg::TextAlignment alignment;
        const char* title;
    };
    using S = ui::TableViewCellStyle;
    using A = ui::TableViewCellAccessoryType;
    using T = cg::TextAlignment;
    auto check = [&](const std::vector<Row>& rows) {
        for (const auto& r : rows) {
            SCOPED_TRACE(r.identifier);
            EXPECT_EQ(m_table->cellIdentifierFor(ui::IndexPath::indexPathForRow(r.row, r.section)), r.identifier);
            auto c = cell(r.section, r.row);
            ASSERT_TRUE(c);
            EXPECT_EQ(c->reuseIdentifier(), r.identifier);
            EXPECT_EQ(c->style(), r.style);
            EXPECT_EQ(c->accessoryType(), r.accessory);
            EXPECT_EQ(c->textLabel()->textAlignment(), r.alignment);
            EXPECT_EQ(c->textLabel()->text(), r.title);
        }
    };
    // These rows stay the same whether or not someone is signed in, so they are checked in both
    // states.
    const std::vector<Row> always {
        {0, 0, "CELL_IDENTIFIER_ARTICLES", S::Default, A::DisclosureIndicator, T::center, "Articles"},
        {0, 1, "CELL_IDENTIFIER_MY_ARTICLES", S::Default, A::DisclosureIndicator, T::center, "My articles"},
        {1, 0, "CELL_IDENTIFIER_CACHE", S::Value1, A::None, T::natural, "Cache Size"},
    };
    auto& tableView = *m_table->tableView();
    EXPECT_EQ(m_table->titleForHeaderInSection(tableView, 0), "Articles");
    EXPECT_EQ(m_table->titleForHeaderInSection(tableView, 1), "System");
    EXPECT_EQ(m_table->titleForHeaderInSection(tableView, 2), "Account");
    check(always);
    EXPECT_EQ(accountRows(), (std::vector<std::string>{"CELL_IDENTIFIER_LOGIN"}));
    check({{2, 0, "CELL_IDENTIFIER_LOGIN", S::Default, A::None, T::center, "Log In"}});
    // A row past the end of the account section maps to an empty identifier instead of a real one.
    EXPECT_EQ(m_table->cellIdentifierFor(ui::IndexPath::indexPathForRow(1, 2)), "") << "outside the table";

    // Signing in with an empty nick name turns the single Log In row into a Details row and a Log
    // Out row.
    signIn(account("ann@example.com", ""));
    settle(0.05);
    EXPECT_EQ(accountRows(), (std::vector<std::string>{"CELL_IDENTIFIER_DETAIL", "CELL_IDENTIFIER_LOGOUT"}));
    check({{2, 0, "CELL_IDENTIFIER_DETAIL", S::Value1, A::DisclosureIndicator, T::natural, "Details"},
           {2, 1, "CELL_IDENTIFIER_LOGOUT", S::Default, A::None, T::center, "Log Out"}});
    EXPECT_EQ(cell(2, 0)->detailTextLabel()->text(), "ann@example.com") << "no nick name: the e-mail address";

    signIn(account("ann@example.com", "Annie"));
    settle(0.05);
    // With a nick name, the detail text shows it instead of the e-mail address.
    EXPECT_EQ(cell(2, 0)->detailTextLabel()->text(), "Annie");
    check(always);

    // For people to look at.
    const std::string folder = std::string(PELK_BINARY_DIR) + "/test-output/app";
    ASSERT_TRUE(ns::FileManager::createDirectory(folder, true));
    // The snapshot is kept for people to look at; only the success of the write is checked.
    EXPECT_TRUE(m_backend->saveSnapshot(folder + "/settings-signed-in.png"));
}

TEST_F(AccountTable, FooterNamesVersionAndServerAsFirstShown)
{
    struct Case {
        const char* host;
        long port;
        bool https;
        const char* footer;
    };
    auto server = PelkServer::shareServer();
    for (const auto& c : {Case{"www.example.org", 443, true, "\n1.0(1) https://www.example.org"},
                          Case{"www.example.org", 80, false, "\n1.0(1) http://www.example.org"},
                          Case{"127.0.0.1", 8000, false, "\n1.0(1) http://127.0.0.1:8000"},
                          Case{"site.example", 443, false, "\n1.0(1) http://site.example"}}) {
        SCOPED_TRACE(c.footer);
        server->setServer(c.host);
        server->setPort(c.port);
        server->setRequestHttps(c.https);
        auto table = std::make_shared<UIAccountTableViewController>();
        m_nav->pushViewController(table, false);
        settle(0.05);
        EXPECT_EQ(table->titleForFooterInSection(*table->tableView(), 2), c.footer);
        // Only the account section has a footer.
        EXPECT_EQ(table->titleForFooterInSection(*table->tableView(), 0), "");
        // Later settings leave the footer as it was.
        server->setPort(8443);
        m_nav->popViewControllerAnimated(false);
        m_nav->pushViewController(table, false);
        settle(0.05);
        EXPECT_EQ(table->titleForFooterInSection(*table->tableView(), 2), c.footer);
        m_nav->popToRootViewControllerAnimated(false);
    }
}

TEST_F(AccountTable, CleanEmptiesTheCacheAndShowsItsNewSize)
{
    auto& cache = PelkCache::sharePelkCache();
    // A 5000-byte entry in a nested cache folder makes the size string differ from the one shown
    // for an empty cache.
    const std::string folder = ns::documentsDirectory() + "/Cache/ab/cd";
    ASSERT_TRUE(ns::FileManager::createDirectory(folder, true));
    ASSERT_TRUE(ns::FileManager::writeString(folder + "/entry", std::string(5000, 'x'), true));
    // The table is reloaded after the write so the cache row shows the size with the entry in it.
    m_table->tableView()->reloadData();
    settle(0.05);
    const std::string full = cache.cacheSizeString();
    EXPECT_EQ(cell(1, 0)->detailTextLabel()->text(), full);

    // Cancel comes first and must leave the entry alone, so the checks after the loop can only
    // pass once Clean has run.
    for (const char* choice : {"Cancel", "Clean"}) {
        SCOPED_TRACE(choice);
        tapRow(1, 0);
        auto a = alert();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->title(), std::optional<std::string>("Clean Cache?"));
        EXPECT_EQ(a->message(), std::optional<std::string>("Do you want to clean caches? this app will faster with caches."));
        ASSERT_EQ(a->actions().size(), 2u);
        EXPECT_EQ(a->actions()[0]->title(), "Clean");
        EXPECT_EQ(a->actions()[0]->style(), ui::AlertActionStyle::Destructive);
        EXPECT_EQ(a->actions()[1]->title(), "Cancel");
        EXPECT_EQ(a->actions()[1]->style(), ui::AlertActionStyle::Cancel);
        choose(choice);
    }
    EXPECT_FALSE(ns::FileManager::fileExists(folder + "/entry"));
    EXPECT_EQ(cell(1, 0)->detailTextLabel()->text(), cache.cacheSizeString());
    // Comparing with the full size shows the row was refreshed while the screen stayed on top.
    EXPECT_NE(cell(1, 0)->detailTextLabel()->text(), full) << "the row shows the emptied cache without leaving the screen";
}

TEST_F(AccountTable, TheArticlesHeaderLiesBelowTheBarAndCleanLeavesNoRowSelected)
{
    auto bar = m_nav->navigationBar();
    ASSERT_TRUE(bar->isTranslucent()) << "the storyboard's main navigation bar";
    // Bar and header are both converted to window coordinates so their edges can be compared.
    const double barBottom = bar->convertRectTo(bar->bounds(), nullptr).maxY();
    auto table = m_table->tableView();
    cg::Rect header = table->convertRectTo(table->rectForHeaderInSection(0), nullptr);
    // With a translucent bar, the table's content could slide under it; the header and first cell
    // must start at or below the bar's bottom edge.
    EXPECT_GE(header.minY(), barBottom) << "the \"Articles\" header shows below the bar";
    EXPECT_GE(cell(0, 0)->convertRectTo(cell(0, 0)->bounds(), nullptr).minY(), barBottom);
    m_backend->saveSnapshot(uitest::snapshotPath("settings-table"));

    tapRow(1, 0);
    choose("Clean");
    // After Clean the cache row is no longer selected, neither in the table nor in the cell
    // itself.
    EXPECT_FALSE(table->indexPathForSelectedRow()) << "the cache row is not left highlighted";
    EXPECT_FALSE(cell(1, 0)->isSelected());
}

TEST_F(AccountTable, LogInDetailsAndLogOut)
{
    // Log In presents the login screen full screen in an opaque navigation bar; its answer, a
    // success or not, hands the account over and closes it.
    PelkLoginHandler handler;
    auto login = std::make_shared<ui::ViewController>();
    // The maker stores the completion handler the table passes in, so the test can answer the way
    // the login screen would.
    UIAccountTableViewController::setLoginScreenMaker([&](PelkLoginHandler given) {
        handler = std::move(given);
        return login;
    });
    tapRow(2, 0);
    auto presented = std::dynamic_pointer_cast<ui::NavigationController>(m_nav->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->topViewController(), login);
    EXPECT_EQ(m_table->loginViewController(), login);
    EXPECT_EQ(presented->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    EXPECT_FALSE(presented->navigationBar()->isTranslucent());
    ASSERT_TRUE(handler);
    auto user = account("ann@example.com", "Annie");
    signIn(user);
    // The stored username is removed first, so finding it after the handler runs shows that the
    // success answer performed the hand-over.
    groupSuite().removeObjectForKey("username");
    handler(true, user, std::nullopt);
    settle(0.05);
    // The success answer also closes the presented login screen.
    EXPECT_FALSE(m_nav->presentedViewController()) << "the login screen is closed";
    EXPECT_EQ(groupSuite().stringForKey("username"), std::optional<std::string>("ann@example.com"));
    EXPECT_EQ(accountRows(), (std::vector<std::string>{"CELL_IDENTIFIER_DETAIL", "CELL_IDENTIFIER_LOGOUT"}));

    // A press beside the rows first: one where "Log in" was, so soon after it, would be the
    // second click of a double-click, which the screens that came since do not take.
    m_backend->tap({2, 2});
    tapRow(2, 0);
    auto detail = std::dynamic_pointer_cast<PelkAccountDetailTableViewController>(m_nav->topViewController());
    ASSERT_TRUE(detail);
    // The details screen is given the signed-in user object itself.
    EXPECT_EQ(detail->user(), user);
    m_nav->popToRootViewControllerAnimated(false);
    settle(0.05);

    // Cancel keeps the account; Log Out ends it and hands over the empty account.
    ns::LogCapture log;
    // Cancel runs first, so the account must still be there after it; after Log Out the sign-out
    // may finish later, which the wait below allows for.
    for (const char* choice : {"Cancel", "Log Out"}) {
        SCOPED_TRACE(choice);
        tapRow(2, 1);
        auto a = alert();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->title(), std::optional<std::string>("Log Out"));
        EXPECT_EQ(a->message(), std::optional<std::string>("Do you want to logout?"));
        ASSERT_EQ(a->actions().size(), 2u);
        EXPECT_EQ(a->actions()[0]->style(), ui::AlertActionStyle::Destructive);
        EXPECT_EQ(a->actions()[1]->title(), "Cancel");
        choose(choice);
        EXPECT_TRUE(PelkServer::shareServer()->currentUser() || std::string(choice) == "Log Out");
    }
    // Waits up to five seconds for sign-out to clear the current user.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return !PelkServer::shareServer()->currentUser(); }, 5));
    settle(0.05);
    // After sign-out the hand-over stores an empty username, and the account section is back to
    // the single Log In row.
    EXPECT_EQ(groupSuite().stringForKey("username"), std::optional<std::string>(""));
    EXPECT_EQ(accountRows(), (std::vector<std::string>{"CELL_IDENTIFIER_LOGIN"}));
    // The captured log shows whether sign-out reported an error.
    EXPECT_EQ(log.count("Log Out error."), 0u);
}

TEST_F(AccountTable, ArticleRowsPushTheLists)
{
    std::vector<std::pair<bool, std::string>> asked;
    // Records what each row asks for, whether the list is the user's own and its title, and
    // returns a bare screen that carries the title.
    UIAccountTableViewController::setArticleListMaker([&](bool mine, const std::string& title) {
        asked.emplace_back(mine, title);
        auto list = std::make_shared<ui::ViewController>();
        list->setTitle(title);
        return list;
    });
    tapRow(0, 0);
    EXPECT_EQ(m_nav->topViewController()->title(), std::optional<std::string>("Articles"));
    m_nav->popToRootViewControllerAnimated(false);
    settle(0.05);
    tapRow(0, 1);
    EXPECT_EQ(m_nav->topViewController()->title(), std::optional<std::string>("My articles"));
    // The first row asks for all articles, the second for the user's own, each titled as its row.
    EXPECT_EQ(asked, (std::vector<std::pair<bool, std::string>>{{false, "Articles"}, {true, "My articles"}}));
}

// Every text the screen shows is an entry of the default strings table that the application
// ships, shown as that entry's value (not the key as a fallback for a missing table).
TEST_F(AccountTable, ItsTextsComeFromTheShippedDefaultStringsTable)
{
    auto& bundle = ns::Bundle::mainBundle();
    const auto table = bundle.pathForResource("Localizable", "strings");
    // The strings table must ship as a resource of the main bundle, or every lookup below would
    // fall back to its key.
    ASSERT_TRUE(table) << "no Localizable.strings in " << bundle.bundlePath();
    EXPECT_TRUE(ns::FileManager::fileExists(*table));

    std::vector<std::string> shown;
    auto& tableView = *m_table->tableView();
    for (long section = 0; section < 3; ++section)
        shown.push_back(m_table->titleForHeaderInSection(tableView, section));
    auto rowTitles = [&] {
        for (long section = 0; section < 3; ++section)
            for (long row = 0; row < tableView.numberOfRowsInSection(section); ++row)
                shown.push_back(cell(section, row)->textLabel()->text());
    };
    auto alertTexts = [&] {
        auto a = alert();
        ASSERT_TRUE(a);
        shown.push_back(a->title().value_or(""));
        shown.push_back(a->message().value_or(""));
        for (auto& action : a->actions())
            shown.push_back(action->title());
        choose("Cancel");
    };
    // Texts are collected in both sign-in states and from both alerts, so every string the screen
    // can show is looked up.
    rowTitles();
    UIAccountTableViewController::setArticleListMaker([&](bool, const std::string& title) {
        shown.push_back(title);
        return std::make_shared<ui::ViewController>();
    });
    for (long row : {0L, 1L}) {
        tapRow(0, row);
        m_nav->popToRootViewControllerAnimated(false);
        settle(0.05);
    }
    tapRow(1, 0);
    alertTexts();
    signIn(account("ann@example.com", "Annie"));
    settle(0.05);
    rowTitles();
    tapRow(2, 1);
    alertTexts();

    // 3 headers, 4 signed-out row titles, 2 list titles, 4 texts of the clean alert (title,
    // message, two actions), 5 signed-in row titles and 4 texts of the log-out alert.
    ASSERT_EQ(shown.size(), 3u + 4u + 2u + 4u + 5u + 4u);
    // Any text with no entry comes back as this value, which equals no shown text, so a missing
    // entry cannot pass.
    const std::string missing = "\x01no entry";
    for (const auto& text : shown)
        EXPECT_EQ(bundle.localizedStringForKey(text, missing, ""), text) << "for \"" << text << "\"";
}

TEST_F(AccountTable, RowHeightByIdiom)
{
    // The fixture runs with the Mac idiom, where rows are 85 points tall.
    EXPECT_EQ(cell(0, 0)->frame().size.height, 85) << "Mac idiom";
    EXPECT_EQ(m_table->tableView()->separatorStyle(), ui::TableViewCellSeparatorStyle::SingleLine);
    ns::Device::currentDevice().setUserInterfaceIdiomForTesting(ns::UserInterfaceIdiom::Phone);
    auto table = std::make_shared<UIAccountTableViewController>();
    m_nav->pushViewController(table, false);
    settle(0.05);
    auto c = table->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 1));
    // The idiom is reset before the assertion, because a failed ASSERT returns at once and would
    // leave the Phone idiom set for later tests.
    ns::Device::currentDevice().resetUserInterfaceIdiom();
    ASSERT_TRUE(c);
    // A table created under the Phone idiom uses 44-point rows.
    EXPECT_EQ(c->frame().size.height, 44);
}

// The real lists, as the application wires them.
TEST_F(AccountTable, ArticleRowsPushTheArticleListScreens)
{
    // Installs the application's real screen makers; TearDown clears them again.
    registerMarlowenScreens();
    for (const auto& [row, mine, title] : {std::tuple{0L, false, "Articles"}, std::tuple{1L, true, "My articles"}}) {
        SCOPED_TRACE(title);
        tapRow(0, row);
        auto list = std::dynamic_pointer_cast<UIArticleListTableViewController>(m_nav->topViewController());
        ASSERT_TRUE(list);
        // The second row's list shows only the user's own articles, the first row's shows all.
        EXPECT_EQ(list->isMySelfOnly(), mine);
        EXPECT_EQ(list->title(), std::optional<std::string>(title));
        m_nav->popToRootViewControllerAnimated(false);
        settle(0.05);
    }
}

// The real login screen, as the application wires it.
TEST_F(AccountTable, LogInPresentsTheSharedLoginScreen)
{
    registerMarlowenScreens();
    tapRow(2, 0);
    auto presented = std::dynamic_pointer_cast<ui::NavigationController>(m_nav->presentedViewController());
    ASSERT_TRUE(presented);
    auto login = presented->topViewController();
    EXPECT_TRUE(std::dynamic_pointer_cast<PelkLoginViewController>(login));
    // A second call returns the same screen the table presented, so the login screen is a single
    // shared instance.
    EXPECT_EQ(login, PelkLoginViewController::shareWithHandler(nullptr)) << "the one shared screen";
}
