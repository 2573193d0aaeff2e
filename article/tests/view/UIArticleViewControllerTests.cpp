// The article screen against a loopback site: loading by id or from a list entry, the seven
// sections, failures, sharing and the author notification.
#include "ArticleViewTestSupport.h"
#include "article/view/UIArticleViewController.h"
#include "article/view/UIArticleViewTitleTableViewCell.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Section = UIArticleViewController::Section;

// A full article as the development site sends it: 2 images, no videos, 1 MP3, no files and
// 3 comments. `%ORIGIN%` becomes the loopback server's address.
const char* fullArticle = R"({
  "id": 42, "title": "Spring walk", "text": "Along the river.\r\nBack through town.", "auth_id": 7,
  "auth_name": "Ann", "liked": 1, "comment": 3, "open_comment": true,
  "modifie_date": "2025-06-15 15:00:00", "url": "%ORIGIN%/article/42.html", "show_html": false,
  "images": [
    {"id": 1, "thumbnail": "%ORIGIN%/media/a.png", "image": "%ORIGIN%/media/a.png", "image_width": 40, "image_height": 30, "text": "first"},
    {"id": 2, "thumbnail": "%ORIGIN%/media/b.png", "image": "%ORIGIN%/media/b.png", "image_width": 30, "image_height": 40, "text": ""}],
  "videos": [],
  "mp3s": [{"id": 3, "mp3": "%ORIGIN%/media/song one.mp3", "filename": "song one.mp3", "size": 2048, "duration": 61, "text": ""}],
  "files": [],
  "comments": [
    {"id": 1, "auth_id": 8, "auth_name": "Bo", "date": "2025-06-15 15:00:00", "text": "Nice"},
    {"id": 2, "auth_id": 9, "auth_name": null, "date": "2025-06-15 15:01:00", "text": "Agreed"},
    {"id": 3, "auth_id": 8, "auth_name": "Bo", "date": "2025-06-15 15:02:00", "text": "Thanks"}]
})";

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Each test gets a fresh home, its own loopback site, a headless 800x600 window hosting a
// navigation controller, and a new article screen that is not yet pushed. The article route's
// reply follows body, status and holdReply, which tests change between steps.
class ArticleScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Any article id gets the same body; the captured id group is unused, so tests check the
        // requested target separately.
        site.get(R"(/article/article_(\w+)_json\.html)", [this](const testsupport::HttpRequest& request, testsupport::HttpReply& response) {
            // A 0.4-second delay keeps the load pending long enough for the test to inspect the
            // screen in its waiting state.
            if (holdReply)
                response.delay = 0.4;
            response.status = status;
            response.setContent(body, "application/json");
        });
        // Every media request fails, so images and the MP3 never load; row counts come from the
        // JSON alone.
        site.get(R"(/media/.*)", [](const testsupport::HttpRequest&, testsupport::HttpReply& response) { response.status = 404; });
        // The userface reply carries an account but no face.
        site.get("/pelk/userface", [](const testsupport::HttpRequest&, testsupport::HttpReply& response) {
            response.setContent(R"({"accountID": 8})", "application/json");
        });
        site.get("/pelk/push_user_notification", [](const testsupport::HttpRequest&, testsupport::HttpReply& response) {
            response.setContent(R"({"result": "ok"})", "application/json");
        });
        const int port = site.port();
        articletest::useLoopback(port);
        // Built only after the port is known, since the article's url, images and mp3 embed the
        // origin.
        body = replaceAll(fullArticle, "%ORIGIN%", "http://127.0.0.1:" + std::to_string(port));
        // settle lets the root controller appear before any test pushes the screen.
        window.window->setRootViewController(navigation);
        articletest::settle();
    }
    // Tests that force an idiom would otherwise leave it set for the next test.
    void TearDown() override { ns::Device::currentDevice().resetUserInterfaceIdiom(); }

    // rfind at position 0 is a starts-with test on the full target, query string included.
    std::vector<testsupport::HttpRequest> requests(const std::string& prefix) const
    {
        std::vector<testsupport::HttpRequest> found;
        for (const auto& request : site.received())
            if (request.target.rfind(prefix, 0) == 0)
                found.push_back(request);
        return found;
    }
    std::vector<testsupport::HttpRequest> articleRequests() const { return requests("/article/article_"); }
    void push() { navigation->pushViewController(screen, false); }
    bool waitLoaded() { return articletest::runUntil([&] { return screen->resultDict().has_value(); }); }
    // Row counts of every section, in section order.
    std::vector<long> rowsPerSection()
    {
        std::vector<long> counts;
        auto& table = *screen->myTableView();
        for (long section = 0; section < table.numberOfSections(); ++section)
            counts.push_back(table.numberOfRowsInSection(section));
        return counts;
    }

    TemporaryHome home;
    testsupport::HttpServer site;
    std::string body;
    int status = 200;
    // Atomic because the route handler reads it while the test body sets it.
    std::atomic<bool> holdReply = false;
    uitest::HeadlessWindow window{{800, 600}};
    std::shared_ptr<ui::NavigationController> navigation =
        ui::NavigationController::make(std::make_shared<ui::ViewController>());
    // One screen per test; tests that need several screens replace it or push their own.
    std::shared_ptr<UIArticleViewController> screen = std::make_shared<UIArticleViewController>();
};

