// The editing every text field and text view gives: the caret and selection keys (by character,
// by word, to the line's and the text's ends), undo and redo of the user's edits in the steps a
// desktop user expects, and what a double- and a triple-click select.
#include "UiTestSupport.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <gtest/gtest.h>

using namespace ui;
using cg::Rect;
using cg::TextRange;

namespace {

// Short names for the modifier sets the cases pass to pressKey.
constexpr auto ShiftHeld = KeyModifierFlags::Shift;
constexpr auto ControlHeld = KeyModifierFlags::Control;
constexpr auto NoKey = KeyModifierFlags::None;

// One delegate for both the field and the view that counts each change request and refuses the one
// whose replacement text equals `refused`.
struct Refuser : TextFieldDelegate, TextViewDelegate {
    std::string refused; // a replacement text to refuse
    int asked = 0;
    bool shouldChangeCharactersInRange(TextField&, TextRange, const std::string& s) override { return allow(s); }
    bool shouldChangeTextInRange(TextView&, TextRange, const std::string& s) override { return allow(s); }
    bool allow(const std::string& s)
    {
        ++asked;
        // With `refused` empty every edit is allowed; otherwise only a replacement equal to it is
        // refused.
        return refused.empty() || s != refused;
    }
};

// A 360 by 260 window holding a text field above a text view, both with the same refusing
// delegate.
struct Editing {
    uitest::HeadlessWindow w{{360, 260}};
    std::shared_ptr<TextField> field = TextField::make(Rect(10, 10, 340, 40));
    std::shared_ptr<TextView> area = TextView::make(Rect(10, 60, 200, 190));
    std::shared_ptr<Refuser> delegate = std::make_shared<Refuser>();
    Editing()
    {
        field->setDelegate(delegate);
        // The view's delegate pointer shares ownership with `delegate`, so both controls use one
        // Refuser and its counters.
        area->setDelegate(std::shared_ptr<TextViewDelegate>(delegate, delegate.get()));
        area->setFont(cg::Font::systemFontOfSize(14));
        w.window->addSubview(field);
        w.window->addSubview(area);
    }
    // The field or the view, focused, holding `text` with `selection`.
    EditableText& edit(bool inArea, const std::string& text, TextRange selection)
    {
        // Text first, then focus, then the selection, so the chosen selection is the one in place
        // when keys arrive.
        if (inArea) {
            area->setText(text);
            EXPECT_TRUE(area->becomeFirstResponder());
            area->setSelectedRange(selection);
            return *area;
        }
        field->setText(text);
        EXPECT_TRUE(field->becomeFirstResponder());
        field->setSelectedRange(selection);
        return *field;
    }
    // Sends each letter as its own typing event, so undo grouping and refusals work per keystroke.
    void type(const std::string& letters)
    {
        for (char c : letters)
            w.backend->typeText(std::string(1, c));
    }
};

}

