// The article list against the development site: the seeded articles page by page, a like from
// a row, and an own article deleted from the own-articles list.
#include "../E2EClient.h"

#include "article/NSArticleRecord.h"
#include "article/list/UIArticleListTableViewCell.h"
#include "article/list/UIArticleListTableViewController.h"
#include "article/list/UIArticleLoadMoreTableViewCell.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewRowAction.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendHeadless.h"
#include "server/client/PelkServer.h"
#include "server/client/PelkServerUserObject.h"

namespace {

class ListE2E : public E2ETest {
protected:
    void SetUp() override
    {
        E2ETest::SetUp();
        m_window = ui::Window::make(cg::Rect(0, 0, 400, 700));
        m_backend = ui::WindowBackendHeadless::attach(m_window);
        m_window->makeKeyAndVisible();
    }
    void TearDown() override { PelkServer::shareServer()->setCurrentUser(nullptr); }

    std::shared_ptr<UIArticleListTableViewController> show(bool own)
    {
        auto list = std::make_shared<UIArticleListTableViewController>();
        list->setIsMySelfOnly(own);
        m_window->setRootViewController(ui::NavigationController::make(list));
        EXPECT_TRUE(until([&] { return list->tableView()->numberOfSections() > 0; }));
        return list;
    }
    // A press on the bar's title, so that the next press on the load-more row is not the rest of
    // a double-click with the last one, which the rows that came since do not take.
    void pressBeside(UIArticleListTableViewController& list)
    {
        auto bar = list.navigationController()->navigationBar();
        m_backend->tap(bar->convertPointTo(bar->bounds().center(), nullptr));
    }
    // Taps the load-more row at the end of the list and waits for the next page to arrive.
    void loadMore(UIArticleListTableViewController& list)
    {
        auto table = list.tableView();
        const size_t before = list.articlesArray().size();
        const long section = table->numberOfSections() - 1;
        table->scrollToRowAtIndexPath({section, 0}, ui::TableViewScrollPosition::Bottom, false);
        m_backend->flush();
        auto more = table->cellForRowAtIndexPath({section, 0});
        ASSERT_TRUE(std::dynamic_pointer_cast<UIArticleLoadMoreTableViewCell>(more));
        pressBeside(list);
        m_backend->tap(more->convertPointTo(more->bounds().center(), nullptr));
        ASSERT_TRUE(until([&] { return list.articlesArray().size() != before || !list.moreArticlesURLString(); }));
    }
    static std::vector<std::string> titles(const UIArticleListTableViewController& list)
    {
        std::vector<std::string> found;
        for (const auto& entry : list.articlesArray())
            found.push_back(entry.value("title", std::string("?")));
        return found;
    }
    static bool until(const std::function<bool()>& condition)
    {
        return ns::RunLoop::main().runUntil(condition, kE2ETimeout);
    }

    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<ui::WindowBackendHeadless> m_backend;
};

TEST_F(ListE2E, WalksEverySeededArticlePageByPage)
{
    auto list = show(false);
    auto table = list->tableView();
    ASSERT_TRUE(list->moreArticlesURLString()) << "the demo content spans several pages";
    size_t pages = 1;
    while (list->moreArticlesURLString() && pages < 10) {
        const size_t before = list->articlesArray().size();
        // The load-more row takes a tap once it shows.
        const long more = table->numberOfSections() - 1;
        table->scrollToRowAtIndexPath({more, 0}, ui::TableViewScrollPosition::Bottom, false);
        m_backend->flush();
        list->didSelectRowAtIndexPath(*table, {more, 0});
        ASSERT_TRUE(until([&] { return list->articlesArray().size() > before; })) << "page " << pages + 1;
        ++pages;
    }
    EXPECT_EQ(list->moreArticlesURLString(), std::nullopt);
    EXPECT_GE(list->articlesArray().size(), 30u);
    EXPECT_EQ(table->numberOfSections(), long(list->articlesArray().size()));
    // The oldest article is seeded, with a named author; the newest may come from a test
    // running beside this one, under an account that has no name yet.
    const long oldest = long(list->articlesArray().size()) - 1;
    auto seeded = std::dynamic_pointer_cast<UIArticleListTableViewCell>(list->cellForRowAtIndexPath(*table, {oldest, 0}));
    ASSERT_TRUE(seeded);
    EXPECT_FALSE(seeded->authNameLabel()->text().empty());
    EXPECT_FALSE(seeded->detailTextLabel()->text().empty());
}

TEST_F(ListE2E, DoubleTapsOnLoadMoreFindEachArticleOnce)
{
    // The site's own pages, walked first: the ids the list must end with, each once.
    std::vector<std::string> expected;
    std::optional<std::string> next = "/article/articles_json.html";
    for (int pages = 0; next && pages < 20; ++pages) {
        auto reply = e2eGet(*next).json();
        ASSERT_TRUE(reply) << *next;
        for (const auto& entry : reply->value("result", ns::Json::array()))
            expected.push_back(NSArticleRecord::idString(entry).value_or("?"));
        auto more = reply->value("more_url", std::string());
        next = more.empty() ? std::nullopt : std::optional(more);
    }
    ASSERT_GT(expected.size(), 20u) << "the demo content spans several pages";

    auto list = show(false);
    auto table = list->tableView();
    for (int pages = 1; list->moreArticlesURLString() && pages < 20; ++pages) {
        const size_t before = list->articlesArray().size();
        const long section = table->numberOfSections() - 1;
        table->scrollToRowAtIndexPath({section, 0}, ui::TableViewScrollPosition::Bottom, false);
        m_backend->flush();
        auto more = table->cellForRowAtIndexPath({section, 0});
        ASSERT_TRUE(std::dynamic_pointer_cast<UIArticleLoadMoreTableViewCell>(more)) << "page " << pages + 1;
        const cg::Point centre = more->convertPointTo(more->bounds().center(), nullptr);
        pressBeside(*list);
        m_backend->tap(centre);
        m_backend->tap(centre);
        ASSERT_TRUE(until([&] { return list->articlesArray().size() > before; })) << "page " << pages + 1;
    }
    EXPECT_EQ(list->moreArticlesURLString(), std::nullopt);
    // A second answer for a page would come just after the first.
    ns::RunLoop::main().runFor(1);

    std::vector<std::string> shown;
    for (const auto& entry : list->articlesArray())
        shown.push_back(NSArticleRecord::idString(entry).value_or("?"));
    EXPECT_EQ(shown, expected) << "every article once, in the site's order";
    EXPECT_EQ(table->numberOfSections(), long(expected.size()));
}

TEST_F(ListE2E, ALikeShowsTheSitesCount)
{
    auto list = show(false);
    auto row = std::dynamic_pointer_cast<UIArticleListTableViewCell>(list->cellForRowAtIndexPath(*list->tableView(), {0, 0}));
    ASSERT_TRUE(row);
    const long liked = list->articlesArray()[0].value("liked", 0L);
    ASSERT_EQ(row->likeButton()->currentTitle(), std::to_string(liked));
    row->likeButtonAction();
    // Other processes sharing the site may like the same article meanwhile.
    ASSERT_TRUE(until([&] { return row->likeButton()->currentTitle() != std::to_string(liked); }));
    EXPECT_GE(std::stol(row->likeButton()->currentTitle().value_or("0")), liked + 1);
}

TEST_F(ListE2E, AnOwnArticleIsDeletedFromTheOwnList)
{
    auto user = e2eSignUp(e2eUniqueEmail("list"), "list-pass-1");
    PelkServer::shareServer()->setCurrentUser(PelkServerUserObject::initWithDictionary(user));
    auto created = e2ePost("/article/update_article_json.html", {{"title", "Mine"}, {"text", "to delete"}});
    ASSERT_TRUE(created.json()) << created.error.value_or("");

    auto list = show(true);
    ASSERT_EQ(list->articlesArray().size(), 1u);
    EXPECT_EQ(list->articlesArray()[0]["title"], "Mine");
    auto actions = list->tableView()->editActionsForRowAtIndexPath({0, 0});
    ASSERT_EQ(actions.size(), 2u);
    actions[1]->perform({0, 0});
    EXPECT_EQ(list->tableView()->numberOfSections(), 0);

    bool forgotten = false;
    for (int attempt = 0; attempt < 40 && !forgotten; ++attempt) {
        ns::RunLoop::main().runFor(0.25);
        auto reply = e2eGet("/article/my_articles_json.html").json();
        forgotten = reply && reply->value("result", ns::Json::array()).empty();
    }
    EXPECT_TRUE(forgotten) << "the site still lists the article";
}

// "Load more" of the own list after an article was saved elsewhere (it goes to the top) and
// after a shown one was deleted: the next page starts after the last row shown, so no row
// comes twice and none is skipped.
TEST_F(ListE2E, MyArticlesPageThroughAnInsertAndADelete)
{
    auto user = e2eSignUp(e2eUniqueEmail("paging"), "paging-pass-1");
    PelkServer::shareServer()->setCurrentUser(PelkServerUserObject::initWithDictionary(user));
    // The site is shared with the other tests, whose first page of all articles must stay the
    // seeded one: every article of this account goes again at the end, pass or fail.
    struct RemoveOwnArticles {
        ~RemoveOwnArticles()
        {
            for (int pass = 0; pass < 10; ++pass) {
                auto reply = e2eGet("/article/my_articles_json.html").json();
                const auto rows = reply ? reply->value("result", ns::Json::array()) : ns::Json::array();
                if (rows.empty())
                    return;
                for (const auto& row : rows)
                    e2eGet("/article/remove?id=" + NSArticleRecord::idString(row).value_or(""));
            }
        }
    } cleanup;
    std::vector<std::string> expected;
    for (int n = 0; n < 25; ++n) {
        const std::string title = "Page row " + std::to_string(n);
        ASSERT_TRUE(e2ePost("/article/update_article_json.html", {{"title", title}, {"text", "t"}}).json()) << n;
        expected.insert(expected.begin(), title); // newest first
    }

    auto list = show(true);
    ASSERT_EQ(titles(*list), std::vector<std::string>(expected.begin(), expected.begin() + 10));
    ASSERT_TRUE(e2ePost("/article/update_article_json.html", {{"title", "Saved meanwhile"}, {"text", "t"}}).json());
    loadMore(*list);
    EXPECT_EQ(titles(*list), std::vector<std::string>(expected.begin(), expected.begin() + 20)) << "no row twice";

    auto actions = list->tableView()->editActionsForRowAtIndexPath({0, 0});
    ASSERT_EQ(actions.size(), 2u);
    actions[1]->perform({0, 0}); // deletes the newest of the first page
    expected.erase(expected.begin());
    bool forgotten = false;
    for (int attempt = 0; attempt < 40 && !forgotten; ++attempt) {
        ns::RunLoop::main().runFor(0.25);
        auto reply = e2eGet("/article/my_articles_json.html").json();
        forgotten = reply && !reply->value("result", ns::Json::array()).empty()
            && reply->value("result", ns::Json::array())[0].value("title", std::string()) == "Saved meanwhile"
            && reply->value("result", ns::Json::array())[1].value("title", std::string()) == expected[0];
    }
    ASSERT_TRUE(forgotten) << "the site still lists the deleted article";
    loadMore(*list);
    EXPECT_EQ(titles(*list), expected) << "no row skipped";
    EXPECT_EQ(list->moreArticlesURLString(), std::nullopt);
}

}