// The title passed to openArticleID does not reach the title row; it shows the loaded "Spring
// walk".
TEST_F(ArticleScreen, OpenedByIdLoadsOnceAndShowsEverySection)
{
    screen->openArticleID(ns::Json(42), std::string("ignored title"), std::nullopt);
    push();
    ASSERT_TRUE(waitLoaded());
    articletest::settle(0.2);
    // The 0.2-second settle gives a second request time to arrive before the count is taken.
    ASSERT_EQ(articleRequests().size(), 1u) << "the first appearance starts no second load";
    EXPECT_EQ(articleRequests()[0].target, "/article/article_42_json.html");

    // For the full article these are title, text, 2 images, no videos, 1 MP3, no files and 3
    // comments.
    EXPECT_EQ(rowsPerSection(), (std::vector<long>{1, 1, 2, 0, 1, 0, 3}));
    auto& table = *screen->myTableView();
    EXPECT_EQ(screen->titleForHeaderInSection(table, Section::Comments), "Comments:");
    // Only the comments section has a header; the others return an empty string.
    EXPECT_EQ(screen->titleForHeaderInSection(table, Section::Images), "");
    auto title = std::dynamic_pointer_cast<UIArticleViewTitleTableViewCell>(
        table.cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, Section::Title)));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->title(), "Spring walk");
    window.backend->saveSnapshot(uitest::snapshotPath("article-screen"));

    // Appearing again loads nothing more.
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    // Covering and then uncovering makes the screen appear again; the count staying at 1 shows
    // that a loaded article is not fetched again.
    navigation->popViewControllerAnimated(false);
    articletest::settle(0.2);
    EXPECT_EQ(articleRequests().size(), 1u);
}

// setArticleDictionary defers the load to the first appearance. The phone idiom is forced so the
// screen shows a refresh control while loading.
TEST_F(ArticleScreen, OpenedFromTheListLoadsTheEntryOnFirstAppearance)
{
    ns::Device::currentDevice().setUserInterfaceIdiomForTesting(ns::UserInterfaceIdiom::Phone);
    holdReply = true;
    screen->setArticleDictionary(ns::Json::parse(R"({"id": 42, "title": "from the list"})"));
    push();
    // Waits for the request to arrive, not for the reply, so the held reply is still pending for
    // the checks below.
    ASSERT_TRUE(articletest::runUntil([&] { return articleRequests().size() == 1; }));
    EXPECT_EQ(articleRequests()[0].target, "/article/article_42_json.html");

    // Until the answer: an empty title row, an empty text row, and the indicator running.
    EXPECT_EQ(rowsPerSection(), (std::vector<long>{1, 1, 0, 0, 0, 0, 0}));
    ASSERT_NE(screen->myTableView()->refreshControl(), nullptr);
    EXPECT_TRUE(screen->myTableView()->refreshControl()->isRefreshing());
    // While loading, the table is scrolled up by the control's height so the indicator is visible.
    EXPECT_EQ(screen->myTableView()->contentOffset().y, -ui::RefreshControl::height);

    ASSERT_TRUE(waitLoaded());
    // The table drops the control once loaded, but the screen still holds it, stopped.
    EXPECT_EQ(screen->myTableView()->refreshControl(), nullptr) << "gone for good once loaded";
    EXPECT_FALSE(screen->refreshControl()->isRefreshing());
    EXPECT_EQ(rowsPerSection(), (std::vector<long>{1, 1, 2, 0, 1, 0, 3}));
}

