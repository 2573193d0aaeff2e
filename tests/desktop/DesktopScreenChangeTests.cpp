// What a screen change does to the input that follows, in the real window with real X input: the
// second press of a double-click that changed the screen (or the rows under the pointer) does
// nothing on what came, and the field that had the focus before an alert has it again after it.
#include "DesktopHarness.h"

#include "app/UIAccountTableViewController.h"
#include "article/list/UIArticleListTableViewController.h"
#include "article/view/UIArticleViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "server/account/PelkEmailTextField.h"
#include "server/account/PelkLoginViewController.h"
#include "server/account/PelkPasswordTextField.h"
#include "server/client/PelkServer.h"


#include <cmath>
#include <functional>

namespace {

// Adds settle and slowDoubleClick to DesktopTest. The tests press, then settle or wait for the
// outcome, before judging the screen.
class DesktopScreenChange : public DesktopTest {
protected:
    // Every X event sent before has been handled once the pointer's move to `at` is seen.
    void settle(cg::Point at)
    {
        hover(at);
        // Checking needsDisplay as well waits for the frame those events produced, not only for
        // their handling.
        ASSERT_TRUE(waitFor([&] {
            auto seen = window().pointerLocation();
            return seen && std::abs(seen->x - at.x) < 1.5 && std::abs(seen->y - at.y) < 1.5 && !window().needsDisplay();
        }))
            << "the window never saw the pointer move";
    }

    // A double-click slow enough (0.25 s between the presses, within the 0.35 s of one) for what
    // the first press does to show before the second comes, as on a quick site.
    void slowDoubleClick(cg::Point at) { clicksWhileRunning(at, 2, 250, {at.x + 3, at.y + 3}); }
};

}

// Row {0, 0} of the settings table is pressed twice, slowly. The first press opens the list, and
// the second, landing on the list, must open no article.
TEST_F(DesktopScreenChange, ADoubleClickOnArticlesOpensTheListAndNoArticle)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    auto settings = settingsTable();
    ASSERT_TRUE(settings);
    auto table = settings->tableView();
    auto rect = table->rectForRowAtIndexPath({0, 0});
    const cg::Point articles = pointOf(*table, {rect.midX(), rect.midY()});
    // Counts the site log lines for article pages before the presses; an article opened by the
    // second press would add one.
    const size_t articlesOpened = siteLogLines("/article/article_");
    ASSERT_NO_FATAL_FAILURE(slowDoubleClick(articles));
    std::shared_ptr<UIArticleListTableViewController> list;
    ASSERT_TRUE(waitFor([&] {
        list = std::dynamic_pointer_cast<UIArticleListTableViewController>(visibleController());
        // Waiting until the list shows rows and is drawn means the second press could have reached
        // one of them.
        return list && !list->tableView()->visibleCells().empty() && !window().needsDisplay();
    })) << "the list did not open, or the second press opened what it shows";
    screenshot("double-click-articles");
    EXPECT_EQ(siteLogLines("/article/article_"), articlesOpened) << "the second press opened an article";
    EXPECT_EQ(visibleController(), list) << "the second press acted on the list";
}

TEST_F(DesktopScreenChange, ADoubleClickOnLogOutSignsOutAndAsksNothingElse)
{
    e2eSignUp(e2eUniqueEmail("logout"), "desktop-pass-1");
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    auto settings = settingsTable();
    ASSERT_TRUE(settings);
    auto table = settings->tableView();
    // In the signed-in settings table the Log Out row is row 1 of section 2; clicking it brings an
    // alert titled Log Out.
    ASSERT_TRUE(waitFor([&] { return table->cellForRowAtIndexPath({2, 1}) && !window().needsDisplay(); })) << "no Log Out row";
    clickRow(*table, {2, 1});
    auto alert = shownAlert("Log Out");
    ASSERT_TRUE(alert);
    auto button = alert->buttonForAction(alert->actions().front().get());
    const cg::Point at = pointOf(*button);
    // Two quick presses on the alert's first button. The first signs out and closes the alert; the
    // second then falls on whatever the settings screen shows there.
    clicks(at, 2);
    ASSERT_TRUE(waitFor([&] { return !PelkServer::shareServer()->currentUser(); })) << "the first press did not sign out";
    // Settling 3 points beside the button makes sure the second press has been handled before the
    // screen is checked.
    ASSERT_NO_FATAL_FAILURE(settle({at.x + 3, at.y + 3}));
    screenshot("double-click-log-out");
    EXPECT_EQ(visibleController(), settings) << "the second press opened another screen";
}

