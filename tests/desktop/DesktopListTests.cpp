// The article list and the login screen in the real window with real X input, against the site:
// the rows shown stay in place when "Load more articles" adds a page, "F" at the bottom of four
// pages brings the offset back inside the first page, a press beside an open row's actions only
// hides them, and after a failed sign-in's alert the password field has the focus again, its text selected.
#include "DesktopHarness.h"

#include "app/UIAccountTableViewController.h"
#include "article/list/UIArticleListTableViewCell.h"
#include "article/list/UIArticleListTableViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableRowSwipe.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "server/account/PelkEmailTextField.h"
#include "server/account/PelkLoginViewController.h"
#include "server/account/PelkPasswordTextField.h"
#include "server/client/PelkServer.h"

#include <map>

namespace {

// Adds a wheel helper that scrolls a table as far as it goes, and a record of where the wholly
// visible rows sit in the window.
class DesktopList : public DesktopTest {
protected:
    // Turns the wheel over the table until it rests at its far edge with the rows there measured.
    void wheelToTheBottom(ui::TableView& table)
    {
        // At most 80 turns of 10 steps each; a turn that leaves the offset unchanged at the
        // maximum ends the loop.
        for (int turn = 0; turn < 80; ++turn) {
            const double before = table.contentOffset().y;
            wheel(pointOf(table), 10);
            // The result is ignored: at the bottom the offset cannot change, so the wait runs out
            // at its short limit and the check below decides.
            waitFor([&] { return table.contentOffset().y != before && !window().needsDisplay(); }, 3);
            // An unchanged offset alone may only mean a slow turn. With a maximum of 1200, staying
            // at 1200 returns, while staying at 800 turns again.
            if (table.contentOffset().y == before && before >= table.maximumContentOffset().y)
                return;
        }
        // ADD_FAILURE is not fatal, so the caller's ASSERT_NO_FATAL_FAILURE lets the test go on
        // from wherever the wheel stopped.
        ADD_FAILURE() << "the wheel never reached the bottom";
    }

    // Where each wholly shown row of the table lies in the window.
    static std::map<ui::IndexPath, double> shownRows(ui::TableView& table)
    {
        std::map<ui::IndexPath, double> tops;
        const cg::Rect shown = table.bounds();
        for (auto& path : table.indexPathsForVisibleRows()) {
            const cg::Rect row = table.rectForRowAtIndexPath(path);
            // Rows cut by the table's edges are left out: with bounds from 1000 to 1600, a row
            // from 1580 to 1640 is not kept.
            if (row.minY() >= shown.minY() && row.maxY() <= shown.maxY())
                tops[path] = pointOf(table, row.origin).y;
        }
        return tops;
    }
};

// Each article is a section with one row, and the load-more row takes the section after the last
// article.
TEST_F(DesktopList, LoadMoreKeepsTheShownRowsAndFAtTheBottomOfFourPagesShowsTheFirstPage)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    auto list = openList(0);
    ASSERT_TRUE(list);
    auto table = list->tableView();

    // Each pass records the wholly shown rows and clicks load-more. After the page arrives, every
    // recorded article row must sit within half a pixel of its former top.
    for (int page = 2; page <= 4; ++page) {
        ASSERT_TRUE(list->moreArticlesURLString()) << "the site has fewer than four pages";
        ASSERT_NO_FATAL_FAILURE(wheelToTheBottom(*table));
        // With 20 articles in sections 0 to 19, the load-more row is {20, 0}.
        const long more = long(list->articlesArray().size());
        ASSERT_TRUE(table->cellForRowAtIndexPath({more, 0})) << "no load-more row at the bottom";
        const auto before = shownRows(*table);
        clickRow(*table, {more, 0});
        ASSERT_TRUE(waitFor([&] { return long(list->articlesArray().size()) > more && !window().needsDisplay(); }))
            << "page " << page << " never came";
        screenshot("list-after-load-more-" + std::to_string(page));
        for (auto& [path, top] : before) {
            // The load-more row's section passes to the new page's first article, so only sections
            // below more are compared.
            if (path.section < more) {
                EXPECT_NEAR(pointOf(*table, table->rectForRowAtIndexPath(path).origin).y, top, 0.5)
                    << "page " << page << ": article row " << path.section << " moved";
            }
        }
    }

