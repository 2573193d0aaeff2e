// The article list screen: when it loads, paging, the refresh key, failures, the own-articles
// prompt and the editor's notifications.
#include "article/list/UIArticleListTableViewController.h"

#include "ListTestSupport.h"
#include "article/list/UIArticleListOwnerTableViewCell.h"
#include "article/view/UIArticleViewController.h"
#include "platform/ui/NavigationBar.h"
#include "server/account/PelkInformationViewController.h"
#include "server/account/PelkLoginViewController.h"
#include "article/list/UIArticleLoadMoreTableViewCell.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"

namespace {

using listtest::article;
using listtest::envelope;

// Request paths of the whole list and of the own-articles list; tests count the requests made on
// each path to tell whether a load happened.
const std::string articles = "/article/articles_json.html";
const std::string mine = "/article/my_articles_json.html";

// Builds a JSON array of count articles with ids first to first+count-1, each titled "Article
// <id>". For example, page(3, 2) gives ids 3 and 4, so a second page continues the numbering after
// page(1, 2). A count of zero gives an empty array.
ns::Json page(long first, long count)
{
    ns::Json entries = ns::Json::array();
    for (long id = first; id < first + count; ++id)
        entries.push_back(article(id, "Article " + std::to_string(id)));
    return entries;
}

// Fixture over ListTest, which supplies m_site, m_window, settle() and signIn(). It keeps the
// navigation controller of the last shown list so tests can push and pop a screen over it.
class ArticleList : public listtest::ListTest {
protected:
    // Shows a new list in the window, in own mode or not, and lets its first load arrive.
    std::shared_ptr<UIArticleListTableViewController> show(bool own = false, const std::string& path = articles)
    {
        auto list = std::make_shared<UIArticleListTableViewController>();
        list->setIsMySelfOnly(own);
        m_navigation = ui::NavigationController::make(list);
        // Counting first means the wait below needs one request more than before, so requests
        // earlier in the same test cannot satisfy it.
        const size_t before = m_site.count(path);
        m_window.window->setRootViewController(m_navigation);
        // In own mode with nobody signed in the list sends no request and only shows the sign-in
        // prompt, so waiting here would time out.
        if (!own || PelkServer::shareServer()->currentUser()) {
            EXPECT_TRUE(m_site.waitFor(path, before + 1));
        }
        // The request having been sent is not enough; settle() lets the reply reach the table
        // before the test looks at it.
        settle();
        return list;
    }

    // Each article is its own section with a single row 0. The controller's data source is asked
    // directly rather than the table, so the row need not be on screen. A row that is not an
    // article row, such as load-more, yields a placeholder so the comparison fails with a readable
    // value.
    static std::string titleOfSection(UIArticleListTableViewController& list, long section)
    {
        auto cell = std::dynamic_pointer_cast<UIArticleListTableViewCell>(
            list.cellForRowAtIndexPath(*list.tableView(), {section, 0}));
        return cell ? cell->detailTextLabel()->text() : "(no article row)";
    }