// With the default idiom, which TearDown restores, there is no refresh control. The table starts
// 10 points below the bar's bottom and fills the rest of the 800x600 window; a bar ending at 50
// would give y 60 and height 540.
TEST_F(ArticleScreen, ATableBelowTheBarAndNoRefreshControlOnTheDesktop)
{
    // A string id "42" yields the same URL as the number 42.
    screen->openArticleID(ns::Json("42"), std::nullopt, std::nullopt);
    push();
    auto& table = *screen->myTableView();
    const double barBottom = navigation->navigationBar()->frame().maxY();
    EXPECT_EQ(table.frame(), cg::Rect(0, barBottom + 10, 800, 600 - barBottom - 10));
    EXPECT_EQ(table.refreshControl(), nullptr);
    EXPECT_EQ(table.separatorStyle(), ui::TableViewCellSeparatorStyle::None);
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(articleRequests()[0].target, "/article/article_42_json.html") << "a text id is used unchanged";
}

TEST_F(ArticleScreen, AFailedLoadIsLoggedAndShownAndTheNextAppearanceTriesAgain)
{
    ns::Device::currentDevice().setUserInterfaceIdiomForTesting(ns::UserInterfaceIdiom::Phone);
    // Only the article route fails; the reply body is still the full article.
    status = 404;
    ns::LogCapture log;
    screen->setArticleDictionary(ns::Json::parse(R"({"id": 43})"));
    push();
    // Waits for a presentation on either controller, then requires the alert to be on the
    // navigation controller.
    ASSERT_TRUE(articletest::runUntil([&] { return screen->presentedViewController() != nullptr || navigation->presentedViewController() != nullptr; }));
    // The logged line ends with the HTTP status, here 404.
    EXPECT_EQ(log.count("load article detail error:404"), 1u);
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(navigation->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), "404");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
    EXPECT_FALSE(screen->resultDict());
    // The indicator keeps running after the failure, since nothing was loaded.
    EXPECT_TRUE(screen->myTableView()->refreshControl()->isRefreshing()) << "the indicator keeps running";

    // After dismissing the alert, the status is switched back to 200. Covering and uncovering the
    // screen then triggers a second request, which succeeds.
    alert->chooseAction(alert->actions()[0]);
    articletest::settle();
    status = 200;
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    navigation->popViewControllerAnimated(false);
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(articleRequests().size(), 2u);
}

// Nesting that overflowed the stack when the lists were copied out of the article is a reply
// that does not parse, as a page of HTML is.
TEST_F(ArticleScreen, AReplyThatIsNotJSONShowsAnEmptyArticle)
{
    // deepLists nests a million brackets under images; deepObjects nests 100000 objects inside
    // comments; each replaces the article reply in turn.
    const std::string deepLists = R"({"id": 42, "images": )" + std::string(1000000, '[') + std::string(1000000, ']') + "}";
    std::string deepObjects = R"({"id": 42, "comments": [)";
    for (int i = 0; i < 100000; ++i)
        deepObjects += R"({"a":)";
    deepObjects += "{}" + std::string(100000, '}') + "]}";
    const std::string bodies[] = {"<html>maintenance</html>", deepLists, deepObjects};
    // Each round uses a fresh screen. The site's request log keeps growing across rounds, hence
    // waiting for i + 1 requests.
    for (size_t i = 0; i < std::size(bodies); ++i) {
        body = bodies[i];
        screen = std::make_shared<UIArticleViewController>();
        ns::LogCapture log;
        screen->setArticleDictionary(ns::Json::parse(R"({"id": 42})"));
        push();
        ASSERT_TRUE(articletest::runUntil([&] { return articleRequests().size() == i + 1; }));
        // Gives the reply 0.3 seconds to be handled before checking that nothing was shown.
        articletest::settle(0.3);
        EXPECT_FALSE(screen->resultDict()) << i;
        // Only the empty title and text rows remain.
        EXPECT_EQ(rowsPerSection(), (std::vector<long>{1, 1, 0, 0, 0, 0, 0})) << i;
        EXPECT_EQ(navigation->presentedViewController(), nullptr) << "nothing is reported";
        EXPECT_FALSE(log.contains("load article detail error")) << i;
        // Popping back to the root lets the next round push its new screen.
        navigation->popViewControllerAnimated(false);
    }
}