    ASSERT_NO_FATAL_FAILURE(wheelToTheBottom(*table));
    // Kept so the wait below can see the list fall below the four pages' count once F brings back
    // the first page.
    const size_t loaded = list->articlesArray().size();
    screenshot("list-bottom-of-four-pages");
    key("F");
    ASSERT_TRUE(waitFor([&] { return list->articlesArray().size() < loaded && !window().needsDisplay(); }))
        << "the first page never came back";
    screenshot("list-after-F-at-the-bottom");
    // The offset reached at the bottom of the long list must now fit the shorter one.
    EXPECT_LE(table->contentOffset().y, table->maximumContentOffset().y) << "the offset lies past the content";
    // A visible index path alone is not enough: at least one of those rows must overlap the
    // table's bounds.
    bool rowShown = false;
    for (auto& path : table->indexPathsForVisibleRows())
        rowShown = rowShown || table->rectForRowAtIndexPath(path).intersects(table->bounds());
    EXPECT_TRUE(rowShown) << "no row shows: the screen is empty";
}

// Two own articles are posted. A leftward drag opens the first row's actions, and a press on the
// second row's comment button must only close them.
TEST_F(DesktopList, APressBesideAnOpenRowsActionsOnlyHidesThem)
{
    e2eSignUp(e2eUniqueEmail("swipe"), "desktop-pass-1");
    for (const char* title : {"Older", "Newer"})
        ASSERT_TRUE(e2ePost("/article/update_article_json.html", {{"title", title}, {"text", "a row"}}).json());
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    auto list = openList(1);
    ASSERT_TRUE(list);
    auto table = list->tableView();
    ASSERT_TRUE(waitFor([&] { return table->cellForRowAtIndexPath({1, 0}) != nullptr; }));
    auto rect = table->rectForRowAtIndexPath({0, 0});
    // The drag runs from 30 inside the row's right edge to 40 inside its left, slightly downward:
    // a swipe across almost the whole row.
    drag(pointOf(*table, {rect.maxX() - 30, rect.midY()}), pointOf(*table, {rect.minX() + 40, rect.midY() + 4}));
    ASSERT_TRUE(waitFor([&] { return table->rowSwipe().openRow() && !window().needsDisplay(); }))
        << "the drag opened no row";
    screenshot("own-row-open");

    auto other = std::dynamic_pointer_cast<UIArticleListTableViewCell>(table->cellForRowAtIndexPath({1, 0}));
    ASSERT_TRUE(other && other->commentButton());
    click(pointOf(*other->commentButton()));
    ASSERT_TRUE(waitFor([&] {
        // Either outcome ends the wait, so a presented controller is reported by the expectations
        // below rather than as a timeout.
        return (!table->rowSwipe().openRow() || list->navigationController()->presentedViewController())
            && !window().needsDisplay();
    }));
    screenshot("own-row-closed-by-a-press");
    EXPECT_FALSE(table->rowSwipe().openRow()) << "the open row stayed open";
    EXPECT_FALSE(list->navigationController()->presentedViewController()) << "the press reached the other row's button";
}

TEST_F(DesktopList, AfterAFailedSignInsAlertThePasswordFieldBeginsEditingAfresh)
{
    const std::string email = e2eUniqueEmail("alert"), password = "right-pass-1";
    e2eSignUp(email, password);
    // Logs out and waits for the handler, so the launch starts with no current user.
    bool out = false;
    PelkServer::shareServer()->logoutWithHandler([&](bool, auto) { out = true; });
    ASSERT_TRUE(waitFor([&] { return out; }));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_FALSE(PelkServer::shareServer()->currentUser());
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
    screenshot("sign-in-error");
    // The first action dismisses the alert; the focus must then return to the password field.
    click(pointOf(*alert->buttonForAction(alert->actions().front().get())));
    ASSERT_TRUE(waitFor([&] { return visibleController() == login && !window().needsDisplay(); }));

    // The password field has the focus again, its text kept and selected, so typing replaces it.
    ASSERT_TRUE(waitFor([&] { return passwordField->isFirstResponder() && !window().needsDisplay(); }));
    EXPECT_EQ(passwordField->text(), "wrong-pass-1");
    // The whole text is selected: a length of 12 for wrong-pass-1.
    EXPECT_EQ(passwordField->selectedRange().length, passwordField->text().size());
    type(password);
    // Typing replaces the selection, so the field should hold right-pass-1 alone. Had the
    // selection been lost, the text would pass 12 characters and fail the check below.
    ASSERT_TRUE(waitFor([&] { return passwordField->text().size() >= password.size() && !window().needsDisplay(); }));
    screenshot("sign-in-password-typed-again");
    EXPECT_EQ(passwordField->text(), password) << "the new password went after the old one";
    click(pointOf(*login->loginButton()));
    EXPECT_TRUE(waitFor([&] { return PelkServer::shareServer()->currentUser() != nullptr; })) << "the second sign-in failed";
}

}