TEST_F(DesktopScreenChange, ADoubleClickOnLoadMoreLoadsAPageAndOpensNoArticle)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    auto list = openList(0);
    ASSERT_TRUE(list);
    auto table = list->tableView();
    ASSERT_TRUE(list->moreArticlesURLString()) << "the site has one page only";
    const long more = long(list->articlesArray().size());
    // Scrolled without animation, so the load-more row rests at the table's bottom edge at once.
    table->scrollToRowAtIndexPath({more, 0}, ui::TableViewScrollPosition::Bottom, false);
    ASSERT_TRUE(waitFor([&] { return table->cellForRowAtIndexPath({more, 0}) && !window().needsDisplay(); }))
        << "no load-more row";
    auto rect = table->rectForRowAtIndexPath({more, 0});
    const size_t articlesOpened = siteLogLines("/article/article_");
    // The new page's first row comes where "Load more articles" was.
    ASSERT_NO_FATAL_FAILURE(slowDoubleClick(pointOf(*table, {rect.midX(), rect.midY()})));
    // Only the page's arrival is awaited here. The checks below show whether the second press,
    // landing on the new page's first row, opened it.
    ASSERT_TRUE(waitFor([&] { return long(list->articlesArray().size()) > more && !window().needsDisplay(); }))
        << "the next page never came";
    screenshot("double-click-load-more");
    EXPECT_EQ(siteLogLines("/article/article_"), articlesOpened) << "the second press opened an article";
    EXPECT_EQ(visibleController(), list) << "the second press opened an article";
}

// Signs up, starts signed in, then signs out, so the login screen is reached from a running app.
// The alert for a wrong password must hand the focus back to the password field.
TEST_F(DesktopScreenChange, AfterTheErrorAlertOfAFailedSignInTheFieldThatHadTheFocusHasItAgain)
{
    const std::string email = e2eUniqueEmail("refocus");
    e2eSignUp(email, "desktop-pass-1");
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    // Signs out without waiting on the handler; the wait below watches the current user instead.
    PelkServer::shareServer()->logoutWithHandler([](bool, std::optional<std::string>) {});
    ASSERT_TRUE(waitFor([&] { return !PelkServer::shareServer()->currentUser(); }));
    auto login = openLogin();
    ASSERT_TRUE(login);
    auto emailField = login->emailTextField();
    auto passwordField = login->passwordTextField();
    ASSERT_TRUE(typeInto(*emailField, email));
    ASSERT_TRUE(typeInto(*passwordField, "wrong-pass-1"));
    ASSERT_TRUE(waitFor([&] { return login->loginButton()->isEnabled(); }));
    click(pointOf(*login->loginButton()));
    auto alert = shownAlert("Error");
    ASSERT_TRUE(alert);
    click(pointOf(*alert->buttonForAction(alert->actions().front().get())));
    ASSERT_TRUE(waitFor([&] { return visibleController() == login && !window().needsDisplay(); })) << "the alert stayed";
    // Checked at once: by the time the alert is gone and the login screen is drawn, the focus must
    // already be back.
    EXPECT_TRUE(passwordField->isFirstResponder()) << "the password field did not get the focus back";
    EXPECT_EQ(passwordField->text(), "wrong-pass-1") << "the field lost what it held";

    // What the user types next replaces it.
    type("desktop-pass-1");
    // 14 is the length of desktop-pass-1. With the old text selected, it replaces wrong-pass-1
    // rather than following it.
    ASSERT_TRUE(waitFor([&] { return passwordField->text().size() >= 14 && !window().needsDisplay(); }))
        << "the typed password went nowhere";
    EXPECT_EQ(passwordField->text(), "desktop-pass-1");
    EXPECT_EQ(emailField->text(), email);
    screenshot("sign-in-focus-back");
    click(pointOf(*login->loginButton()));
    // desktop-pass-1 is the password this account signed up with, so this sign-in must succeed.
    EXPECT_TRUE(waitFor([&] { return PelkServer::shareServer()->currentUser() != nullptr; })) << "the second sign-in failed";
}
