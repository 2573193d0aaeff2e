// The article records and the article screen against the development site.
#include "E2EClient.h"
#include "E2EResettingServer.h"

#include "article/NSArticleRecord.h"
#include "article/view/UIArticleViewController.h"
#include "article/view/UIArticleViewTitleTableViewCell.h"
#include "article/view/UICommentViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendHeadless.h"
#include "server/client/NSDjangoUTCConvert.h"
#include "server/client/PelkServerHtmlResultObject.h"

#include <optional>

namespace {

// An empty subclass gives these tests their own suite name while keeping E2ETest's setup.
class E2EArticleView : public E2ETest {};

// The newest article: the site seeds it with images, a video, an MP3, two files and comments.
ns::Json newestListEntry()
{
    // Returns a null Json when the travel page is unreadable, is not an array or is empty.
    // fullArticle then finds no id and returns nullopt, which fails the callers' assertions.
    const auto page = PelkServerHtmlResultObject::initWithHtml(e2eGet("/article/articles_json.html?topic=travel").result);
    if (!page || !page->resultsArray() || !page->resultsArray()->is_array() || page->resultsArray()->empty())
        return ns::Json();
    return page->resultsArray()->at(0);
}

std::optional<ns::Json> fullArticle(const ns::Json& entry)
{
    // With no id there is nothing to fetch. Otherwise the article path is requested and its text
    // is read with fullArticleFromText.
    auto id = NSArticleRecord::idString(entry);
    if (!id)
        return std::nullopt;
    return NSArticleRecord::fullArticleFromText(e2eGet(NSArticleRecord::articlePath(*id)).result);
}

// Members are built in declaration order: the window exists before the headless backend attaches
// to it, and root exists before the navigation controller wraps it.
struct Screen {
    std::shared_ptr<ui::Window> window = ui::Window::make(cg::Rect(0, 0, 800, 700));
    std::shared_ptr<ui::WindowBackendHeadless> backend = ui::WindowBackendHeadless::attach(window);
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::NavigationController> navigation = ui::NavigationController::make(root);
    Screen()
    {
        window->makeKeyAndVisible();
        window->setRootViewController(navigation);
        // A 0.05-second run of the main loop processes the work queued by showing the window
        // before a test pushes or presents a screen.
        ns::RunLoop::main().runFor(0.05);
    }
};

// Every full article of the first list page, read with the framework's readers.
TEST_F(E2EArticleView, TheSitesRecordsReadAsTheFrameworkExpects)
{
    // The whole first list page, not just the newest article, is checked.
    const auto page = PelkServerHtmlResultObject::initWithHtml(e2eGet("/article/articles_json.html").result);
    ASSERT_TRUE(page && page->resultsArray() && page->resultsArray()->is_array());
    size_t comments = 0, media = 0;
    for (const ns::Json& entry : *page->resultsArray()) {
        SCOPED_TRACE(entry.dump());
        ASSERT_TRUE(NSArticleRecord::idString(entry));
        // "modifie_date" is the key exactly as the site sends it.
        EXPECT_TRUE(NSDjangoUTCConvert::djangoDateString(NSArticleRecord::optionalStringForKey(entry, "modifie_date")));
        auto article = fullArticle(entry);
        ASSERT_TRUE(article);
        EXPECT_TRUE(NSArticleRecord::sameID(entry, *article));
        EXPECT_EQ(NSArticleRecord::stringForKey(*article, "title"), NSArticleRecord::stringForKey(entry, "title"));
        EXPECT_TRUE(NSArticleRecord::address(*article)) << "the share address";
        // Each of the five lists must be an array, even when it is empty.
        for (const char* list : {"images", "videos", "mp3s", "files", "comments"})
            EXPECT_TRUE((*article)[list].is_array()) << list;
        for (const auto& image : NSArticleRecord::arrayForKey(*article, "images")) {
            EXPECT_TRUE(ns::URL::parse(NSArticleRecord::stringForKey(image, "thumbnail")));
            EXPECT_GT(NSArticleRecord::doubleForKey(image, "image_width"), 0);
            ++media;
        }
        for (const auto& file : NSArticleRecord::arrayForKey(*article, "files")) {
            EXPECT_FALSE(NSArticleRecord::stringForKey(file, "filename").empty());
            EXPECT_GT(NSArticleRecord::integerForKey(file, "size"), 0);
            ++media;
        }
        for (const auto& comment : NSArticleRecord::arrayForKey(*article, "comments")) {
            EXPECT_TRUE(NSDjangoUTCConvert::djangoDateString(NSArticleRecord::optionalStringForKey(comment, "date")));
            EXPECT_GT(NSArticleRecord::integerForKey(comment, "auth_id"), 0);
            ++comments;
        }
    }
    // Both counts are summed over the whole page, so one article with comments and media is
    // enough.
    EXPECT_GT(comments, 0u) << "the seeded page has comments to read";
    EXPECT_GT(media, 0u);
}

TEST_F(E2EArticleView, TheArticleScreenShowsEverySectionOfTheFullArticle)
{
    const ns::Json entry = newestListEntry();
    auto article = fullArticle(entry);
    ASSERT_TRUE(article);
    Screen screen;
    auto view = std::make_shared<UIArticleViewController>();
    view->setArticleDictionary(entry);
    screen.navigation->pushViewController(view, false);
    // The screen fetches the full article itself; the test waits up to kE2ETimeout for that
    // result.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return view->resultDict().has_value(); }, kE2ETimeout));

    auto& table = *view->myTableView();
    using Section = UIArticleViewController::Section;
    const std::pair<Section, const char*> lists[] = {{Section::Images, "images"}, {Section::Videos, "videos"},
        {Section::MP3s, "mp3s"}, {Section::Files, "files"}, {Section::Comments, "comments"}};
    // Each section's row count must equal the length of the same list in the separately fetched
    // article.
    for (const auto& [section, key] : lists)
        EXPECT_EQ(table.numberOfRowsInSection(section), long((*article)[key].size())) << key;
    auto title = std::dynamic_pointer_cast<UIArticleViewTitleTableViewCell>(
        table.cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, Section::Title)));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->title(), NSArticleRecord::stringForKey(*article, "title"));
    // The loop gets one second before the snapshot is saved under the build folder's
    // test-output/ui.
    ns::RunLoop::main().runFor(1);
    screen.backend->saveSnapshot(std::string(PELK_BINARY_DIR) + "/test-output/ui/e2e-article-screen.png");
}

