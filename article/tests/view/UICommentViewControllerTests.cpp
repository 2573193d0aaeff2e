// The comment composer: its Reply button, what it sends, and what it does with the answer.
#include "ArticleViewTestSupport.h"
#include "article/view/UICommentViewController.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A root screen that presents the composer in a navigation controller, full screen, as the
// list row does.
class Composer : public ::testing::Test {
protected:
    void SetUp() override
    {
        site.post("/article/json_add_comment.html", [this](const testsupport::HttpRequest& request, testsupport::HttpReply& response) {
            response.status = status;
            response.setContent(reply, "text/html");
        });
        articletest::useLoopback(site.port());
        window.window->setRootViewController(root);
        articletest::settle();
        composer->setArticle_id("42");
        navigation = ui::NavigationController::make(composer);
        navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        ASSERT_TRUE(root->presentViewController(navigation, false));
        articletest::settle();
    }

    std::shared_ptr<ui::BarButtonItem> replyButton() { return composer->navigationItem().rightBarButtonItem(); }
    std::string errorPage() const
    {
        return ns::FileManager::stringWithContentsOfFile(ns::documentsDirectory() + "/error.html").value_or("<none>");
    }
    void send(const std::string& text)
    {
        window.backend->typeText(text);
        ASSERT_TRUE(replyButton()->isEnabled());
        replyButton()->trigger();
    }

    TemporaryHome home;
    testsupport::HttpServer site;
    int status = 200;
    std::string reply = R"({"result": "3"})";
    uitest::HeadlessWindow window{{400, 600}};
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<UICommentViewController> composer = std::make_shared<UICommentViewController>();
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(Composer, ReplyIsEnabledExactlyWhileThereIsText)
{
    EXPECT_TRUE(composer->replyTextView()->isFirstResponder()) << "the text area takes the focus";
    EXPECT_EQ(composer->navigationItem().leftBarButtonItem()->title(), "Cancel");
    EXPECT_EQ(replyButton()->title(), "Reply");
    EXPECT_EQ(replyButton()->style(), ui::BarButtonItemStyle::Done);
    EXPECT_FALSE(replyButton()->isEnabled());
    window.backend->typeText("a");
    EXPECT_TRUE(replyButton()->isEnabled());
    window.backend->pressKey(ui::KeyCode::DeleteOrBackspace);
    EXPECT_EQ(composer->replyTextView()->text(), "");
    EXPECT_FALSE(replyButton()->isEnabled());
    window.backend->saveSnapshot(uitest::snapshotPath("comment-composer"));
}

TEST_F(Composer, TheTypedLinesShowBelowTheBar)
{
    auto bar = navigation->navigationBar();
    ASSERT_TRUE(bar->isTranslucent());
    const double barBottom = bar->convertRectTo(bar->bounds(), nullptr).maxY();
    auto text = composer->replyTextView();
    window.backend->typeText("first line");
    EXPECT_GE(text->convertRectTo(text->caretRect(), nullptr).minY(), barBottom) << "the first line is not under the bar";
    for (int line = 2; line <= 40; ++line)
        window.backend->typeText("\nline " + std::to_string(line));
    cg::Rect caret = text->convertRectTo(text->caretRect(), nullptr);
    EXPECT_LE(caret.maxY(), window.window->bounds().maxY()) << "the last line scrolled into view";
    text->setContentOffset(text->minimumContentOffset());
    window.backend->flush();
    EXPECT_EQ(text->convertPointTo({0, 0}, nullptr).y, barBottom) << "scrolled back up, the text starts at the bar's edge";
    window.backend->saveSnapshot(uitest::snapshotPath("comment-composer-lines"));
}

TEST_F(Composer, CancelClosesAndSendsNothing)
{
    window.backend->typeText("never sent");
    composer->navigationItem().leftBarButtonItem()->trigger();
    ASSERT_TRUE(articletest::runUntil([&] { return root->presentedViewController() == nullptr; }));
    articletest::settle(0.2);
    EXPECT_TRUE(site.received().empty());
}

TEST_F(Composer, TheCommentReachesTheServerAsTypedAndTheScreenClosesAtOnce)
{
    ns::LogCapture log;
    const std::string text = "Tom & Jerry = friends? 100% ✓";
    send(text);
    ASSERT_TRUE(articletest::runUntil([&] { return root->presentedViewController() == nullptr; }, 1))
        << "the screen does not wait for the answer";

    ASSERT_TRUE(articletest::runUntil([&] { return log.contains("Comment count is"); }));
    ASSERT_EQ(site.received().size(), 1u);
    EXPECT_EQ(site.received()[0].target, "/article/json_add_comment.html?id=42");
    // The body is a form: the reserved characters travel escaped and come back as typed.
    std::map<std::string, std::string> form;
    testsupport::readFormPairs(site.received()[0].body, form);
    ASSERT_EQ(form.count("text"), 1u);
    EXPECT_EQ(form.find("text")->second, text);
    EXPECT_EQ(log.count("Comment count is 3 now."), 1u);
    EXPECT_EQ(errorPage(), "<none>");
}

TEST_F(Composer, ARefusalIsOnlyLoggedAndAFailedRequestLeavesItsStatusInTheErrorPage)
{
    ns::FileManager::writeString(ns::documentsDirectory() + "/error.html", "earlier page", true);
    {
        ns::LogCapture log;
        reply = R"({"error": "Comments are closed for this article."})";
        send("closed?");
        ASSERT_TRUE(articletest::runUntil([&] { return log.contains("comment error:"); }));
        EXPECT_EQ(log.count("comment error:Comments are closed for this article."), 1u);
        EXPECT_EQ(errorPage(), "earlier page");
    }

    // The composer is gone after a reply; the same handler meets a 500 on a new one.
    status = 500;
    reply = "<h1>Server Error</h1>";
    auto again = std::make_shared<UICommentViewController>();
    again->setArticle_id("42");
    ASSERT_TRUE(articletest::runUntil([&] { return root->presentedViewController() == nullptr; }));
    ASSERT_TRUE(root->presentViewController(ui::NavigationController::make(again), false));
    articletest::settle();
    ns::LogCapture log;
    window.backend->typeText("boom");
    again->navigationItem().rightBarButtonItem()->trigger();
    ASSERT_TRUE(articletest::runUntil([&] { return errorPage() != "earlier page"; }));
    EXPECT_EQ(errorPage(), "500");
    EXPECT_FALSE(log.contains("Comment count"));
}

TEST(UICommentViewControllerReply, NoResponseAtAllWritesZero)
{
    TemporaryHome home;
    UICommentViewController::handleReply(std::nullopt, "0");
    EXPECT_EQ(ns::FileManager::stringWithContentsOfFile(ns::documentsDirectory() + "/error.html"), "0");
}

} // namespace