TEST(TextEditing, KeysMoveSelectAndDeleteAsOnTheDesktop)
{
    struct Case {
        const char* name;
        bool area;      // the text view, else the field
        KeyCode key;
        KeyModifierFlags modifiers;
        const char* text;
        // Ranges are {location, length} in text units: {6, 5} is "brave" in "hello brave world".
        TextRange before;
        const char* after; // the text afterwards
        TextRange selection;
    };
    // "hello brave world" has words at 0 to 5, 6 to 11 and 12 to 17; in `lines` the break is at
    // 10, so the second line runs from 11 to 22.
    const char* words = "hello brave world";
    const char* lines = "first line\nsecond line";
    for (auto& c : std::vector<Case>{
             {"control-right goes to the word's end", false, KeyCode::RightArrow, ControlHeld, words, {0, 0}, words, {5, 0}},
             {"and on to the next word's end", false, KeyCode::RightArrow, ControlHeld, words, {5, 0}, words, {11, 0}},
             {"from inside a word to its end", false, KeyCode::RightArrow, ControlHeld, words, {7, 0}, words, {11, 0}},
             {"control-left to the word's start", false, KeyCode::LeftArrow, ControlHeld, words, {11, 0}, words, {6, 0}},
             {"and to the one before", false, KeyCode::LeftArrow, ControlHeld, words, {6, 0}, words, {0, 0}},
             {"option moves by word too", false, KeyCode::RightArrow, KeyModifierFlags::Alternate, words, {0, 0}, words, {5, 0}},
             {"a word with an apostrophe is one", false, KeyCode::RightArrow, ControlHeld, "don't stop", {0, 0}, "don't stop", {5, 0}},
             {"control-shift-right extends by a word", false, KeyCode::RightArrow, ControlHeld | ShiftHeld, words, {0, 5}, words, {0, 11}},
             {"control-shift-left from the caret", false, KeyCode::LeftArrow, ControlHeld | ShiftHeld, words, {17, 0}, words, {12, 5}},
             {"shift-left extends", false, KeyCode::LeftArrow, ShiftHeld, words, {5, 0}, words, {4, 1}},
             {"shift-right extends", false, KeyCode::RightArrow, ShiftHeld, words, {5, 0}, words, {5, 1}},
             {"left collapses a selection to its start", false, KeyCode::LeftArrow, NoKey, words, {6, 5}, words, {6, 0}},
             {"an emoji is one step", false, KeyCode::RightArrow, ShiftHeld, "a \xF0\x9F\x8E\x89 b", {2, 0}, "a \xF0\x9F\x8E\x89 b", {2, 2}},
             {"home in a field: its start", false, KeyCode::Home, NoKey, words, {7, 0}, words, {0, 0}},
             {"end in a field: its end", false, KeyCode::End, NoKey, words, {7, 0}, words, {17, 0}},
             {"shift-home selects to the start", false, KeyCode::Home, ShiftHeld, words, {7, 0}, words, {0, 7}},
             {"backspace takes the selection", false, KeyCode::DeleteOrBackspace, NoKey, words, {5, 6}, "hello world", {5, 0}},
             {"backspace takes a whole emoji", false, KeyCode::DeleteOrBackspace, NoKey, "a\xF0\x9F\x8E\x89", {3, 0}, "a", {1, 0}},
             {"delete takes the next character", false, KeyCode::DeleteForward, NoKey, words, {0, 0}, "ello brave world", {0, 0}},
             {"home in a view: the line's start", true, KeyCode::Home, NoKey, lines, {15, 0}, lines, {11, 0}},
             {"end in a view: the line's end", true, KeyCode::End, NoKey, lines, {15, 0}, lines, {22, 0}},
             {"shift-end selects to it", true, KeyCode::End, ShiftHeld, lines, {3, 0}, lines, {3, 7}},
             {"control-home: the text's start", true, KeyCode::Home, ControlHeld, lines, {15, 0}, lines, {0, 0}},
             {"control-end: the text's end", true, KeyCode::End, ControlHeld, lines, {3, 0}, lines, {22, 0}},
             {"a word move crosses a line break", true, KeyCode::RightArrow, ControlHeld, "ab\ncd", {2, 0}, "ab\ncd", {5, 0}},
             {"and back", true, KeyCode::LeftArrow, ControlHeld, "ab\ncd", {3, 0}, "ab\ncd", {0, 0}},
             {"home on an empty line stays", true, KeyCode::Home, NoKey, "ab\n\ncd", {3, 0}, "ab\n\ncd", {3, 0}},
         }) {
        SCOPED_TRACE(c.name);
        Editing s;
        auto& edited = s.edit(c.area, c.text, c.before);
        // Each case starts from a fresh window, so no selection or history carries over from the
        // case before.
        s.w.backend->pressKey(c.key, c.modifiers);
        EXPECT_EQ(edited.text(), c.after);
        EXPECT_EQ(edited.selectedRange(), c.selection);
    }
}

