// The comment composer in the real window: a comment typed with real X keys whose first send
// meets a server that resets the connection stays with its text and a "Failed" alert; after
// OK, Reply sends it again to the site, where it joins the article.
#include "DesktopHarness.h"
#include "E2EResettingServer.h"

#include "article/NSArticleRecord.h"
#include "article/list/UIArticleListTableViewCell.h"
#include "article/list/UIArticleListTableViewController.h"
#include "article/view/UICommentViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "server/client/PelkServer.h"

#include <ctime>
#include <optional>

namespace {

class DesktopComment : public DesktopTest {
protected:
    // The keysyms that type `text` (letters, digits and spaces).
    static std::string keysyms(const std::string& text)
    {
        std::string keys;
        for (char c : text)
            keys += (c == ' ' ? std::string("space") : std::string(1, c)) + " ";
        return keys;
    }

    // Reply on the composer's bar.
    void clickReply(UICommentViewController& composer)
    {
        auto bar = composer.navigationController()->navigationBar();
        // An empty frame means the bar has no right item to press; the assertion ends the helper
        // there, and the caller must not go on as if Reply had been pressed.
        auto frame = bar->rightItemFrame();
        ASSERT_FALSE(frame.isEmpty());
        click(pointOf(*bar, {frame.midX(), frame.midY()}));
    }
};

TEST_F(DesktopComment, AFailedCommentStaysWithItsTextAndReplySendsItAgainToTheSite)
{
    e2eSignUp(e2eUniqueEmail("desk-comment"), "desktop-pass-2");
    // The account exists on the site before launch, so the program starts signed in with it and
    // the comment can be sent.
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());

    auto list = openList(0);
    ASSERT_TRUE(list);
    std::shared_ptr<UIArticleListTableViewCell> row;
    // A row whose article has no id string yet is not taken: the id is needed below to fetch the
    // article from the site and check its comments.
    ASSERT_TRUE(waitFor([&] {
        row = std::dynamic_pointer_cast<UIArticleListTableViewCell>(list->tableView()->cellForRowAtIndexPath({0, 0}));
        return row && NSArticleRecord::idString(row->articleDictionary()) && !window().needsDisplay();
    })) << "the list never showed its first row";
    const std::string articleID = *NSArticleRecord::idString(row->articleDictionary());

    click(pointOf(*row->commentButton()));
    std::shared_ptr<UICommentViewController> composer;
    // The composer only counts as open once its text view has the keyboard focus, because the keys
    // typed next go to whatever holds focus.
    ASSERT_TRUE(waitFor([&] {
        composer = std::dynamic_pointer_cast<UICommentViewController>(visibleController());
        return composer && composer->replyTextView()->isFirstResponder() && !window().needsDisplay();
    })) << "no composer";
    // The number from the clock makes the text differ from run to run, so the check on the site's
    // last comment cannot pass on a comment left by an earlier run.
    const std::string text = "Kept after a reset " + std::to_string(std::time(nullptr) % 100000);
    // All keysyms go in one call; the text must hold only letters, digits and spaces, since any
    // other character is passed to the key helper unchanged.
    key(keysyms(text));
    ASSERT_TRUE(waitFor([&] { return composer->replyTextView()->text() == text; }))
        << "typed: " << composer->replyTextView()->text();

    {
        // The resetting server lives in an optional so that reset() can end it as soon as the
        // alert shows, while the checks on the alert still run inside this block.
        std::optional<E2EResettingServer> resetting(std::in_place);
        clickReply(*composer);
        std::shared_ptr<ui::AlertController> alert;
        ASSERT_TRUE(waitFor([&] {
            alert = std::dynamic_pointer_cast<ui::AlertController>(composer->navigationController()->presentedViewController());
            // Waiting for the button of the alert's first action, not just for the alert, makes
            // sure there is something to click when OK is pressed below.
            return alert && alert->buttonForAction(alert->actions().front().get()) && !window().needsDisplay();
        })) << "the failure was not told";
        resetting.reset();
        screenshot("comment-failed");
        EXPECT_EQ(alert->title(), "Failed");
        EXPECT_EQ(visibleController(), alert);
        EXPECT_EQ(composer->replyTextView()->text(), text) << "the comment is kept";
        click(pointOf(*alert->buttonForAction(alert->actions().front().get())));
        ASSERT_TRUE(waitFor([&] { return !composer->navigationController()->presentedViewController() && !window().needsDisplay(); }))
            << "OK did not close the alert";
    }
    // After the failure Reply must be enabled again, or the second click would do nothing.
    ASSERT_TRUE(composer->navigationItem().rightBarButtonItem()->isEnabled());
    clickReply(*composer);
    // The composer leaving the screen is the sign that the second send went through.
    ASSERT_TRUE(waitFor([&] { return !std::dynamic_pointer_cast<UICommentViewController>(visibleController()); }))
        << "the composer stayed";

    auto article = NSArticleRecord::fullArticleFromText(e2eGet(NSArticleRecord::articlePath(articleID)).result);
    ASSERT_TRUE(article);
    auto comments = NSArticleRecord::arrayForKey(*article, "comments");
    ASSERT_FALSE(comments.empty());
    // The newest comment is expected last in the article's "comments" array.
    EXPECT_EQ(NSArticleRecord::stringForKey(comments.back(), "text"), text) << "the site has the comment once sent again";
}

}