    // Replaced on every show(); holds the shown list as its root.
    std::shared_ptr<ui::NavigationController> m_navigation;
};

TEST_F(ArticleList, LoadsOnFirstAppearanceAndAgainOnlyAfterThreeMinutes)
{
    ns::Device::currentDevice().setUserInterfaceIdiomForTesting(ns::UserInterfaceIdiom::Phone);
    // A fixed clock lets lastLoadDate() be compared exactly. The lambda captures now by reference,
    // so changing now moves the clock.
    double now = 1'000'000;
    ns::Clock::setForTesting([&] { return now; });
    m_site.answer(articles, {200, envelope(page(1, 3))});

    auto list = show();
    EXPECT_EQ(m_site.count(articles), 1u);
    ASSERT_TRUE(list->tableView()->refreshControl()) << "touch idioms pull to refresh";
    EXPECT_FALSE(list->tableView()->refreshControl()->isRefreshing()) << "the spinner ends with the page";
    // One section per article and no load-more row, because the envelope names no next page.
    EXPECT_EQ(list->tableView()->numberOfSections(), 3);
    EXPECT_EQ(list->lastLoadDate(), now);

    auto other = std::make_shared<ui::ViewController>();
    // At exactly 180 s after the first load nothing is requested; at 181 s a second request goes
    // out. The reload rule is therefore strictly more than 180 s, and the count goes 1, then 2.
    for (double later : {180.0, 181.0}) {
        now = 1'000'000 + later;
        // Pushing and popping another screen makes the list appear again without recreating it.
        m_navigation->pushViewController(other, false);
        m_navigation->popViewControllerAnimated(false);
        settle(0.2);
        EXPECT_EQ(m_site.count(articles), later > 180 ? 2u : 1u) << later << " s after the last load";
    }
}

TEST_F(ArticleList, TheFirstRowLiesBelowTheBarAndTheListComesBackUnselected)
{
    // Signing in first lets the own-mode pass load instead of showing the prompt.
    signIn();
    m_site.answer(articles, {200, envelope(page(1, 12))});
    m_site.answer(mine, {200, envelope(page(1, 12))});
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "My articles" : "Articles");
        auto list = show(own, own ? mine : articles);
        auto bar = m_navigation->navigationBar();
        ASSERT_TRUE(bar->isTranslucent());
        // Passing nullptr converts into window coordinates, so the bar's bottom and the cell's top
        // below share one frame.
        const double barBottom = bar->convertRectTo(bar->bounds(), nullptr).maxY();
        auto table = list->tableView();
        auto first = table->cellForRowAtIndexPath({0, 0});
        ASSERT_TRUE(first);
        EXPECT_GE(first->convertRectTo(first->bounds(), nullptr).minY(), barBottom) << "not under the bar";
        m_window.backend->saveSnapshot(uitest::snapshotPath(own ? "article-list-mine" : "article-list"));

        // Selecting row 1 and then returning from a pushed screen mimics coming back from an
        // article.
        table->selectRowAtIndexPath(ui::IndexPath{1, 0}, false, ui::TableViewScrollPosition::None);
        m_navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
        m_navigation->popViewControllerAnimated(false);
        settle();
        EXPECT_FALSE(table->indexPathForSelectedRow()) << "back from an article, no row stays highlighted";
    }
}

TEST_F(ArticleList, DesktopHasNoPullButTheFKeyReloads)
{
    // Keys nobody in the window took go to the visible controller through the application.
    m_window.window->setOwningController(ui::Application::sharedApplication());
    // The idiom is not set to phone here, so the list has no refresh control and reloading relies
    // on the key.
    auto list = show();
    EXPECT_FALSE(list->tableView()->refreshControl());
    // The desktop window's input method commits a plain letter as text, not as a key press.
    struct Case {
        const char* key;
        bool committed;
    };
    // Both cases of the letter are tried, each both pressed and typed, and all four must reload.
    for (auto [key, committed] : {Case{"f", false}, Case{"F", false}, Case{"f", true}, Case{"F", true}}) {
        const size_t before = m_site.count(articles);
        if (committed)
            m_window.backend->typeText(key);
        else
            m_window.backend->pressKey(key);
        // At 0.05 s no request has gone out yet, which shows the reload is delayed; the wait below
        // then sees it arrive.
        settle(0.05);
        EXPECT_EQ(m_site.count(articles), before) << "the reload waits 0.1 s";
        EXPECT_TRUE(m_site.waitFor(articles, before + 1)) << key << (committed ? " committed as text" : " pressed");
    }
    // The same two ways of sending a different letter must start no load.
    const size_t before = m_site.count(articles);
    m_window.backend->pressKey("g");
    m_window.backend->typeText("g");
    settle(0.3);
    EXPECT_EQ(m_site.count(articles), before);
}

TEST_F(ArticleList, TopicNarrowsTheList)
{
    // A topic goes into the query percent-encoded, so "&", "#" and spaces cannot end it.
    const struct {
        std::string topic;
        std::string query;
    } cases[] = {
        {"travel", "?topic=travel"},
        {"food & drink #1", "?topic=food%20%26%20drink%20%231"},
        {"a=b?c/d+e", "?topic=a%3Db%3Fc%2Fd%2Be"},
    };
    // Running total of requests on the articles path. Each case shows a new list, which sends
    // exactly one more request.
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        auto list = std::make_shared<UIArticleListTableViewController>();
        list->setTopic(c.topic);
        m_window.window->setRootViewController(ui::NavigationController::make(list));
        ASSERT_TRUE(m_site.waitFor(articles, ++sent));
        // The last target must match the path plus the encoded query exactly.
        EXPECT_EQ(m_site.targets(articles).back(), articles + c.query);
    }
}

