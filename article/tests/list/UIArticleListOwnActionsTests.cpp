// The own-article actions of the article list: the Add button, the row actions and deletion.
#include "article/list/UIArticleListTableViewController.h"

#include "ListTestSupport.h"
#include "article/edit/UIArticleEditViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewRowAction.h"

namespace {

using listtest::article;
using listtest::envelope;

// Each of these is compared with a request target cut at its "?", so the id a removal carries does
// not stop a target from matching.
const std::string articles = "/article/articles_json.html";
const std::string mine = "/article/my_articles_json.html";
const std::string remove = "/article/remove";

// The own-article actions need a list loaded from the site, and each case starts from one.
class OwnActions : public listtest::ListTest {
protected:
    // Builds a list of the signed-in user's articles or of all articles and waits for the load it
    // starts. The count is taken before the window gets its root, because installing the root is
    // what sends the request, so the wait expects exactly one more. m_navigation holds the list
    // and lets the tests read the pushed controllers.
    std::shared_ptr<UIArticleListTableViewController> show(bool own, const std::string& path)
    {
        auto list = std::make_shared<UIArticleListTableViewController>();
        list->setIsMySelfOnly(own);
        m_navigation = ui::NavigationController::make(list);
        const size_t before = m_site.count(path);
        m_window.window->setRootViewController(m_navigation);
        EXPECT_TRUE(m_site.waitFor(path, before + 1));
        return list;
    }

    std::shared_ptr<ui::NavigationController> m_navigation;
};

TEST_F(OwnActions, DeletingRemovesTheRowAtOnceWhateverTheServerSays)
{
    signIn();
    m_site.answer(mine, {200, envelope(ns::Json::array({article(41, "A"), article(42, "B"), article(43, "C")}))});
    auto list = show(true, mine);
    auto table = list->tableView();
    // Each article fills a section of its own, so three articles give three sections.
    ASSERT_EQ(table->numberOfSections(), 3);

    struct Case {
        listtest::FakeListSite::Reply reply;
        std::string logged;
    };
    // A failing status is logged as "(null)", and a body is logged as it came.
    const Case cases[] = {
        {{500, "{}"}, "Remove Article Result:(null)"},
        {{200, R"({"result":"removed"})"}, R"(Remove Article Result:{"result":"removed"})"},
    };
    // `sent` counts the removals asked for so far. The row is gone before the reply arrives: 3
    // sections fall to 2 while sent is 0, and 2 fall to 1 while sent is 1.
    size_t sent = 0;
    for (const auto& c : cases) {
        m_site.answer(remove, c.reply);
        ns::LogCapture log;
        // Section 1 holds 42 first; once that row is gone 43 moves up into it, so the two
        // deletions remove 42 and then 43.
        auto actions = table->editActionsForRowAtIndexPath({1, 0});
        ASSERT_EQ(actions.size(), 2u);
        actions[1]->perform({1, 0});
        EXPECT_EQ(table->numberOfSections(), long(2 - sent)) << "gone before the answer";
        ASSERT_TRUE(m_site.waitFor(remove, ++sent));
        EXPECT_TRUE(log.contains(c.logged)) << c.logged;
    }
    EXPECT_EQ(m_site.targets(remove), (std::vector<std::string> {remove + "?id=42", remove + "?id=43"}));
    ASSERT_EQ(list->articlesArray().size(), 1u);
    EXPECT_EQ(list->articlesArray()[0]["id"], 41);

    // Committing a delete takes the same way.
    list->commitEditingStyle(*table, ui::TableViewCellEditingStyle::Delete, {0, 0});
    // With 41 gone as well no section is left, and this third removal makes the site's count 3.
    EXPECT_EQ(table->numberOfSections(), 0);
    EXPECT_TRUE(m_site.waitFor(remove, 3));
}

TEST_F(OwnActions, RowActionsOnlyForOwnArticleRows)
{
    signIn();
    // With a more_url the list adds a load-more section, so one article gives two sections.
    m_site.answer(mine, {200, envelope(ns::Json::array({article(1, "A")}), "/page/2")});
    m_site.answer(articles, {200, envelope(ns::Json::array({article(1, "A")}), "/page/2")});
    auto own = show(true, mine);
    auto table = own->tableView();
    ASSERT_EQ(table->numberOfSections(), 2);
    auto actions = table->editActionsForRowAtIndexPath({0, 0});
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0]->title(), "Edit");
    EXPECT_EQ(actions[0]->style(), ui::TableViewRowActionStyle::Normal);
    EXPECT_EQ(actions[1]->title(), "Delete");
    EXPECT_EQ(actions[1]->style(), ui::TableViewRowActionStyle::Destructive);
    EXPECT_TRUE(table->editActionsForRowAtIndexPath({1, 0}).empty()) << "the load-more row";

    // Replacing the window's root drops the own list and loads the list of all articles.
    auto all = show(false, articles);
    ASSERT_EQ(all->tableView()->numberOfSections(), 2);
    EXPECT_TRUE(all->tableView()->editActionsForRowAtIndexPath({0, 0}).empty());
    EXPECT_FALSE(all->navigationItem().rightBarButtonItem()) << "no Add button for all articles";
}

TEST_F(OwnActions, NewArticleNeedsAnAccount)
{
    signIn();
    auto list = show(true, mine);
    auto add = list->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(add);
    EXPECT_TRUE(add->isEnabled());

    // The account is checked when the button is tapped and not only at load time, so signing out
    // afterwards stops the push and the stack stays at one controller.
    PelkServer::shareServer()->setCurrentUser(nullptr);
    ns::LogCapture log;
    list->write_article();
    EXPECT_TRUE(log.contains("NOT login can NOT new article."));
    EXPECT_EQ(m_navigation->viewControllers().size(), 1u);

    // A load made while signed out installs a disabled button.
    list->reloadInformationFromServer(false);
    ASSERT_TRUE(list->navigationItem().rightBarButtonItem());
    EXPECT_FALSE(list->navigationItem().rightBarButtonItem()->isEnabled());
}

TEST_F(OwnActions, EditTheDetailButtonAndAddOpenTheEditor)
{
    signIn();
    m_site.answer(mine, {200, envelope(ns::Json::array({article(41, "A"), article(42, "B")}))});
    auto list = show(true, mine);
    auto table = list->tableView();
    ASSERT_EQ(table->numberOfSections(), 2);

    // Returns the top editor's dictionary and then pops back to the list, so every step starts
    // from the same screen. It gives nullopt when the editor holds no article.
    auto editorOnTop = [&]() -> std::optional<ns::Json> {
        settle();
        auto editor = std::dynamic_pointer_cast<UIArticleEditViewController>(m_navigation->topViewController());
        EXPECT_TRUE(editor);
        std::optional<ns::Json> article = editor ? editor->articleDictionary() : std::nullopt;
        m_navigation->popToRootViewControllerAnimated(false);
        settle();
        return article;
    };
    // Action 0 is Edit, and it opens article 42 from section 1.
    table->editActionsForRowAtIndexPath({1, 0})[0]->perform({1, 0});
    auto edited = editorOnTop();
    ASSERT_TRUE(edited);
    EXPECT_EQ((*edited)["id"], 42);

    list->accessoryButtonTappedForRowWithIndexPath(*table, {1, 0});
    EXPECT_EQ(editorOnTop(), edited) << "the detail button opens the same editor";

    list->navigationItem().rightBarButtonItem()->trigger();
    EXPECT_EQ(editorOnTop(), std::nullopt) << "Add opens the editor on a new article";
}

}