// A 200-point view wraps the long paragraph, so the line shown around index 30 is neither its
// first nor its last.
TEST(TextEditing, HomeAndEndInAViewKeepToTheShownLineOfAWrappedParagraph)
{
    Editing s;
    // One paragraph wrapped over several lines of the 200-point view.
    std::string text = "one two three four five six seven eight nine ten eleven twelve thirteen";
    s.edit(true, text, {30, 0});
    // The caret's y names the shown line; Home and End have to keep it.
    const double line = s.area->caretRect().origin.y;
    s.w.backend->pressKey(KeyCode::Home);
    size_t start = s.area->selectedRange().location;
    EXPECT_GT(start, 0u) << "not the paragraph's start";
    // Home goes to the start of the shown line, which is after index 0 since the paragraph began
    // on an earlier line.
    EXPECT_EQ(s.area->caretRect().origin.y, line) << "still on the line";
    s.w.backend->pressKey(KeyCode::End);
    size_t end = s.area->selectedRange().location;
    EXPECT_LT(end, text.size()) << "not the paragraph's end";
    EXPECT_GT(end, 30u);
    EXPECT_EQ(s.area->caretRect().origin.y, line);
}

// Each case edits "hello" with the caret at its end, then presses Control-Z once per listed text,
// then redoes the same number of times and expects the edited text and selection back.
TEST(TextEditing, UndoAndRedoTakeBackTheUsersEditsInDesktopSteps)
{
    struct Case {
        const char* name;
        bool area;
        std::function<void(Editing&)> edits; // from "hello" with the caret at its end
        std::vector<std::string> undone;     // the text after each Control-Z
    };
    // In the caret-move case "helloaxb" undoes to "helloab" and then "hello": the arrow ends one
    // typing run and starts another.
    for (auto& c : std::vector<Case>{
             {"a typing run is one step", false, [](Editing& s) { s.type("abc"); }, {"hello"}},
             {"a caret move starts another", false,
                 [](Editing& s) {
                     s.type("ab");
                     s.w.backend->pressKey(KeyCode::LeftArrow);
                     s.type("x");
                 },
                 {"helloab", "hello"}},
             {"a paste is a step of its own", false,
                 [](Editing& s) {
                     s.type("ab");
                     Pasteboard::generalPasteboard().setString("PASTED");
                     s.w.backend->pressKey("v", ControlHeld);
                     s.type("cd");
                 },
                 {"helloabPASTED", "helloab", "hello"}},
             {"backspaces in a row are one step", false,
                 [](Editing& s) {
                     for (int i = 0; i < 3; ++i)
                         s.w.backend->pressKey(KeyCode::DeleteOrBackspace);
                 },
                 {"hello"}},
             {"typing over a selection takes it back whole", false,
                 [](Editing& s) {
                     s.w.backend->pressKey("a", ControlHeld);
                     s.type("bye");
                 },
                 {"hello"}},
             {"a cut is a step", false,
                 [](Editing& s) {
                     s.w.backend->pressKey(KeyCode::LeftArrow, ControlHeld | ShiftHeld);
                     s.w.backend->pressKey("x", ControlHeld);
                 },
                 {"hello"}},
             {"a view's lines are typing", true,
                 [](Editing& s) {
                     s.type("a");
                     s.w.backend->pressKey("\r");
                     s.type("b");
                 },
                 {"hello"}},
             {"a refused edit is not kept", false,
                 [](Editing& s) {
                     s.delegate->refused = "z";
                     s.type("azb");
                     s.delegate->refused.clear();
                 },
                 {"hello"}},
         }) {
        SCOPED_TRACE(c.name);
        Editing s;
        auto& edited = s.edit(c.area, "hello", {5, 0});
        c.edits(s);
        // Kept so redo can be checked against the state before any undo.
        const std::string edited_text = edited.text();
        const TextRange edited_selection = edited.selectedRange();
        for (auto& expected : c.undone) {
            s.w.backend->pressKey("z", ControlHeld);
            EXPECT_EQ(edited.text(), expected);
        }
        // After all listed undos nothing is left, so the list names every step the edits made.
        EXPECT_FALSE(dynamic_cast<Responder&>(edited).canPerformEditAction(EditAction::Undo)) << "nothing older to undo";
        // Control-Shift-Z is redo, pressed once per undo done.
        for (size_t i = 0; i < c.undone.size(); ++i)
            s.w.backend->pressKey("z", ControlHeld | ShiftHeld);
        EXPECT_EQ(edited.text(), edited_text) << "redo makes it all again";
        EXPECT_EQ(edited.selectedRange(), edited_selection);
    }
}