TEST_F(ArticleList, PagesUntilTheServerNamesNoFurtherPage)
{
    // The first reply names /page/2 as its next page.
    m_site.answer(articles, {200, envelope(page(1, 2), "/page/2")});
    // The page path is given as a pattern, so any /page/ request gets two more articles (ids 3 and
    // 4) and no next page.
    m_site.answer("/page/.*", {200, envelope(page(3, 2))});
    auto list = show();
    auto table = list->tableView();
    ASSERT_EQ(table->numberOfSections(), 3) << "two articles and the load-more row";
    auto more = std::dynamic_pointer_cast<UIArticleLoadMoreTableViewCell>(list->cellForRowAtIndexPath(*table, {2, 0}));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->reuseIdentifier(), "load_more_cell_identifier");
    EXPECT_EQ(more->textLabel()->text(), "Load more articles");
    m_window.backend->saveSnapshot(uitest::snapshotPath("article-list-rows"));

    // Selecting the load-more row in section 2 asks for the page the first reply named.
    list->didSelectRowAtIndexPath(*table, {2, 0});
    ASSERT_TRUE(m_site.waitFor("/page/2", 1));
    EXPECT_EQ(list->articlesArray().size(), 4u);
    // The second page names no next page, so the stored next address is cleared and the load-more
    // row goes away.
    EXPECT_EQ(list->moreArticlesURLString(), std::nullopt);
    EXPECT_EQ(table->numberOfSections(), 4) << "the last page removes the load-more row";
    // Section 3 holds the fourth article, id 4, which came from page(3, 2).
    EXPECT_EQ(titleOfSection(*list, 3), "Article 4\ntext");
    auto cell = list->cellForRowAtIndexPath(*table, {3, 0});
    EXPECT_EQ(cell->reuseIdentifier(), "article_cell_identifier0_3");
    // Outside own mode, article rows use the plain cell rather than the owner cell.
    EXPECT_FALSE(std::dynamic_pointer_cast<UIArticleListOwnerTableViewCell>(cell));
}

TEST_F(ArticleList, TwoTapsOnLoadMoreAskForTheNextPageOnce)
{
    m_site.answer(articles, {200, envelope(page(1, 2), "/page/2")});
    m_site.answer("/page/.*", {200, envelope(page(3, 2), "/page/3")});
    auto list = show();
    auto table = list->tableView();
    // Flushing lays the window out so the visible cell exists and has a frame that can be tapped.
    m_window.backend->flush();
    auto more = table->cellForRowAtIndexPath({2, 0});
    ASSERT_TRUE(std::dynamic_pointer_cast<UIArticleLoadMoreTableViewCell>(more)) << "the load-more row shows";
    // The tap point is the row's centre in window coordinates, which is what the backend taps
    // take.
    const cg::Point centre = more->convertPointTo(more->bounds().center(), nullptr);

    // The second tap comes while the first one's page is on its way.
    m_window.backend->tap(centre);
    // The second tap lands while /page/2 is still pending and must not start a second request or
    // append the page again.
    m_window.backend->tap(centre);
    ASSERT_TRUE(m_site.waitFor("/page/2", 1));
    settle(0.3);
    EXPECT_EQ(m_site.count("/page/2"), 1u);
    ASSERT_EQ(list->articlesArray().size(), 4u) << "the next page was appended twice";
    // Four articles plus a load-more row, because /page/2 names /page/3 this time.
    EXPECT_EQ(table->numberOfSections(), 5);

    // Once it has come, the row takes the next tap again.
    m_window.backend->flush();
    // After the append the load-more row has moved down to section 4.
    more = table->cellForRowAtIndexPath({4, 0});
    ASSERT_TRUE(std::dynamic_pointer_cast<UIArticleLoadMoreTableViewCell>(more));
    m_window.backend->tap(more->convertPointTo(more->bounds().center(), nullptr));
    ASSERT_TRUE(m_site.waitFor("/page/3", 1));
    EXPECT_EQ(list->articlesArray().size(), 6u);
}

