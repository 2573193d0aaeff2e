// The clipboard in text fields and text views: cut, copy, paste and select all, by key and as
// edit actions (what the Edit menu sends), each one edit through the delegate and announced as
// typing is; a secure field keeps its text off the pasteboard; a press that moves selects.
#include "UiTestSupport.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TextView.h"

#include <gtest/gtest.h>

using namespace ui;
using cg::Rect;

namespace {

// Serves as delegate for both the fields and the text view, so every proposed edit lands in one
// list as "location,length 'text'". For example, replacing the selected "world" in "hello world"
// with "there" records "6,5 'there'".
struct Changes : TextFieldDelegate, TextViewDelegate {
    std::vector<std::string> calls;
    bool allow = true;
    bool shouldChangeCharactersInRange(TextField&, cg::TextRange range, const std::string& s) override { return record(range, s); }
    bool shouldChangeTextInRange(TextView&, cg::TextRange range, const std::string& s) override { return record(range, s); }
    bool record(cg::TextRange range, const std::string& s)
    {
        // Text over 20 bytes is logged as its byte count, so a 50000-byte paste reads "50000
        // bytes" and the expected lists stay short.
        calls.push_back(std::to_string(range.location) + "," + std::to_string(range.length) + " '"
            + (s.size() > 20 ? std::to_string(s.size()) + " bytes" : s) + "'");
        // The field or view applies the change only when this returns true; clearing allow tests
        // that a refused edit changes nothing.
        return allow;
    }
};

// Text-change notifications of fields and views.
struct Announced {
    int count = 0;
    // Counts the field and the view notifications alike, so one counter covers whichever control a
    // case edits.
    Announced()
    {
        for (auto* name : {TextFieldTextDidChangeNotification, TextViewTextDidChangeNotification})
            ns::NotificationCenter::defaultCenter().addObserver(this, name, [this](const ns::Notification&) { ++count; });
    }
    // Unregisters this, so the counting lambda, which captures this, is not reached once the
    // counter is gone.
    ~Announced() { ns::NotificationCenter::defaultCenter().removeObserver(this); }
};

// Builds one window holding a plain field, a secure field and a text view, all sharing one Changes
// delegate.
struct Fields {
    uitest::HeadlessWindow w{{320, 260}};
    std::shared_ptr<TextField> plain = TextField::make(Rect(10, 10, 300, 44));
    std::shared_ptr<TextField> secure = TextField::make(Rect(10, 64, 300, 44));
    std::shared_ptr<TextView> area = TextView::make(Rect(10, 118, 300, 130));
    std::shared_ptr<Changes> delegate = std::make_shared<Changes>();
    Fields()
    {
        secure->setSecureTextEntry(true);
        for (auto& f : {plain, secure}) {
            f->setDelegate(delegate);
            w.window->addSubview(f);
        }
        // The aliasing constructor shares ownership with delegate while pointing at its
        // TextViewDelegate part, so the view and the fields write into the same calls list.
        area->setDelegate(std::shared_ptr<TextViewDelegate>(delegate, delegate.get()));
        w.window->addSubview(area);
        // The default board text; the table test overwrites it per case, while
        // WhatCannotActDoesNothing expects it to survive a refused copy.
        Pasteboard::generalPasteboard().setString("on the board");
    }
    // Focuses `responder` holding `text` with [from, to) selected.
    template <class T>
    void editing(T& view, const std::string& text, size_t from, size_t to)
    {
        view.setText(text);
        ASSERT_TRUE(view.becomeFirstResponder());
        // The half-open pair becomes location and length, so (6, 11) selects {6, 5}, which is
        // "world" in "hello world".
        view.setSelectedRange({from, to - from});
        // Drops anything recorded while preparing, so calls holds only the edit under test.
        delegate->calls.clear();
    }
};

}

