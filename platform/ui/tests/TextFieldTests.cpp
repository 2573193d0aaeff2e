/*
 * Drives text fields in a headless window with taps, typed text and key presses, then checks what
 * the fields, their delegate and the notification center report. Screen builds two fields that
 * share one Recorder delegate. The delegate logs each callback as a string, so a test can compare
 * the whole sequence in one check. ChangeWatch counts the text-change notifications posted while
 * it lives. The last test switches the device idiom to watch keyboard show and hide notifications,
 * and restores the idiom before it ends.
 */
#include "UiTestSupport.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

using namespace ui;
using cg::Rect;

namespace {

// Logs each delegate callback in the order it arrives. allowBegin and allowChange are the answers
// to the two should- questions, so a test can make a field refuse focus or refuse an edit.
struct Recorder : TextFieldDelegate {
    std::vector<std::string> calls;
    bool allowBegin = true;
    bool allowChange = true;
    std::shared_ptr<TextField> next; // where Return sends the focus
    bool textFieldShouldBeginEditing(TextField&) override { calls.push_back("shouldBegin"); return allowBegin; }
    void textFieldDidBeginEditing(TextField&) override { calls.push_back("didBegin"); }
    void textFieldDidEndEditing(TextField&) override { calls.push_back("didEnd"); }
    bool shouldChangeCharactersInRange(TextField&, cg::TextRange range, const std::string& s) override
    {
        // An entry reads as location,length and the inserted text: typing the emoji after "ab"
        // logs change 2,0 with the emoji, and a deletion logs an empty string.
        calls.push_back("change " + std::to_string(range.location) + "," + std::to_string(range.length) + " '" + s + "'");
        return allowChange;
    }
    // Return either hands the focus to next or, when next is empty, resigns the field, so the last
    // field of a form ends editing.
    bool textFieldShouldReturn(TextField& field) override
    {
        calls.push_back("return");
        if (next)
            next->becomeFirstResponder();
        else
            field.resignFirstResponder();
        return true;
    }
};

// Counts the text-change notifications and remembers their object.
struct ChangeWatch {
    int count = 0;
    std::shared_ptr<TextField> last;
    ChangeWatch()
    {
        // The observer is registered under this pointer, which is the key the destructor removes,
        // so the lambda's captured this is tied to the watch's lifetime.
        ns::NotificationCenter::defaultCenter().addObserver(this, TextFieldTextDidChangeNotification,
            [this](const ns::Notification& n) {
                ++count;
                // count rises for every notification, but last changes only when the object is a
                // shared_ptr to a TextField.
                if (auto field = n.objectAs<std::shared_ptr<TextField>>())
                    last = *field;
            });
    }
    ~ChangeWatch() { ns::NotificationCenter::defaultCenter().removeObserver(this); }
};

struct Screen {
    // The window is 320 by 200. email covers y 10 to 54 and password covers y 64 to 108 in window
    // coordinates, so a tap at (50, 30) lands in email.
    uitest::HeadlessWindow w{{320, 200}};
    std::shared_ptr<TextField> email = TextField::make(Rect(10, 10, 300, 44));
    std::shared_ptr<TextField> password = TextField::make(Rect(10, 64, 300, 44));
    std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
    Screen()
    {
        for (auto& f : {email, password}) {
            f->setDelegate(delegate);
            w.window->addSubview(f);
        }
        password->setSecureTextEntry(true);
    }
};

}

TEST(TextField, ATapAsksTheDelegateThenTypingEditsAndAnnounces)
{
    Screen s;
    ChangeWatch watch;
    // The first tap is refused: shouldBegin is logged but no didBegin follows, which is why the
    // expected log starts with two shouldBegin entries.
    s.delegate->allowBegin = false;
    s.w.backend->tap({50, 30});
    EXPECT_FALSE(s.email->isFirstResponder()) << "the delegate said no";
    s.delegate->allowBegin = true;
    s.w.backend->tap({50, 30});
    EXPECT_TRUE(s.email->isEditing());
    EXPECT_TRUE(s.email->isFirstResponder());
    s.w.backend->typeText("ab");
    s.w.backend->typeText("😀");
    EXPECT_EQ(s.email->text(), "ab😀");
    // "ab" is two UTF-16 units and the emoji is a surrogate pair of two more, so the caret is at 4
    // although the text shows three characters.
    EXPECT_EQ(s.email->selectedRange(), (cg::TextRange{4, 0})) << "UTF-16 units";
    // One notification per typeText call, not one per character.
    EXPECT_EQ(watch.count, 2);
    EXPECT_EQ(watch.last, s.email);
    // The delete byte removes the two-unit range before the caret, which is logged as change 2,2
    // with empty text.
    s.w.backend->pressKey("\x7f");
    EXPECT_EQ(s.email->text(), "ab") << "backspace removes the whole emoji";
    EXPECT_EQ(s.delegate->calls, (std::vector<std::string>{"shouldBegin", "shouldBegin", "didBegin", "change 0,0 'ab'",
                                      "change 2,0 '😀'", "change 2,2 ''"}));
    s.email->setText("set by code");
    // The three counted notifications are the two typings and the backspace; setText adds none.
    EXPECT_EQ(watch.count, 3) << "a change in code is not announced";
}