TEST_F(ArticleList, AnEmptyNextPageAddressShowsNoLoadMoreRow)
{
    // An empty next-page address counts as none: two article sections and no load-more row.
    m_site.answer(articles, {200, envelope(page(1, 2), "")});
    auto list = show();
    EXPECT_EQ(list->moreArticlesURLString(), std::nullopt);
    EXPECT_EQ(list->tableView()->numberOfSections(), 2);
}

TEST_F(ArticleList, AFailedNextPageLeavesTheListAndStopsTheSpinner)
{
    m_site.answer(articles, {200, envelope(page(1, 2), "/page/2")});
    m_site.answer("/page/.*", {500, "{}"});
    auto list = show();
    auto table = list->tableView();
    auto more = std::dynamic_pointer_cast<UIArticleLoadMoreTableViewCell>(list->cellForRowAtIndexPath(*table, {2, 0}));
    ASSERT_TRUE(more);
    // Capturing starts before the call so the error line logged on failure is caught.
    ns::LogCapture log;
    // Called directly with the cell, so the cell swaps its caption for the loading label at once.
    list->loadMoreInformationFromServer(more);
    // While loading, label() is shown and textLabel() is hidden; after the failure the two swap
    // back.
    EXPECT_EQ(more->label()->alpha(), 1) << "\"Loading...\" while the page loads";
    EXPECT_EQ(more->textLabel()->alpha(), 0);
    ASSERT_TRUE(m_site.waitFor("/page/2", 1));
    EXPECT_TRUE(log.contains("request articles error:500"));
    EXPECT_EQ(more->label()->alpha(), 0);
    EXPECT_EQ(more->textLabel()->alpha(), 1);
    EXPECT_EQ(list->articlesArray().size(), 2u);
    // The rows stay as they were and the next address is kept, so the row can try the same page
    // again.
    EXPECT_EQ(list->moreArticlesURLString(), "/page/2");
}

TEST_F(ArticleList, FailedFirstPagesKeepTheRowsAndEndTheSpinner)
{
    // The phone idiom gives the table a refresh control, whose spinner this test checks.
    ns::Device::currentDevice().setUserInterfaceIdiomForTesting(ns::UserInterfaceIdiom::Phone);
    // A good first load leaves two rows and a next address that every failure below must leave
    // untouched.
    m_site.answer(articles, {200, envelope(page(1, 2), "/page/2")});
    auto list = show();
    struct Case {
        listtest::FakeListSite::Reply reply;
        std::string logged;
    };
    // The failures tried are an HTTP 404, a 200 reply carrying an "error" field, and two replies
    // nested so deeply that they must be reported as a JSON error.
    const Case cases[] = {
        {{404, "{}"}, "request articles error:404"},
        {{200, R"({"error":"busy"})"}, "request articles error:busy"},
        // Nesting that overflowed the stack when the rows were copied out, or when the "error"
        // was written out for the log, is a reply that does not parse.
        {{200, R"({"result":)" + std::string(100000, '[') + std::string(100000, ']') + "}"},
            "request articles error:Received json error:"},
        {{200, R"({"error":)" + std::string(1000000, '[') + std::string(1000000, ']') + "}"},
            "request articles error:Received json error:"},
    };
    for (const auto& c : cases) {
        m_site.answer(articles, c.reply);
        ns::LogCapture log;
        const size_t before = m_site.count(articles);
        // Passing true starts the pull-to-refresh spinner, which must be running until the reply
        // is handled.
        list->reloadInformationFromServer(true);
        EXPECT_TRUE(list->tableView()->refreshControl()->isRefreshing());
        ASSERT_TRUE(m_site.waitFor(articles, before + 1));
        // The main run loop runs until the expected log line appears or the limit of 10 passes,
        // since handling the deeply nested replies may take longer than a plain settle.
        EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return log.contains(c.logged); }, 10)) << c.logged;
        EXPECT_FALSE(list->tableView()->refreshControl()->isRefreshing());
        EXPECT_EQ(list->articlesArray().size(), 2u);
        EXPECT_EQ(list->moreArticlesURLString(), "/page/2");
    }
}

