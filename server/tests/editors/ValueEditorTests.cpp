// The single-line and multi-line text editors, pushed onto a navigation controller in a
// headless window and driven with typed text, keys and the bar's Done button.
#include "server/account/PelkLineStringEditViewController.h"
#include "server/account/PelkManyLineStringEditViewController.h"

#include "EditorTestSupport.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

using editortest::Report;
using editortest::Reports;
using editortest::Stage;

namespace {

// The two ways a case confirms the line editor: the bar's Done button or the Return key.
enum class Confirm { DoneButton, ReturnKey };

// expected pairs a changed flag with the final text. A missing default counts as changed even when
// the text ends empty, while an empty default left empty does not.
struct LineCase {
    const char* name;
    std::optional<std::string> defaultValue;
    std::string typed;   // typed at the end of the field; "\x7f" deletes backwards
    Confirm confirm;
    Report expected;
};

}

// Every case types, confirms, expects exactly one report and expects the editor gone. Typing and
// deleting the same letter counts as unchanged, because the text is compared with the default.
TEST(LineStringEditor, ReportsWhetherTheTextChangedAndCloses)
{
    const LineCase cases[] = {
        {"done at once", "Anna", "", Confirm::DoneButton, {false, "Anna"}},
        {"return at once", "Anna", "", Confirm::ReturnKey, {false, "Anna"}},
        {"typed", "Anna", " Lee", Confirm::DoneButton, {true, "Anna Lee"}},
        {"typed, return", "Anna", "s", Confirm::ReturnKey, {true, "Annas"}},
        {"typed and deleted again", "Anna", "x\x7f", Confirm::DoneButton, {false, "Anna"}},
        {"emptied", "A", "\x7f", Confirm::DoneButton, {true, ""}},
        {"no default value", std::nullopt, "", Confirm::DoneButton, {true, ""}},
        {"empty default value", "", "", Confirm::ReturnKey, {false, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        Reports reports;
        auto editor = std::make_shared<PelkLineStringEditViewController>();
        editor->setDefaultValue(c.defaultValue);
        editor->setHandler(reports.handler());
        stage.push(editor);
        ASSERT_TRUE(editor->ttField());
        EXPECT_TRUE(editor->ttField()->isFirstResponder());
        // Each character goes in as its own keystroke, with DEL sent as the backspace key, so
        // typing starts at the cursor the field gets on focus.
        for (char ch : c.typed) {
            if (ch == '\x7f')
                stage.key("\x7f");
            else
                stage.type(std::string(1, ch));
        }
        if (c.confirm == Confirm::DoneButton)
            stage.tapRightButton();
        else
            stage.key("\r");
        uitest::settle();
        EXPECT_EQ(*reports.list, std::vector<Report>{c.expected});
        EXPECT_EQ(stage.top(), stage.root);
    }
}

// The title defaults to the class name. The field spans the width directly under the bar, shows
// the default, and uses a Done return key with a clear button while editing. The same controller
// is reused after a pop.
TEST(LineStringEditor, FieldSitsBelowTheBarAndStartsFromTheDefaultEachTime)
{
    Stage stage;
    Reports reports;
    auto editor = std::make_shared<PelkLineStringEditViewController>();
    EXPECT_EQ(editor->title(), "PelkLineStringEditViewController");
    editor->setDefaultValue("first");
    editor->setHandler(reports.handler());
    stage.push(editor);
    auto field = editor->ttField();
    ASSERT_TRUE(field);
    // The bar's bottom edge is read from the bar itself, so the check holds for any bar height.
    const double barBottom = stage.navigation->navigationBar()->frame().maxY();
    EXPECT_EQ(field->frame(), cg::Rect(0, barBottom, 390, 50));
    EXPECT_EQ(field->text(), "first");
    EXPECT_EQ(field->returnKeyType(), ui::ReturnKeyType::Done);
    EXPECT_EQ(field->clearButtonMode(), ui::TextFieldViewMode::WhileEditing);
    stage.shown.backend->saveSnapshot(uitest::snapshotPath("line-string-editor"));

    // Leaving by the back button reports nothing; shown again, it starts over from the
    // default value in the same field.
    stage.type("xyz");
    // Popping with the back button is not a confirmation, so no report goes out.
    stage.navigation->popViewControllerAnimated(true);
    uitest::settle();
    editor->setDefaultValue("second");
    stage.push(editor);
    // The second push keeps the same field object but loads the new default into it.
    EXPECT_EQ(editor->ttField(), field);
    EXPECT_EQ(field->text(), "second");
    EXPECT_TRUE(reports.list->empty());

    // The field follows the width of the window.
    stage.shown.backend->resize({500, 600});
    EXPECT_EQ(field->frame().width(), 500);
}

// Without a handler, neither editor builds its input view and each logs its message once. Done
// still closes them. The two messages differ by the trailing period.
TEST(StringEditors, WithoutAHandlerShowNothingAndCloseWithoutReport)
{
    Stage stage;
    // Captures log lines for the duration of the test so they can be counted.
    ns::LogCapture log;
    auto line = std::make_shared<PelkLineStringEditViewController>();
    stage.push(line);
    EXPECT_FALSE(line->ttField());
    EXPECT_EQ(log.count("PelkLineStringEditViewController handler is nil."), 1u);
    stage.tapRightButton();
    EXPECT_EQ(stage.top(), stage.root);

    auto many = std::make_shared<PelkManyLineStringEditViewController>();
    stage.push(many);
    EXPECT_FALSE(many->ttView());
    EXPECT_EQ(log.count("PelkManyLineStringEditViewController handler is nil"), 1u);
    // doneAction is called directly rather than through the bar button.
    many->doneAction();
    uitest::settle();
    EXPECT_EQ(stage.top(), stage.root);
}

// When presented instead of pushed, the editor sits at the top with no bar above it. Return
// dismisses the presentation and leaves the navigation stack at its single root.
TEST(StringEditors, APresentedEditorDismissesItself)
{
    Stage stage;
    Reports reports;
    auto editor = std::make_shared<PelkLineStringEditViewController>();
    editor->setDefaultValue("a");
    editor->setHandler(reports.handler());
    // Presented without animation; the returned flag says the presentation started.
    ASSERT_TRUE(stage.root->presentViewController(editor, false));
    uitest::settle();
    ASSERT_TRUE(editor->ttField());
    EXPECT_EQ(editor->ttField()->frame().minY(), 0);  // no bar above it
    stage.key("\r");
    uitest::settle();
    EXPECT_EQ(*reports.list, (std::vector<Report>{{false, "a"}}));
    EXPECT_FALSE(stage.root->presentedViewController());
    EXPECT_EQ(stage.navigation->viewControllers().size(), 1u);
}

// Done starts disabled and a tap on it closes nothing. Any edit enables it, even one undone again.
// The report then compares the text with the default: "!" then delete gives false.
TEST(ManyLineStringEditor, DoneWaitsForAnEditAndReportsAgainstTheDefault)
{
    struct Case {
        const char* name;
        std::optional<std::string> defaultValue;
        std::string typed;
        Report expected;
    } const cases[] = {
        {"edited", "Hello", "\rworld", {true, "Hello\nworld"}},
        {"edited and restored", "Hello", "!\x7f", {false, "Hello"}},
        {"no default value, typed", std::nullopt, "hi", {true, "hi"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        Reports reports;
        auto editor = std::make_shared<PelkManyLineStringEditViewController>();
        EXPECT_EQ(editor->title(), "PelkManyLineStringEditViewController");
        editor->setDefaultValue(c.defaultValue);
        editor->setHandler(reports.handler());
        stage.push(editor);
        ASSERT_TRUE(editor->ttView());
        // A missing default shows as empty text.
        EXPECT_EQ(editor->ttView()->text(), c.defaultValue.value_or(""));
        EXPECT_TRUE(editor->ttView()->isFirstResponder());
        auto done = editor->navigationItem().rightBarButtonItem();
        ASSERT_TRUE(done);
        EXPECT_FALSE(done->isEnabled());
        stage.tapRightButton();
        EXPECT_EQ(stage.top(), editor) << "a disabled Done closes nothing";
        for (char ch : c.typed) {
            if (ch == '\x7f')
                stage.key("\x7f");
            else if (ch == '\r')
                stage.key("\r");
            else
                stage.type(std::string(1, ch));
        }
        EXPECT_TRUE(done->isEnabled());
        stage.tapRightButton();
        EXPECT_EQ(*reports.list, std::vector<Report>{c.expected});
        EXPECT_EQ(stage.top(), stage.root);
    }
}

// Runs with the phone idiom held for the test. The text area's height tracks the keyboard's top
// while it shows, and fills the view once the keyboard hides.
TEST(ManyLineStringEditor, TextAreaEndsWhereTheKeyboardBeginsUntilItHides)
{
    editortest::Idiom phone(ns::UserInterfaceIdiom::Phone);
    Stage stage;
    Reports reports;
    auto editor = std::make_shared<PelkManyLineStringEditViewController>();
    editor->setDefaultValue("note");
    editor->setHandler(reports.handler());
    stage.push(editor);
    auto area = editor->ttView();
    ASSERT_TRUE(area);
    // Under the translucent bar the area starts at the top of the view.
    const double keyboardTop = ui::Keyboard::shared().frame().minY();
    EXPECT_EQ(area->frame(), cg::Rect(0, 0, 390, keyboardTop));
    stage.shown.backend->saveSnapshot(uitest::snapshotPath("many-line-string-editor"));

    area->resignFirstResponder();
    uitest::settle();
    // Once the keyboard hides, the area takes the full height of the editor's view.
    EXPECT_EQ(area->frame().height(), editor->view()->frame().height());

    // Gone from the screen, it no longer listens to the keyboard.
    stage.navigation->popViewControllerAnimated(true);
    uitest::settle();
    const double before = area->frame().height();
    // A made-up keyboard frame whose top is at 100. A controller still listening would shrink the
    // area to fit above it.
    ns::UserInfo info{{ui::KeyboardFrameEndUserInfoKey, cg::Rect(0, 100, 390, 320)}};
    ns::NotificationCenter::defaultCenter().postNotificationName(ui::KeyboardWillShowNotification, {}, info);
    EXPECT_EQ(area->frame().height(), before);
}

TEST(StringEditors, ASecondConfirmationWhileClosingReportsNothingAndClosesNothingMore)
{
    // Return pressed twice in quick succession (key repeat), before the pop has finished:
    // the screen below the editor must stay, and the value goes out once.
    Stage stage;
    auto middle = std::make_shared<ui::ViewController>();
    stage.push(middle);
    Reports reports;
    auto line = std::make_shared<PelkLineStringEditViewController>();
    line->setDefaultValue("once");
    line->setHandler(reports.handler());
    stage.push(line);
    stage.key("\r");
    stage.key("\r");
    uitest::settle();
    EXPECT_EQ(*reports.list, (std::vector<Report>{{false, "once"}}));
    EXPECT_EQ(stage.top(), middle);

    auto many = std::make_shared<PelkManyLineStringEditViewController>();
    many->setDefaultValue("twice");
    many->setHandler(reports.handler());
    stage.push(many);
    // One typed letter is needed because Done is disabled until an edit.
    stage.type("!");
    many->doneAction();
    many->doneAction();
    uitest::settle();
    // Two reports in total: one from the line editor and one from the first doneAction of the
    // many-line editor.
    EXPECT_EQ(reports.list->size(), 2u);
    EXPECT_EQ(stage.top(), middle);
}