TEST(TextField, TheDelegateCanRefuseAChange)
{
    Screen s;
    ChangeWatch watch;
    ASSERT_TRUE(s.email->becomeFirstResponder());
    s.delegate->allowChange = false;
    s.w.backend->typeText("x");
    EXPECT_EQ(s.email->text(), "");
    // A refused edit leaves the text as it was and posts no notification.
    EXPECT_EQ(watch.count, 0);
}

TEST(TextField, CaretKeysMoveAndSelectAndTypingReplacesTheSelection)
{
    Screen s;
    ASSERT_TRUE(s.email->becomeFirstResponder());
    s.w.backend->typeText("hello");
    // From "hello" the caret is at 5. Left moves it to 4, and Shift+Left extends one unit back,
    // giving the range 3,1 over the second "l".
    s.w.backend->pressKey(KeyCode::LeftArrow);
    s.w.backend->pressKey(KeyCode::LeftArrow, KeyModifierFlags::Shift);
    EXPECT_EQ(s.email->selectedRange(), (cg::TextRange{3, 1}));
    // Typing replaces the selection: "hel" plus "L" plus "o".
    s.w.backend->typeText("L");
    EXPECT_EQ(s.email->text(), "helLo");
    s.w.backend->pressKey(KeyCode::Home);
    // Home moves the caret to 0, so the forward delete removes the "h".
    s.w.backend->pressKey(KeyCode::DeleteForward);
    EXPECT_EQ(s.email->text(), "elLo");
    // Control+A selects everything, so the next typing replaces the whole text.
    s.w.backend->pressKey("a", KeyModifierFlags::Control);
    s.w.backend->typeText("new");
    EXPECT_EQ(s.email->text(), "new");
}

TEST(TextField, ReturnAndTabMoveTheFocusAndKeysDoNotLeak)
{
    Screen s;
    s.delegate->next = s.password;
    ASSERT_TRUE(s.email->becomeFirstResponder());
    s.password->setText("secret");
    // Return goes to the delegate, which moves the focus to password; email then stops editing.
    s.w.backend->pressKey("\r");
    EXPECT_TRUE(s.password->isFirstResponder());
    EXPECT_FALSE(s.email->isEditing());
    s.delegate->next = nullptr;
    s.w.backend->pressKey("\r");
    // With next cleared, the delegate resigns the field and the window is left with no first
    // responder.
    EXPECT_EQ(s.w.window->firstResponder(), nullptr) << "return in the last field ends editing";
    ASSERT_TRUE(s.email->becomeFirstResponder());
    s.w.backend->pressKey("\t");
    EXPECT_TRUE(s.password->isFirstResponder());
    s.w.backend->pressKey("\t", KeyModifierFlags::Shift);
    EXPECT_TRUE(s.email->isFirstResponder());
    // No change entry follows the focus moves, so neither the Tab nor the Return was inserted as
    // text.
    EXPECT_EQ(s.delegate->calls.back(), "didBegin");
}