TEST_F(ArticleList, ReloadIsSkippedWhileAnotherScreenIsPresented)
{
    auto list = show();
    // With another screen presented over the list, a reload request is dropped.
    ASSERT_TRUE(list->presentViewController(std::make_shared<ui::ViewController>(), false));
    const size_t before = m_site.count(articles);
    const auto last = list->lastLoadDate();
    list->reloadInformationFromServer(true);
    settle(0.3);
    EXPECT_EQ(m_site.count(articles), before);
    // The date of the last load is unchanged, so the skipped reload does not count as a load.
    EXPECT_EQ(list->lastLoadDate(), last);
}

TEST_F(ArticleList, OwnListWithoutAccountShowsOnlyThePrompt)
{
    ns::Device::currentDevice().setUserInterfaceIdiomForTesting(ns::UserInterfaceIdiom::Phone);
    // Signed in at first, so the own list loads its two articles before the sign-out below.
    signIn();
    m_site.answer(mine, {200, envelope(page(1, 2))});
    auto list = show(true, mine);
    ASSERT_EQ(list->tableView()->numberOfSections(), 2);
    auto add = list->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(add);
    EXPECT_EQ(add->systemItem(), ui::BarButtonSystemItem::Add);
    EXPECT_TRUE(add->isEnabled());
    // In own mode the rows use the owner cell.
    EXPECT_TRUE(std::dynamic_pointer_cast<UIArticleListOwnerTableViewCell>(list->cellForRowAtIndexPath(*list->tableView(), {0, 0})));

    // Signing out shows the prompt in place of the rows.
    PelkServer::shareServer()->setCurrentUser(nullptr);
    // Clearing the user alone changes nothing on screen; the list reacts to this notification.
    ns::NotificationCenter::defaultCenter().postNotificationName(CurrentUserChangedNotificationName);
    settle();
    // The prompt replaces everything: no rows, no pull to refresh, no scrolling and a disabled Add
    // button.
    EXPECT_EQ(list->tableView()->numberOfSections(), 0);
    EXPECT_FALSE(list->tableView()->refreshControl());
    EXPECT_FALSE(list->tableView()->isScrollEnabled());
    EXPECT_FALSE(add->isEnabled());
    ASSERT_TRUE(list->loginButton() && list->loginLabel() && list->loginDetailLabel());
    EXPECT_EQ(list->loginButton()->currentTitle(), "Write an Article");
    EXPECT_EQ(list->loginLabel()->text(), "Write an Article");
    EXPECT_EQ(list->loginDetailLabel()->text(), "Share your own articles, media and more!");
    const auto size = list->view()->bounds().size;
    // The button is 220 wide and centred, with its top at 45.7% of the view's height. For a
    // 375×667 view the frame is (77.5, 304.819, 220, 100).
    listtest::expectFrame(list->loginButton()->frame(), cg::Rect((size.width - 220) / 2, size.height * 0.457, 220, 100));
    EXPECT_EQ(list->loginButton()->alpha(), 1);
    // Still just the first load: after signing out there is no user to request articles for.
    EXPECT_EQ(m_site.count(mine), 1u) << "nobody to ask for";
    m_window.backend->saveSnapshot(uitest::snapshotPath("article-list-sign-in-prompt"));
}

