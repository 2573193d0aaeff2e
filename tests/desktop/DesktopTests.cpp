// The application in its real window under a virtual X display, against the development site,
// with real X input: the wheel scrolls the article list and the article screen, a sideways drag
// on an own-articles row uncovers "Delete" and pressing it removes the article from the site,
// and the "F" key reloads the list.
#include "DesktopHarness.h"

#include "app/UIAccountTableViewController.h"
#include "article/list/UIArticleListTableViewController.h"
#include "article/view/UIArticleViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableRowSwipe.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "server/client/PelkServer.h"
#include "server/client/PelkServerUserObject.h"

#include <sstream>

namespace {

// Fixture adding a count of the site's logged GET requests and the first row fully visible at the
// table's top.
class DesktopE2E : public DesktopTest {
protected:
    // Request lines of the site's log for `path`.
    static size_t siteRequests(const std::string& path)
    {
        // The leading quote anchors the match to a request line's quoted method, so "GET"
        // elsewhere in a line is not counted.
        return siteLogLines("\"GET " + path);
    }

    // The first row that lies wholly inside the table's visible area.
    static std::optional<ui::IndexPath> firstWholeRow(ui::TableView& table)
    {
        // This returns the first visible row whose top is not above the content offset, skipping a
        // row cut off at the top. It is empty when no visible row qualifies.
        for (auto& path : table.indexPathsForVisibleRows())
            if (table.rectForRowAtIndexPath(path).minY() >= table.contentOffset().y)
                return path;
        return std::nullopt;
    }
};

TEST_F(DesktopE2E, TheWheelScrollsTheListAndTheArticleScreen)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    auto list = openList(0);
    ASSERT_TRUE(list);
    auto table = list->tableView();
    const double top = table->contentOffset().y;
    const auto first = firstWholeRow(*table);
    wheel(pointOf(*table), 5);
    // The list must move at least 100 points and show a different first whole row, so a scroll
    // that does not change the rows shown fails.
    ASSERT_TRUE(waitFor([&] { return table->contentOffset().y >= top + 100 && firstWholeRow(*table) != first; }))
        << "the list did not move: offset " << table->contentOffset().y;
    screenshot("list-after-wheel");
    wheel(pointOf(*table), -5);
    // Equality is exact: five notches back must return precisely to the starting offset.
    ASSERT_TRUE(waitFor([&] { return table->contentOffset().y == top; })) << "back up to the top";

    auto article = openTallArticle(*list);
    ASSERT_TRUE(article);
    auto screen = article->myTableView();
    const double before = screen->contentOffset().y;
    wheel(pointOf(*screen), 4);
    ASSERT_TRUE(waitFor([&] { return screen->contentOffset().y >= before + 60; }))
        << "the article screen did not move: offset " << screen->contentOffset().y;
    screenshot("article-after-wheel");
}

TEST_F(DesktopE2E, TheFKeyReloadsTheList)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    auto list = openList(0);
    ASSERT_TRUE(list);
    const std::string path = "/article/articles_json.html";
    // The first list load is waited for before counting, so that load is not mistaken for the
    // reload that "F" should cause.
    ASSERT_TRUE(waitFor([&] { return siteRequests(path) > 0; })) << "the site logged no list request";
    const size_t before = siteRequests(path);
    key("F");
    EXPECT_TRUE(waitFor([&] { return siteRequests(path) > before; })) << "no second list request reached the site";
}

TEST_F(DesktopE2E, ASwipeOnAnOwnArticleUncoversDeleteAndPressingItRemovesTheArticle)
{
    auto user = e2eSignUp(e2eUniqueEmail("desktop"), "desktop-pass-1");
    auto created = e2ePost("/article/update_article_json.html", {{"title", "Swiped away"}, {"text", "to delete"}});
    ASSERT_TRUE(created.json()) << created.error.value_or("");
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    auto list = openList(1);
    ASSERT_TRUE(list);
    // Exactly one own article, so row 0 is the one just created.
    ASSERT_EQ(list->articlesArray().size(), 1u);
    auto table = list->tableView();
    auto rect = table->rectForRowAtIndexPath({0, 0});
    // The drag runs leftwards from 30 points inside the row's right edge to 40 points from its
    // left edge, drifting 4 points down.
    drag(pointOf(*table, {rect.maxX() - 30, rect.midY()}), pointOf(*table, {rect.minX() + 40, rect.midY() + 4}));
    std::shared_ptr<ui::Button> remove;
    ASSERT_TRUE(waitFor([&] {
        for (auto& button : table->rowSwipe().buttons())
            if (button->titleForState(ui::ControlState::Normal) == "Delete" && button->frame().width() > 40)
                remove = button;
        return remove && !window().needsDisplay();
    })) << "the drag uncovered no Delete button";
    screenshot("own-row-actions");
    click(pointOf(*remove));
    // Removing the only article leaves the table with no sections.
    ASSERT_TRUE(waitFor([&] { return table->numberOfSections() == 0; })) << "the row stayed";

    bool forgotten = false;
    // This polls the site up to 40 times, 0.25 s apart (about 10 s in all). A reply without
    // "result" counts as an empty list.
    for (int attempt = 0; attempt < 40 && !forgotten; ++attempt) {
        auto reply = e2eGet("/article/my_articles_json.html").json();
        forgotten = reply && reply->value("result", ns::Json::array()).empty();
        if (!forgotten)
            ns::RunLoop::main().runFor(0.25);
    }
    EXPECT_TRUE(forgotten) << "the site still lists the article";
}

}
