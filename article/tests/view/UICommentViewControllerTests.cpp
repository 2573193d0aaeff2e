// The comment composer: its Reply button, what it sends, and what it does with the answer.
#include "ArticleViewTestSupport.h"
#include "article/view/UICommentViewController.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <utility>

namespace {

// A root screen that presents the composer in a navigation controller, full screen, as the
// list row does.
class Composer : public ::testing::Test {
protected:
    // Runs before each test: it installs the site's answer for the comment address, then opens a
    // root screen with the composer for article "42" presented over it in a navigation controller,
    // without animation.
    void SetUp() override
    {
        // The handler reads the fixture's status, reply and dropNext at the moment each request
        // arrives, so a test can change them between two sends and the next request gets the new
        // answer.
        site.post("/article/json_add_comment.html", [this](const testsupport::HttpRequest& request, testsupport::HttpReply& response) {
            // std::exchange hands the handler the current flag and sets it back to false, so one
            // true drops exactly one answer and the resend after it is answered.
            response.drop = std::exchange(dropNext, false);
            response.status = status;
            response.setContent(reply, "text/html");
        });
        // Points the client at this test server's port.
        articletest::useLoopback(site.port());
        window.window->setRootViewController(root);
        // Lets the root screen appear in the window before anything is presented on it.
        articletest::settle();
        // Set before presenting; the tests expect it back as "id=42" in the request's target.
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
    // An ASSERT failure here returns from this helper only; the test then goes on without having
    // pressed Reply.
    void send(const std::string& text)
    {
        window.backend->typeText(text);
        ASSERT_TRUE(replyButton()->isEnabled());
        replyButton()->trigger();
    }

    // Declared first, so it is constructed before the site, window and screens below and destroyed
    // after them.
    TemporaryHome home;
    testsupport::HttpServer site;
    int status = 200;
    bool dropNext = false;  // the next answer: the connection closed unanswered
    // The default answer; its result "3" is what the success test expects in "Comment count is 3
    // now."
    std::string reply = R"({"result": "3"})";
    uitest::HeadlessWindow window{{400, 600}};
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<UICommentViewController> composer = std::make_shared<UICommentViewController>();
    std::shared_ptr<ui::NavigationController> navigation;
};

// Reply follows the text in both directions: off while empty, on after one character, off again
// once a backspace empties it.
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
    // A nullptr target converts into window coordinates; the caret checks below use the same
    // space.
    const double barBottom = bar->convertRectTo(bar->bounds(), nullptr).maxY();
    auto text = composer->replyTextView();
    window.backend->typeText("first line");
    EXPECT_GE(text->convertRectTo(text->caretRect(), nullptr).minY(), barBottom) << "the first line is not under the bar";
    // Adds 39 more lines, 40 in all, so the caret is pushed well down and the check below sees
    // whether the view scrolled it into view.
    for (int line = 2; line <= 40; ++line)
        window.backend->typeText("\nline " + std::to_string(line));
    cg::Rect caret = text->convertRectTo(text->caretRect(), nullptr);
    EXPECT_LE(caret.maxY(), window.window->bounds().maxY()) << "the last line scrolled into view";
    // The minimum offset is the view scrolled all the way up, which may sit above zero when
    // content insets are in play; flush applies it before measuring.
    text->setContentOffset(text->minimumContentOffset());
    window.backend->flush();
    EXPECT_EQ(text->convertPointTo({0, 0}, nullptr).y, barBottom) << "scrolled back up, the text starts at the bar's edge";
    window.backend->saveSnapshot(uitest::snapshotPath("comment-composer-lines"));
}

TEST_F(Composer, CancelClosesAndSendsNothing)
{
    window.backend->typeText("never sent");
    composer->navigationItem().leftBarButtonItem()->trigger();
    // Waiting for the dismissal alone could miss a late request, so the loop runs another 0.2
    // seconds before the site's log is checked.
    ASSERT_TRUE(articletest::runUntil([&] { return root->presentedViewController() == nullptr; }));
    articletest::settle(0.2);
    EXPECT_TRUE(site.received().empty());
}

TEST_F(Composer, TheCommentReachesTheServerAsTypedAndTheScreenClosesOnceTheSiteTookIt)
{
    ns::LogCapture log;
    // "&", "=", "%" and "?" have meanings in a form body and "✓" is not ASCII; all must come back
    // unchanged after decoding.
    const std::string text = "Tom & Jerry = friends? 100% ✓";
    // Holds the answer so the in-flight state can be checked before the reply arrives.
    site.hold();
    send(text);
    ASSERT_TRUE(articletest::runUntil([&] { return site.received().size() == 1; }));
    // While the answer is on its way the text shown is the text sent, and Reply sends it once.
    EXPECT_EQ(root->presentedViewController(), navigation);
    EXPECT_FALSE(replyButton()->isEnabled());
    EXPECT_FALSE(composer->replyTextView()->isEditable());
    // A press on the disabled button; the count of exactly one request below shows it sent
    // nothing.
    replyButton()->trigger();
    site.release();
    ASSERT_TRUE(articletest::runUntil([&] { return root->presentedViewController() == nullptr; }));

    EXPECT_EQ(log.count("Comment count is 3 now."), 1u);
    ASSERT_EQ(site.received().size(), 1u);
    EXPECT_EQ(site.received()[0].target, "/article/json_add_comment.html?id=42");
    // The body is a form: the reserved characters travel escaped and come back as typed.
    std::map<std::string, std::string> form;
    testsupport::readFormPairs(site.received()[0].body, form);
    ASSERT_EQ(form.count("text"), 1u);
    EXPECT_EQ(form.find("text")->second, text);
    EXPECT_EQ(errorPage(), "<none>");
}

TEST_F(Composer, AFailedCommentStaysWithItsTextIsToldAndIsSentAgainWithReply)
{
    // Each case is one way a send can fail, with what the alert, error.html and the log must show
    // afterwards.
    struct Case {
        const char* name;
        int status;
        std::string reply;
        bool drop;                              // reset by the site, no answer at all
        std::optional<std::string> message;     // of the "Failed" alert
        std::string errorPage;                  // after the failure
        const char* logLine;
    } const cases[] = {
        {"reset by the site", 200, "", true, std::nullopt, "0", nullptr},
        {"an HTTP error", 500, "<h1>Server Error</h1>", false, std::nullopt, "500", nullptr},
        {"a refusal in the envelope", 200, R"({"error": "Comments are closed for this article."})", false,
            "Comments are closed for this article.", "earlier page", "comment error:Comments are closed for this article."},
    };
    // Each case then resends with a good answer, so it also checks that the text is kept and goes
    // out again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A composer of its own for each case, presented as the list row does.
        auto again = std::make_shared<UICommentViewController>();
        again->setArticle_id("42");
        auto shown = ui::NavigationController::make(again);
        shown->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        // On the first pass this dismisses the composer that SetUp presented; a case that passed
        // its resend has already closed its own.
        if (root->presentedViewController()) {
            root->dismissViewControllerAnimated(false);
            ASSERT_TRUE(articletest::runUntil([&] { return root->presentedViewController() == nullptr; }));
        }
        // A press beside the alert's button first: one where the last case's press was, so soon
        // after it, would be the second click of a double-click, which a screen since ignores.
        window.backend->tap({2, 2});
        ASSERT_TRUE(root->presentViewController(shown, false));
        articletest::settle();
        // Puts a known page in place, so a failure that does not write error.html is told apart
        // from one that does: the envelope refusal keeps "earlier page", the reset writes "0" and
        // the HTTP error "500".
        ns::FileManager::writeString(ns::documentsDirectory() + "/error.html", "earlier page", true);
        // The count before this case's first send; one failed send plus one resend make it before
        // + 2.
        const std::size_t before = site.received().size();
        ns::LogCapture log;
        dropNext = c.drop;
        status = c.status;
        reply = c.reply;
        const std::string text = "Kept & sent again";
        window.backend->typeText(text);
        auto replyItem = again->navigationItem().rightBarButtonItem();
        replyItem->trigger();

        std::shared_ptr<ui::AlertController> alert;
        // The alert is presented on the composer's navigation controller, not on the root, which
        // keeps showing the composer.
        ASSERT_TRUE(articletest::runUntil([&] {
            alert = std::dynamic_pointer_cast<ui::AlertController>(shown->presentedViewController());
            return alert != nullptr;
        })) << "nothing said";
        EXPECT_EQ(alert->title(), "Failed");
        // Only the envelope refusal carries a message; a reset and an HTTP error give an alert
        // with a title alone.
        EXPECT_EQ(alert->message(), c.message);
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_EQ(alert->actions()[0]->title(), "OK");
        EXPECT_EQ(root->presentedViewController(), shown) << "the composer stays";
        EXPECT_EQ(again->replyTextView()->text(), text);
        EXPECT_EQ(errorPage(), c.errorPage);
        if (c.logLine) {
            EXPECT_EQ(log.count(c.logLine), 1u);
        }
        EXPECT_FALSE(log.contains("Comment count"));

        articletest::settle();
        // Taps a point 10 points into the OK button, converted into window coordinates, as a
        // user's press would.
        window.backend->tap(alert->buttonForAction(alert->actions()[0].get())->convertPointTo({10, 10}, nullptr));
        ASSERT_TRUE(articletest::runUntil([&] { return shown->presentedViewController() == nullptr; }));
        // After the alert closes, Reply is enabled again and the text view has the focus back.
        EXPECT_TRUE(replyItem->isEnabled());
        EXPECT_TRUE(again->replyTextView()->isFirstResponder()) << "back to writing";
        status = 200;
        // The good answer for the resend; its "4" becomes "Comment count is 4 now."
        reply = R"({"result": "4"})";
        replyItem->trigger();
        ASSERT_TRUE(articletest::runUntil([&] { return root->presentedViewController() == nullptr; })) << "not sent again";
        EXPECT_EQ(log.count("Comment count is 4 now."), 1u);
        const auto requests = site.received();
        ASSERT_EQ(requests.size(), before + 2);
        std::map<std::string, std::string> form;
        testsupport::readFormPairs(requests.back().body, form);
        // operator[] inserts an empty value when "text" is missing, so a missing field fails as a
        // mismatch.
        EXPECT_EQ(form["text"], text);
    }
}

TEST(UICommentViewControllerReply, NoResponseAtAllWritesZero)
{
    TemporaryHome home;
    // A missing response, with "0" as the code passed, writes "0" to error.html.
    UICommentViewController::handleReply(std::nullopt, "0");
    EXPECT_EQ(ns::FileManager::stringWithContentsOfFile(ns::documentsDirectory() + "/error.html"), "0");
}

} // namespace