TEST_F(ArticleList, OwnListFollowsTheEditorsNotifications)
{
    signIn();
    auto list = show(true, mine);
    auto& center = ns::NotificationCenter::defaultCenter();
    // The list starts with no rows, so every row that follows comes from the notifications.
    ASSERT_EQ(list->tableView()->numberOfSections(), 0);

    center.postNotificationName("NOTIFICATION_KEY_NEW_ARTICLE", ns::Json(article(9, "New")));
    // A payload that is not a JSON object is ignored; only the first notification added a row.
    center.postNotificationName("NOTIFICATION_KEY_NEW_ARTICLE", std::string("not a dictionary"));
    ASSERT_EQ(list->tableView()->numberOfSections(), 1);
    center.postNotificationName("NOTIFICATION_KEY_NEW_ARTICLE", ns::Json(article(10, "Newer")));
    ASSERT_EQ(list->articlesArray().size(), 2u);
    // Article 10 is inserted before article 9, so the newest comes first.
    EXPECT_EQ(list->articlesArray()[0]["id"], 10) << "new articles go first";

    ns::Json edited = article(9, "Edited");
    // The id is given as the string "9" and must still match article 9, whose numeric id is 9.
    edited["id"] = "9";
    center.postNotificationName("NOTIFICATION_KEY_UPDATE", edited);
    // An update for an id not in the list adds nothing.
    center.postNotificationName("NOTIFICATION_KEY_UPDATE", ns::Json(article(77, "Unknown")));
    ASSERT_EQ(list->articlesArray().size(), 2u);
    // Article 9 sits at index 1 because article 10 was inserted ahead of it.
    EXPECT_EQ(list->articlesArray()[1]["title"], "Edited") << "replaced in place";
    EXPECT_EQ(list->articlesArray()[0]["title"], "Newer");
}

TEST_F(ArticleList, AllArticlesListIgnoresTheEditorsNotifications)
{
    auto list = show();
    // Outside own mode the list does not subscribe to the editor's notifications, so nothing is
    // added.
    ns::NotificationCenter::defaultCenter().postNotificationName("NOTIFICATION_KEY_NEW_ARTICLE", ns::Json(article(9, "New")));
    EXPECT_EQ(list->articlesArray().size(), 0u);
}

TEST_F(ArticleList, TappingAnArticleOpensItsScreen)
{
    m_site.answer(articles, {200, envelope(page(1, 2))});
    auto list = show();
    // Section 1 maps to the second element of the array, the article with id 2.
    list->didSelectRowAtIndexPath(*list->tableView(), {1, 0});
    settle();
    auto screen = std::dynamic_pointer_cast<UIArticleViewController>(m_navigation->topViewController());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->articleDictionary());
    EXPECT_EQ((*screen->articleDictionary())["id"], 2);
}

TEST_F(ArticleList, HtmlArticlesOpenAsWebPages)
{
    ns::Json html = article(7, "A page");
    // show_html switches the tap from the article screen to a web page.
    html["show_html"] = true;
    m_site.answer(articles, {200, envelope(ns::Json::array({html}))});
    auto list = show();
    list->didSelectRowAtIndexPath(*list->tableView(), {0, 0});
    settle();
    auto page = std::dynamic_pointer_cast<PelkInformationViewController>(m_navigation->topViewController());
    ASSERT_TRUE(page);
    // The page address is built from the article's id, 7.
    EXPECT_EQ(page->webUrlString(), "http://127.0.0.1/article/7.html");
    EXPECT_EQ(page->infoURLString(), "http://127.0.0.1/article/7.html");
}

TEST_F(ArticleList, SignInFromThePromptReloadsOnceTheLoginScreenIsGone)
{
    m_site.answer(mine, {200, envelope(page(1, 2))});
    auto list = show(true, mine);
    // Nobody is signed in, so the own list shows the prompt and sends no request.
    ASSERT_TRUE(list->loginButton());
    list->loginNow();
    settle();
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(list->presentedViewController());
    ASSERT_TRUE(navigation);
    // The login screen is wrapped in its own navigation controller and presented over the full
    // screen with an opaque bar.
    EXPECT_EQ(navigation->modalPresentationStyle(), ui::ModalPresentationStyle::OverFullScreen);
    EXPECT_FALSE(navigation->navigationBar()->isTranslucent());
    auto login = std::dynamic_pointer_cast<PelkLoginViewController>(navigation->topViewController());
    ASSERT_TRUE(login);

    // A failed sign-in keeps the login screen up and starts no load.
    login->loginHandler()(false, nullptr, "403");
    settle();
    EXPECT_EQ(list->presentedViewController(), navigation);
    EXPECT_EQ(m_site.count(mine), 0u);

    signIn();
    // A successful sign-in dismisses the login screen and then loads the own list once.
    login->loginHandler()(true, PelkServer::shareServer()->currentUser(), std::nullopt);
    ASSERT_TRUE(m_site.waitFor(mine, 1));
    EXPECT_EQ(list->presentedViewController(), nullptr);
    EXPECT_EQ(m_site.count(mine), 1u);
    EXPECT_EQ(list->articlesArray().size(), 2u);
}