TEST(TextEditing, TheHistoryKeepsTheLatestHundredStepsAndForgetsOlderOnes)
{
    // 150 steps, each a letter typed after the caret went one back: the text reads backwards.
    Editing s;
    auto& edited = s.edit(false, "", {0, 0});
    std::string all;
    // Each letter is typed and then the caret steps left, so every letter is its own step and goes
    // in front of the ones before: the text reads newest first.
    for (int i = 0; i < 150; ++i) {
        const std::string letter(1, char('a' + i % 26));
        s.type(letter);
        s.w.backend->pressKey(KeyCode::LeftArrow);
        // The newest letter leads `all`, so its last 50 characters are the 50 oldest letters.
        all = letter + all;
    }
    ASSERT_EQ(edited.text(), all);
    int undone = 0;
    // The cap of 200 ends the loop even if undo never runs out.
    while (dynamic_cast<Responder&>(edited).canPerformEditAction(EditAction::Undo) && undone < 200) {
        s.w.backend->pressKey("z", ControlHeld);
        ++undone;
    }
    EXPECT_EQ(undone, 100);
    // Exactly 100 undos happen, removing the 100 newest letters and leaving all.substr(100).
    EXPECT_EQ(edited.text(), all.substr(100)) << "the 50 oldest steps stay made";
}

TEST(TextEditing, AnUndoIsAnEditTheDelegateSeesAndMayRefuse)
{
    Editing s;
    int announced = 0;
    ns::NotificationCenter::defaultCenter().addObserver(&announced, TextFieldTextDidChangeNotification,
        [&](const ns::Notification&) { ++announced; });
    s.edit(false, "hello", {0, 5});
    s.type("bye");
    // Reset after typing, so only the notification from the undo is counted.
    announced = 0;
    // The undo's replacement text is "hello", which the delegate now refuses.
    s.delegate->refused = "hello";
    s.w.backend->pressKey("z", ControlHeld);
    // A refused undo changes nothing and stays on the history, so a later undo can still apply it.
    EXPECT_EQ(s.field->text(), "bye") << "refused";
    EXPECT_TRUE(s.field->canPerformEditAction(EditAction::Undo)) << "still there to undo";
    s.delegate->refused.clear();
    s.field->performEditAction(EditAction::Undo);
    EXPECT_EQ(s.field->text(), "hello");
    // The undo restores "hello" selected whole, as it was before "bye" replaced it.
    EXPECT_EQ(s.field->selectedRange(), (TextRange{0, 5})) << "the selection it replaced";
    EXPECT_EQ(announced, 1) << "announced as typing is, so screens judge the text again";
    // The observer is keyed by the local counter's address, so it is removed before the counter
    // goes out of scope.
    ns::NotificationCenter::defaultCenter().removeObserver(&announced);

    // A text set in code, and a secure field, keep no history.
    s.field->setText("set in code");
    // setText called from code clears the history, so neither undo nor redo remains.
    EXPECT_FALSE(s.field->canPerformEditAction(EditAction::Undo));
    EXPECT_FALSE(s.field->canPerformEditAction(EditAction::Redo));
    s.field->setSecureTextEntry(true);
    s.type("secret");
    EXPECT_FALSE(s.field->canPerformEditAction(EditAction::Undo));
    // Typing into a secure field records nothing, so Control-Z leaves the typed text in place.
    s.w.backend->pressKey("z", ControlHeld);
    EXPECT_EQ(s.field->text(), "set in codesecret");
}