TEST_F(ArticleScreen, TheShareSheetOffersTheArticleAddressWhereTheIdiomWantsIt)
{
    screen->openArticleID(ns::Json(42), std::nullopt, std::nullopt);
    push();
    ASSERT_TRUE(waitLoaded());
    const std::string address = "http://127.0.0.1:" + std::to_string(site.port()) + "/article/42.html";
    auto& shareItem = *screen->navigationItem().rightBarButtonItem();
    EXPECT_EQ(shareItem.systemItem(), ui::BarButtonSystemItem::Action);

    // Mac and Pad present the sheet as a popover; Phone does not.
    struct Case {
        ns::UserInterfaceIdiom idiom;
        bool popover;
    } cases[] = {{ns::UserInterfaceIdiom::Mac, true}, {ns::UserInterfaceIdiom::Pad, true}, {ns::UserInterfaceIdiom::Phone, false}};
    for (const Case& c : cases) {
        // Failures are labelled with the idiom's numeric value.
        SCOPED_TRACE(int(c.idiom));
        ns::Device::currentDevice().setUserInterfaceIdiomForTesting(c.idiom);
        shareItem.trigger();
        auto sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(navigation->presentedViewController());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->activityItems(), std::vector<std::string>{address});
        EXPECT_EQ(sheet->modalPresentationStyle() == ui::ModalPresentationStyle::Popover, c.popover);
        if (c.idiom == ns::UserInterfaceIdiom::Mac) {
            EXPECT_EQ(sheet->popoverPresentationController()->sourceView(), screen->view());
            // On Mac the popover anchors to a fixed 30x30 rect at x 790, y 20 in the screen's
            // view, which is near the right edge of the 800-wide window.
            EXPECT_EQ(sheet->popoverPresentationController()->sourceRect(), cg::Rect(790, 20, 30, 30));
        }
        if (c.idiom == ns::UserInterfaceIdiom::Pad) {
            // On Pad it anchors to the share button itself.
            EXPECT_EQ(sheet->popoverPresentationController()->barButtonItem(), screen->navigationItem().rightBarButtonItem());
        }
        // Dismissed so that the next case's sheet is the one presented.
        navigation->dismissViewControllerAnimated(false);
        articletest::settle();
    }
}

TEST_F(ArticleScreen, NoAddressNoSheet)
{
    // The url is missing, empty, or not an address in turn; each case must log "share url is nil"
    // once and show no sheet.
    for (const char* article : {R"({"id": 42, "title": "no url"})", R"({"id": 42, "url": ""})", R"({"id": 42, "url": "not an address"})"}) {
        SCOPED_TRACE(article);
        // A new screen for each case, because a screen that has loaded does not fetch again.
        auto another = std::make_shared<UIArticleViewController>();
        body = article;
        another->openArticleID(ns::Json(42), std::nullopt, std::nullopt);
        navigation->pushViewController(another, false);
        ASSERT_TRUE(articletest::runUntil([&] { return another->resultDict().has_value(); }));
        // Logging is captured only after the load, so only lines from the share tap are counted.
        ns::LogCapture log;
        another->navigationItem().rightBarButtonItem()->trigger();
        EXPECT_EQ(log.count("share url is nil"), 1u);
        EXPECT_EQ(navigation->presentedViewController(), nullptr);
        navigation->popViewControllerAnimated(false);
    }
}