TEST_F(E2EArticleView, ACommentWrittenInTheComposerJoinsTheArticle)
{
    // A fresh unique address keeps the sign-up from meeting an account made by an earlier run.
    e2eSignUp(e2eUniqueEmail("comment"), "comment-pass-1");
    const ns::Json entry = newestListEntry();
    auto before = fullArticle(entry);
    ASSERT_TRUE(before);
    // The test relies on the newest seeded article being open for comments.
    ASSERT_TRUE(NSArticleRecord::boolForKey(*before, "open_comment"));

    Screen screen;
    auto composer = std::make_shared<UICommentViewController>();
    composer->setArticle_id(*NSArticleRecord::idString(entry));
    ASSERT_TRUE(screen.root->presentViewController(ui::NavigationController::make(composer), false));
    ns::RunLoop::main().runFor(0.05);
    // "&" and "=" have meaning in form encoding; the comment must come back from the site
    // unchanged.
    const std::string text = "Seen from the bridge & worth it = yes";
    screen.backend->typeText(text);
    // The capture starts before Reply is triggered, so it catches the comment-count line.
    ns::LogCapture log;
    composer->navigationItem().rightBarButtonItem()->trigger();
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return log.contains("Comment count is"); }, kE2ETimeout))
        << (log.lines().empty() ? "" : log.lines().back());

    auto after = fullArticle(entry);
    ASSERT_TRUE(after);
    auto comments = NSArticleRecord::arrayForKey(*after, "comments");
    ASSERT_FALSE(comments.empty());
    EXPECT_EQ(NSArticleRecord::stringForKey(comments.back(), "text"), text);
    // The logged count must equal the number of comments now on the site, and it must be logged
    // exactly once.
    EXPECT_EQ(log.count("Comment count is " + std::to_string(comments.size()) + " now."), 1u);
}

// The first Reply meets a server that resets the connection; the composer keeps the comment,
// says so, and Reply sends it again, now to the site, where it joins the article.
TEST_F(E2EArticleView, ACommentThatFailedIsKeptAndSentAgainToTheSite)
{
    // A different unique address from the previous test, so the two sign-ups never collide.
    e2eSignUp(e2eUniqueEmail("comment-again"), "comment-pass-2");
    const ns::Json entry = newestListEntry();
    ASSERT_TRUE(fullArticle(entry));

    Screen screen;
    auto composer = std::make_shared<UICommentViewController>();
    composer->setArticle_id(*NSArticleRecord::idString(entry));
    auto shown = ui::NavigationController::make(composer);
    ASSERT_TRUE(screen.root->presentViewController(shown, false));
    // Typing starts only once the reply view has focus; before that, the typed text would not
    // reach it.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return composer->replyTextView()->isFirstResponder(); }, kE2ETimeout));
    const std::string text = "Written once, sent twice & kept " + e2eUniqueEmail("text");
    screen.backend->typeText(text);

    {
        // Held in an optional so it can be destroyed right after the alert appears, before the
        // retry, rather than at the end of the block.
        std::optional<E2EResettingServer> resetting(std::in_place);
        composer->navigationItem().rightBarButtonItem()->trigger();
        std::shared_ptr<ui::AlertController> alert;
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] {
            alert = std::dynamic_pointer_cast<ui::AlertController>(shown->presentedViewController());
            return alert != nullptr;
        }, kE2ETimeout)) << "the failure was not told";
        resetting.reset();
        EXPECT_EQ(alert->title(), "Failed");
        EXPECT_EQ(composer->replyTextView()->text(), text);
        // Waits until the first action has a button before choosing it. This wait's result is not
        // asserted.
        ns::RunLoop::main().runUntil([&] { return alert->buttonForAction(alert->actions()[0].get()) != nullptr; }, kE2ETimeout);
        alert->chooseAction(alert->actions()[0]);
        // The alert must be gone before Reply is pressed again.
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return shown->presentedViewController() == nullptr; }, kE2ETimeout));
    }
    auto reply = composer->navigationItem().rightBarButtonItem();
    // After the failure, Reply must be enabled again for the retry to be possible.
    ASSERT_TRUE(reply->isEnabled());
    ns::LogCapture log;
    reply->trigger();
    // A successful send dismisses the composer, which leaves root with nothing presented. On
    // timeout, the last log line is shown.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return screen.root->presentedViewController() == nullptr; }, kE2ETimeout))
        << (log.lines().empty() ? "the composer stayed" : log.lines().back());
    EXPECT_TRUE(log.contains("Comment count is"));

    auto after = fullArticle(entry);
    ASSERT_TRUE(after);
    auto comments = NSArticleRecord::arrayForKey(*after, "comments");
    ASSERT_FALSE(comments.empty());
    // The text includes a unique part, so a match proves the last comment is this run's.
    EXPECT_EQ(NSArticleRecord::stringForKey(comments.back(), "text"), text);
}

} // namespace