// Undo and Redo share the Z key and differ only by Shift.
TEST(TextEditing, ShiftPicksRedoOverUndoInTheMenu)
{
    MenuBuilder menu;
    auto undo = KeyCommand::commandWithTitle("Undo", nullptr, {}, "Z", KeyModifierFlags::Command, std::nullopt);
    auto redo = KeyCommand::commandWithTitle("Redo", nullptr, {}, "Z", KeyModifierFlags::Command | ShiftHeld, std::nullopt);
    menu.insertChildMenuAtEnd(Menu::menuWithTitle("", nullptr, "undo", MenuOptions::DisplayInline, {undo, redo}), MenuIdentifierEdit);
    // The key pressed carries Control and Shift while both commands are defined with Command, yet
    // the lookup matches them and Shift picks Redo.
    Key key{"Z", "z", ControlHeld | ShiftHeld, KeyCode::Unknown};
    EXPECT_EQ(menu.commandForKey(key), redo);
    key.modifierFlags = ControlHeld;
    EXPECT_EQ(menu.commandForKey(key), undo);
}

TEST(TextEditing, DoubleClickSelectsAWordAndTripleClickAParagraph)
{
    Editing s;
    // The field: a click puts the caret, a second selects the word under it, a third all of it.
    s.field->setText("hello brave world");
    ASSERT_TRUE(s.field->becomeFirstResponder());
    s.field->setSelectedRange({8, 0});
    // The caret's x at index 8, inside "brave", converted to window coordinates so taps land on
    // it.
    const cg::Point onBrave = s.field->convertPointTo({s.field->caretRect().origin.x, 20}, nullptr);
    // The first tap only places the caret; the second selects "brave" at {6, 5}, the third the
    // whole 17-unit line.
    s.w.backend->tap(onBrave);
    EXPECT_EQ(s.field->selectedRange().length, 0u);
    s.w.backend->tap(onBrave);
    EXPECT_EQ(s.field->selectedRange(), (TextRange{6, 5})) << "the word";
    s.w.backend->tap(onBrave);
    EXPECT_EQ(s.field->selectedRange(), (TextRange{0, 17})) << "the line";

    // The view: the word, then its paragraph with the line break.
    s.area->setText("one two\nthree four\nfive");
    ASSERT_TRUE(s.area->becomeFirstResponder());
    s.area->setSelectedRange({10, 0});
    cg::Rect caret = s.area->caretRect();
    // Index 10 is inside "three", which spans 8 to 13 after "one two\n".
    cg::Point onThree = s.area->convertPointTo({caret.origin.x, caret.midY()}, nullptr);
    for (int i = 0; i < 2; ++i)
        s.w.backend->tap(onThree);
    EXPECT_EQ(s.area->selectedRange(), (TextRange{8, 5})) << "three";
    s.w.backend->tap(onThree);
    // The paragraph "three four\n" runs from 8 for 11 units, its line break included.
    EXPECT_EQ(s.area->selectedRange(), (TextRange{8, 11})) << "three four and its line break";

    // A password shows no words: a double-click selects it all.
    s.field->setSecureTextEntry(true);
    s.field->setText("pass word");
    ASSERT_TRUE(s.field->becomeFirstResponder());
    // A double-click on the secure field selects all 9 units of "pass word" and not just one word.
    s.w.backend->tap({60, 30});
    s.w.backend->tap({60, 30});
    EXPECT_EQ(s.field->selectedRange(), (TextRange{0, 9}));
}

TEST(TextEditing, WordAndParagraphRangesAroundAnIndex)
{
    struct Case {
        const char* text;
        size_t index;
        TextRange word;
        TextRange paragraph;
    };
    // Each case gives an index and the word and paragraph ranges expected there; at the end of
    // "hello" the last word is chosen, and between words the run of spaces is the word.
    for (auto& c : std::vector<Case>{
             {"hello brave world", 7, {6, 5}, {0, 17}},
             {"hello brave world", 11, {6, 5}, {0, 17}}, // just past the word: that word
             {"hello   world", 6, {5, 3}, {0, 13}},       // between words: the spaces
             {"stop. go", 4, {4, 1}, {0, 8}},            // the full stop alone
             {"stop. go", 5, {5, 1}, {0, 8}},
             {"hello", 5, {0, 5}, {0, 5}},               // at the end: the last word
             {"ab\ncd", 4, {3, 2}, {3, 2}},
             {"ab\ncd", 1, {0, 2}, {0, 3}},
             {"\xE4\xBD\xA0\xE5\xA5\xBD world", 0, {0, 1}, {0, 8}}, // Chinese: a character is a word
             {"", 0, {0, 0}, {0, 0}},
         }) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.index));
        TextEditor editor;
        editor.setText(c.text);
        EXPECT_EQ(editor.wordRangeAt(c.index), c.word);
        EXPECT_EQ(editor.paragraphRangeAt(c.index), c.paragraph);
    }
}