TEST_F(ArticleScreen, ALongPressOnTheTitleOffersOneNotificationToTheAuthor)
{
    screen->openArticleID(ns::Json(42), std::nullopt, std::nullopt);
    push();
    ASSERT_TRUE(waitLoaded());
    articletest::settle();
    auto& table = *screen->myTableView();
    // The row's rect is converted to window coordinates (a null target view) because the backend's
    // pointer events take window points.
    cg::Rect titleRect = table.convertRectTo(table.rectForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, Section::Title)), nullptr);
    cg::Point press(titleRect.midX(), titleRect.midY());
    ns::LogCapture log;
    window.backend->pointerDown(press);
    // The pointer stays down until the alert appears, up to 3 seconds, so the press counts as a
    // long press; it is released only afterwards.
    ASSERT_TRUE(articletest::runUntil([&] { return navigation->presentedViewController() != nullptr; }, 3));
    window.backend->pointerUp(press);
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(navigation->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Touch Author");
    EXPECT_EQ(alert->message(), std::nullopt);
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_EQ(alert->textFields()[0]->placeholder(), "Hello");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "Touch");
    EXPECT_EQ(alert->actions()[0]->style(), ui::AlertActionStyle::Destructive);
    EXPECT_EQ(alert->actions()[1]->style(), ui::AlertActionStyle::Cancel);

    // An empty text field: the notification goes without a text.
    alert->chooseAction(alert->actions()[0]);
    // userid 7 comes from the article's auth_id. The title "Touch You" is percent-encoded, and
    // there is no text parameter when the field is empty.
    ASSERT_TRUE(articletest::runUntil([&] { return !requests("/pelk/push_user_notification").empty(); }));
    EXPECT_EQ(requests("/pelk/push_user_notification")[0].target,
              "/pelk/push_user_notification?userid=7&title=Touch%20You");

    // With a text, it goes along.
    screen->touchAuthor();
    alert = std::dynamic_pointer_cast<ui::AlertController>(navigation->presentedViewController());
    ASSERT_NE(alert, nullptr);
    alert->textFields()[0]->setText("Lunch?");
    alert->chooseAction(alert->actions()[0]);
    ASSERT_TRUE(articletest::runUntil([&] { return requests("/pelk/push_user_notification").size() == 2; }));
    // The "?" in the text is percent-encoded as %3F.
    EXPECT_EQ(requests("/pelk/push_user_notification")[1].target,
              "/pelk/push_user_notification?userid=7&title=Touch%20You&text=Lunch%3F");
}

TEST_F(ArticleScreen, TouchBeforeTheArticleLoadedSendsNothing)
{
    // Held, not delayed: however slow the machine, the touch comes before the article.
    site.hold();
    // The site holds every reply until release, so the article has not arrived when the touch is
    // chosen.
    screen->setArticleDictionary(ns::Json::parse(R"({"id": 42})"));
    push();
    // Called with no article loaded, so there is no author id yet.
    screen->touchAuthor();
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(navigation->presentedViewController());
    ASSERT_NE(alert, nullptr);
    alert->chooseAction(alert->actions()[0]);
    site.release();
    ASSERT_TRUE(waitLoaded());
    articletest::settle(0.3);
    // Even after the article arrives, the choice made before the load is not sent.
    EXPECT_TRUE(requests("/pelk/push_user_notification").empty());
}

// Selecting an image row writes one log line and presents nothing.
TEST_F(ArticleScreen, SelectingAnImageRowOnlyLogs)
{
    screen->openArticleID(ns::Json(42), std::nullopt, std::nullopt);
    push();
    ASSERT_TRUE(waitLoaded());
    ns::LogCapture log;
    screen->didSelectRowAtIndexPath(*screen->myTableView(), ui::IndexPath::indexPathForRow(0, Section::Images));
    EXPECT_EQ(log.count("TODO open image."), 1u);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
}

} // namespace