TEST(ClipboardEditing, CutCopyPasteAndSelectAllInAFieldAndATextView)
{
    struct Case {
        const char* name;
        bool area;      // the text view, else the one-line field
        bool byKey;     // Control and its key, else the edit action
        EditAction action;
        const char* pasted; // on the pasteboard beforehand
        const char* text;   // afterwards
        const char* board;  // the pasteboard afterwards
        std::vector<std::string> calls;
        int announced;
    };
    // Every case starts from "hello world" with "world" selected. Copy changes no text and asks
    // the delegate nothing. Cut asks once to replace 6,5 with nothing. A field turns a pasted
    // "a\nb" into "a b" while the board keeps the line break.
    for (auto& c : std::vector<Case>{
             {"copy by key", false, true, EditAction::Copy, "", "hello world", "world", {}, 0},
             {"cut by action", false, false, EditAction::Cut, "", "hello ", "world", {"6,5 ''"}, 1},
             {"paste replaces the selection", false, true, EditAction::Paste, "there", "hello there", "there", {"6,5 'there'"}, 1},
             {"a field pastes line breaks as spaces", false, false, EditAction::Paste, "a\nb", "hello a b", "a\nb", {"6,5 'a b'"}, 1},
             {"select all then cut", false, true, EditAction::SelectAll, "", "hello world", "", {}, 0},
             {"copy in a text view", true, false, EditAction::Copy, "", "hello world", "world", {}, 0},
             {"a text view keeps line breaks", true, true, EditAction::Paste, "a\nb", "hello a\nb", "a\nb", {"6,5 'a\nb'"}, 1},
         }) {
        SCOPED_TRACE(c.name);
        // A fresh Fields per case resets focus, delegate calls and the pasteboard. The board is
        // set after construction because the constructor writes "on the board".
        Fields s;
        Pasteboard::generalPasteboard().setString(c.pasted);
        // Created before editing() sets the text, so the expected count of 0 for copies also shows
        // that setting text from code is not announced.
        Announced announced;
        Responder* responder = nullptr;
        if (c.area) {
            s.editing(*s.area, "hello world", 6, 11);
            responder = s.area.get();
        } else {
            s.editing(*s.plain, "hello world", 6, 11);
            responder = s.plain.get();
        }
        // The action must be offered in the current state, or pressing it would prove nothing.
        ASSERT_TRUE(responder->canPerformEditAction(c.action));
        if (c.byKey) {
            // Copy maps to c, Cut to x, Paste to v, and anything else (here only SelectAll) to a.
            const char* letter = c.action == EditAction::Copy ? "c" : c.action == EditAction::Cut ? "x" : c.action == EditAction::Paste ? "v" : "a";
            s.w.backend->pressKey(letter, KeyModifierFlags::Control);
        } else {
            responder->performEditAction(c.action);
        }
        const std::string& text = c.area ? s.area->text() : s.plain->text();
        // After select all, the whole 11 characters are selected. A Command-x then cuts
        // everything, which also shows Command works as well as Control.
        if (c.action == EditAction::SelectAll) {
            EXPECT_EQ(c.area ? s.area->selectedRange() : s.plain->selectedRange(), (cg::TextRange{0, 11}));
            s.w.backend->pressKey("x", KeyModifierFlags::Command);
            EXPECT_EQ(text, "");
            EXPECT_EQ(Pasteboard::generalPasteboard().string(), "hello world");
            // Skips the column checks, which do not apply to the select-all case.
            continue;
        }
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(Pasteboard::generalPasteboard().string(), c.board);
        EXPECT_EQ(s.delegate->calls, c.calls) << "one edit through the delegate, as typed";
        EXPECT_EQ(announced.count, c.announced);
    }
}

TEST(ClipboardEditing, WhatCannotActDoesNothing)
{
    Fields s;
    Announced announced;
    // A password never reaches the pasteboard, by key or by action; pasting into one is typing.
    s.editing(*s.secure, "secret-pass", 0, 11);
    EXPECT_FALSE(s.secure->canPerformEditAction(EditAction::Copy));
    EXPECT_FALSE(s.secure->canPerformEditAction(EditAction::Cut));
    s.w.backend->pressKey("c", KeyModifierFlags::Control);
    s.w.backend->pressKey("x", KeyModifierFlags::Control);
    s.secure->performEditAction(EditAction::Copy);
    // The board still holds the constructor's text, so neither the keys nor the action copied the
    // password.
    EXPECT_EQ(Pasteboard::generalPasteboard().string(), "on the board");
    EXPECT_EQ(s.secure->text(), "secret-pass");
    EXPECT_TRUE(s.secure->canPerformEditAction(EditAction::Paste));
    s.w.backend->pressKey("v", KeyModifierFlags::Control);
    // The paste replaces the whole selection with the board text. It is the first and only
    // announcement so far.
    EXPECT_EQ(s.secure->text(), "on the board");
    EXPECT_EQ(announced.count, 1);

    // Nothing selected: nothing to copy or cut. Not editing: nothing at all.
    s.editing(*s.plain, "hello", 5, 5);
    EXPECT_FALSE(s.plain->canPerformEditAction(EditAction::Copy));
    s.plain->resignFirstResponder();
    for (auto action : {EditAction::Cut, EditAction::Copy, EditAction::Paste, EditAction::SelectAll})
        EXPECT_FALSE(s.plain->canPerformEditAction(action));
    s.plain->performEditAction(EditAction::Paste);
    EXPECT_EQ(s.plain->text(), "hello");

    // A refused paste changes nothing and announces nothing.
    s.editing(*s.plain, "hello", 0, 5);
    s.delegate->allow = false;
    s.w.backend->pressKey("v", KeyModifierFlags::Control);
    EXPECT_EQ(s.plain->text(), "hello");
    EXPECT_EQ(s.delegate->calls, (std::vector<std::string>{"0,5 'on the board'"}));
    EXPECT_EQ(announced.count, 1);
}