// Every row of the list once: its height and whether its text's last line lies inside the row
// (above the buttons' row), walked from the top so each row is measured on the way.
struct RowLook {
    // Height of the row's cell.
    double height = 0;
    // True when the text's last laid-out line ends inside the label, and the label ends at least
    // 35 points above the cell's bottom.
    bool lastLineInside = false;
};

// Returns one RowLook per article row, in section order, and skips any row that is not an article
// cell.
std::vector<RowLook> walkRows(ui::TableView& table)
{
    std::vector<RowLook> rows;
    for (long section = 0; section < table.numberOfSections(); ++section) {
        // Scrolling the row to the top makes the table create and lay out its cell, so a row that
        // was off screen can be measured.
        table.scrollToRowAtIndexPath({section, 0}, ui::TableViewScrollPosition::Top, false);
        table.layoutIfNeeded();
        auto cell = std::dynamic_pointer_cast<UIArticleListTableViewCell>(table.cellForRowAtIndexPath({section, 0}));
        if (!cell)
            continue; // the load-more row
        auto& text = *cell->detailTextLabel();
        // The bottom of the last line is the label's top plus the text's origin plus the laid-out
        // text height, minus any scroll inside the label, all in the cell's coordinates.
        const double lastLineBottom = text.frame().minY() + text.textOrigin().y
            + text.textLayout()->size().height - text.contentOffset().y;
        rows.push_back({cell->frame().height(),
                        lastLineBottom <= text.frame().maxY() + 1e-6 && text.frame().maxY() <= cell->frame().height() - 35 + 1e-6});
    }
    return rows;
}

TEST_F(ArticleList, RowsKeepTheirHeightAndLastLineWhenTheFirstPageReloads)
{
    // Texts from one line to five, so some of them wrap just at the text column's edge.
    std::string words;
    ns::Json entries = ns::Json::array();
    for (long id = 1; id <= 24; ++id) {
        // The text grows by one word per article: "wrapping " when id % 3 is nonzero, otherwise
        // "words ". Article 3, for example, gets "wrapping wrapping words ".
        words += (id % 3 ? "wrapping " : "words ");
        entries.push_back(article(id, "Article " + std::to_string(id), words));
    }
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "own articles" : "all articles");
        const std::string& path = own ? mine : articles;
        // Only the own pass needs a user; the first pass shows all articles.
        if (own)
            signIn();
        double now = 1'000'000;
        // The clock is reset on each pass so the 181 s step below is measured from this pass's
        // first load.
        ns::Clock::setForTesting([&] { return now; });
        m_site.answer(path, {200, envelope(entries)});
        auto list = show(own, path);
        auto table = list->tableView();
        ASSERT_EQ(table->numberOfSections(), long(entries.size()));
        const auto first = walkRows(*table);
        ASSERT_EQ(first.size(), entries.size());

        // Back to the list more than 180 s later: the first page loads again and the table reloads.
        const size_t before = m_site.count(path);
        // 181 s is past the 180 s limit, so returning to the list reloads the first page.
        now += 181;
        auto other = std::make_shared<ui::ViewController>();
        m_navigation->pushViewController(other, false);
        m_navigation->popViewControllerAnimated(false);
        ASSERT_TRUE(m_site.waitFor(path, before + 1));
        settle();
        const auto again = walkRows(*table);
        ASSERT_EQ(again.size(), first.size());
        for (size_t row = 0; row < first.size(); ++row) {
            EXPECT_TRUE(first[row].lastLineInside) << "row " << row << " first shown";
            EXPECT_TRUE(again[row].lastLineInside) << "row " << row << " after the reload";
            // A reload must give every row the same height it had when first shown.
            EXPECT_EQ(again[row].height, first[row].height) << "row " << row;
        }
    }
}

}