TEST(TextField, ClearButtonAndSideViewsFollowTheirModes)
{
    Screen s;
    auto left = View::make(Rect(0, 0, 15, 44));
    auto right = View::make(Rect(0, 0, 15, 44));
    s.email->setLeftView(left);
    s.email->setLeftViewMode(TextFieldViewMode::Always);
    s.email->setRightView(right);
    s.email->setRightViewMode(TextFieldViewMode::Always);
    s.email->setText("someone@example.com");
    s.email->layoutIfNeeded();
    // Both side views are 15 wide and shown Always, so the text rect of the 300-wide bounds runs
    // from 15 to 285, a width of 270.
    EXPECT_EQ(s.email->textRectForBounds(s.email->bounds()), Rect(15, 0, 270, 44)) << "15 points in from each edge";
    EXPECT_EQ(left->frame(), Rect(0, 0, 15, 44));
    EXPECT_EQ(right->frame(), Rect(285, 0, 15, 44));

    s.email->setClearButtonMode(TextFieldViewMode::WhileEditing);
    EXPECT_FALSE(s.email->isClearButtonShown());
    ASSERT_TRUE(s.email->becomeFirstResponder());
    EXPECT_TRUE(s.email->isClearButtonShown());
    // With the right view gone, the clear button takes the right edge; a maxX of 295 leaves it 5
    // points in from the 300-wide bounds.
    s.email->setRightView(nullptr);
    Rect clear = s.email->clearButtonRectForBounds(s.email->bounds());
    EXPECT_EQ(clear.maxX(), 295);
    ChangeWatch watch;
    // The field's frame starts at (10, 10), so adding 10 turns the clear rect from field bounds
    // into window coordinates.
    s.w.backend->tap({10 + clear.midX(), 10 + clear.midY()});
    EXPECT_EQ(s.email->text(), "");
    // Clearing by tap is announced, unlike setText.
    EXPECT_EQ(watch.count, 1);
    EXPECT_FALSE(s.email->isClearButtonShown()) << "nothing left to clear";
}

TEST(TextField, TappingPlacesTheCaretNearTheTap)
{
    Screen s;
    s.email->setText("abcdefghij");
    // x 11 is one point into the field, so the caret goes to 0; x 309 is past the last letter, so
    // the caret goes to 10.
    s.w.backend->tap({10 + 1, 30});
    EXPECT_EQ(s.email->selectedRange(), (cg::TextRange{0, 0}));
    s.w.backend->tap({10 + 299, 30});
    EXPECT_EQ(s.email->selectedRange(), (cg::TextRange{10, 0}));
    double middle = s.email->caretRect().origin.x; // caret at the end
    s.w.backend->tap({10 + middle / 2, 30});
    size_t at = s.email->selectedRange().location;
    // A tap at half the end caret's x should land near index 5. One character either way is
    // allowed, because glyph widths can differ.
    EXPECT_GE(at, 4u);
    EXPECT_LE(at, 6u);
}

TEST(Keyboard, NotificationsOnlyOffTheMacAndNotBetweenFields)
{
    int shows = 0, hides = 0;
    double endY = -1;
    auto& center = ns::NotificationCenter::defaultCenter();
    // token's address serves only as the observer key for both observers and for the removal at
    // the end.
    int token = 0;
    center.addObserver(&token, KeyboardWillShowNotification, [&](const ns::Notification& n) {
        ++shows;
        if (auto frame = n.userInfoValue<cg::Rect>(KeyboardFrameEndUserInfoKey))
            endY = frame->origin.y;
    });
    center.addObserver(&token, KeyboardWillHideNotification, [&](const ns::Notification&) { ++hides; });
    // Runs the main run loop for 10 ms so that queued notifications get delivered before counting.
    auto turn = [] { ns::RunLoop::main().runFor(0.01); };

    Screen s;
    // The test expects to start under the Mac idiom, where the keyboard posts nothing.
    ASSERT_EQ(ns::Device::currentDevice().userInterfaceIdiom(), ns::UserInterfaceIdiom::Mac);
    s.email->becomeFirstResponder();
    s.email->resignFirstResponder();
    turn();
    EXPECT_EQ(shows + hides, 0) << "never on the Mac idiom";

    ns::Device::currentDevice().setUserInterfaceIdiomForTesting(ns::UserInterfaceIdiom::Pad);
    s.email->becomeFirstResponder();
    // The show is counted here before any run-loop turn.
    EXPECT_EQ(shows, 1);
    // The end frame in userInfo equals the shared keyboard's frame, and its top lies above 800.
    EXPECT_EQ(endY, Keyboard::shared().frame().origin.y);
    EXPECT_LT(endY, 800);
    s.password->becomeFirstResponder();
    turn();
    EXPECT_EQ(shows, 2);
    // Moving the focus between fields posts another show but no hide.
    EXPECT_EQ(hides, 0) << "the focus only moved";
    s.password->resignFirstResponder();
    turn();
    EXPECT_EQ(hides, 1);
    // The idiom and the observers are restored, so later tests see the defaults.
    ns::Device::currentDevice().resetUserInterfaceIdiom();
    center.removeObserver(&token);
}