TEST(ClipboardEditing, ALongPasteArrivesWholeAsOneEdit)
{
    Fields s;
    Announced announced;
    // 49988 'a' characters plus the 12-byte "@example.com" make exactly 50000 bytes.
    const std::string pasted = std::string(50000 - 12, 'a') + "@example.com";
    Pasteboard::generalPasteboard().setString(pasted);
    s.editing(*s.plain, "", 0, 0);
    s.w.backend->pressKey("v", KeyModifierFlags::Control);
    EXPECT_EQ(s.plain->text(), pasted);
    // A length of 0 at 50000 puts the caret just after the last pasted byte.
    EXPECT_EQ(s.plain->selectedRange(), (cg::TextRange{50000, 0})) << "the caret after the pasted text";
    // A single delegate call at 0,0 shows the paste was not split into pieces.
    EXPECT_EQ(s.delegate->calls, (std::vector<std::string>{"0,0 '50000 bytes'"}));
    EXPECT_EQ(announced.count, 1);
}

TEST(ClipboardEditing, APressThatMovesSelects)
{
    Fields s;
    // A field not being edited is left alone (a drag there may be an outer table's scroll);
    // once it edits, a drag selects from the press onwards.
    s.plain->setText("abcdefghijklmnop");
    // The field starts at x 10, so points are shifted by 10 into window coordinates. y 32 is the
    // field's vertical middle (10 + 44 / 2).
    double end = s.plain->caretRect().maxX();
    s.w.backend->drag({10 + 1, 32}, {10 + end / 2, 32});
    // While the field is not editing, the first drag selects nothing.
    EXPECT_EQ(s.plain->selectedRange().length, 0u);
    ASSERT_TRUE(s.plain->isEditing()) << "the release still focuses it";
    // The same drag, now while editing, selects from index 0. Half of the 16 characters is about
    // 8, so 6 to 10 allows for glyph widths.
    s.w.backend->drag({10 + 1, 32}, {10 + end / 2, 32});
    auto range = s.plain->selectedRange();
    EXPECT_EQ(range.location, 0u);
    EXPECT_GE(range.length, 6u);
    EXPECT_LE(range.length, 10u);
    // Dragging from the middle back to the start still anchors the selection at 0.
    s.w.backend->drag({10 + end / 2, 32}, {10 + 1, 32});
    EXPECT_EQ(s.plain->selectedRange().location, 0u) << "backwards too";
    EXPECT_GE(s.plain->selectedRange().length, 6u);

    // A text view being edited selects rather than scrolls under a drag.
    s.area->setText(std::string(40, 'x') + "\n" + std::string(40, 'y') + "\n" + std::string(40, 'z'));
    ASSERT_TRUE(s.area->becomeFirstResponder());
    const double offset = s.area->contentOffset().y;
    // The view sits at (10, 118), so both points lie inside it. An unchanged content offset shows
    // the drag did not scroll, and more than 20 selected characters show it selected instead.
    s.w.backend->drag({10 + 20, 118 + 14}, {10 + 200, 118 + 50});
    EXPECT_EQ(s.area->contentOffset().y, offset);
    EXPECT_GT(s.area->selectedRange().length, 20u);
    s.area->resignFirstResponder();
    EXPECT_TRUE(s.area->panGestureRecognizer()->isEnabled()) << "scrolling by drag again once editing ends";
}