TEST(TextEditing, IndexesAndEditsAgreeWithTheWholeTextInWhateverOrderTheyCome)
{
    // The editor finds bytes from where it last looked; the answers must be the ones a walk from
    // the start gives, after jumps back and forth and after edits, in texts of one- to four-byte
    // characters (surrogate pairs) and in one that is not valid UTF-8.
    const std::string pieces[] = {"a", " ", "\xC3\xA9", "\xE4\xBD\xA0", "\xF0\x9F\x98\x80", "\n"};
    // The invalid case starts the text with bytes that are not valid UTF-8 and makes no edits,
    // checking only indexes and substrings.
    for (bool valid : {true, false}) {
        SCOPED_TRACE(valid ? "valid text" : "invalid text");
        // A fixed seed with a fixed step rule, so every run draws the same texts, indexes and
        // edits.
        unsigned seed = 7;
        auto next = [&](unsigned n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        // 300 random pieces of one to four bytes, with or without the invalid prefix.
        std::string text = valid ? "" : "\xFF\x80z\xE4\xBD";
        for (int i = 0; i < 300; ++i)
            text += pieces[next(std::size(pieces))];
        TextEditor editor;
        editor.setText(text);
        // Moves an index to the character boundary a whole-text walk gives, e.g. an index inside a
        // surrogate pair lands on the pair's start or end as that walk decides.
        auto snapped = [&](size_t i) {
            return ns::utf16Length(std::string_view(text).substr(0, ns::byteOffsetOfUTF16Index(text, i)));
        };
        for (int step = 0; step < 400; ++step) {
            size_t length = ns::utf16Length(text);
            ASSERT_EQ(editor.length(), length);
            // i runs up to two past the end and n up to 7, so out-of-range indexes and ranges are
            // checked as well.
            size_t i = next(unsigned(length + 3)), n = next(8);
            SCOPED_TRACE("step " + std::to_string(step) + " at " + std::to_string(i));
            size_t at = ns::byteOffsetOfUTF16Index(text, i);
            // The editor's clamping has to agree with the whole-text walk and never pass the
            // length.
            ASSERT_EQ(editor.clampedRange({i, 0}).location, std::min(snapped(i), length));
            ASSERT_EQ(editor.substring({i, n}), ns::substringWithRange(text, i, n));
            if (i > 0 && i <= length) {
                // Walks back from the byte at i over UTF-8 continuation bytes to where the
                // previous character begins, so its UTF-16 length tells how far previousIndex must
                // move.
                size_t start = at;
                do
                    --start;
                while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80);
                ASSERT_EQ(editor.previousIndex(i), i - ns::utf16Length(std::string_view(text).substr(start, at - start)));
            }
            // One step in three is an edit, and only in valid text.
            if (step % 3 == 0 && valid) {
                // An edit: the text as the whole-text walk places it.
                std::string insert = pieces[next(std::size(pieces))] + pieces[next(std::size(pieces))];
                // The expected edit replaces the snapped range, both ends clamped to the length,
                // in the reference string.
                size_t from = snapped(std::min(i, length)), to = snapped(std::min(i + n, length));
                text.replace(ns::byteOffsetOfUTF16Index(text, from), ns::byteOffsetOfUTF16Index(text, to)
                    - ns::byteOffsetOfUTF16Index(text, from), insert);
                editor.replace({i, n}, insert);
                ASSERT_EQ(editor.text(), text);
                // After the edit the caret sits right after the inserted text, measured in UTF-16
                // units from the snapped start.
                ASSERT_EQ(editor.caret(), from + ns::utf16Length(insert));
            }
        }
    }
}
