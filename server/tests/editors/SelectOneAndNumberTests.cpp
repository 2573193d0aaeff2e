// The pick-one table and the number editor, pushed onto a navigation controller in a headless
// window.
#include "server/account/PelkInputFloatViewController.h"
#include "server/account/PelkSelectOneTableViewController.h"

#include "EditorTestSupport.h"

#include "platform/foundation/Text.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <cmath>

using editortest::Report;
using editortest::Reports;
using editortest::Stage;

namespace {

// Builds the names "Choice 0" up to "Choice count-1". For example, numbered(4) gives four names
// ending in "Choice 3", so a case can name its current choice by the same text. A count of zero or
// less gives an empty list.
std::vector<std::string> numbered(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("Choice " + std::to_string(i));
    return names;
}

// Configures a pick-one screen before it is pushed. The handler comes from reports, so every
// report the screen makes lands in reports.list.
std::shared_ptr<PelkSelectOneTableViewController> picker(std::vector<std::string> choices,
    std::optional<std::string> current, const Reports& reports)
{
    auto screen = std::make_shared<PelkSelectOneTableViewController>();
    screen->setSelectArray(std::move(choices));
    screen->setDefaultString(std::move(current));
    screen->setHandler(reports.handler());
    return screen;
}

// Looks only at visible rows, so a checked row scrolled out of view is not found. Row numbers come
// back in the order the table lists its visible paths.
std::vector<long> checkedRows(ui::TableView& table)
{
    std::vector<long> rows;
    for (auto& path : table.indexPathsForVisibleRows())
        if (table.cellForRowAtIndexPath(path)->accessoryType() == ui::TableViewCellAccessoryType::Checkmark)
            rows.push_back(path.row);
    return rows;
}

// Taps the centre of the row's cell. The point is converted from table to window coordinates
// because the backend tap takes window points. The assertion stops the test when the table has no
// cell for the row. settle lets the tap, and any pop it starts, run to the end.
void tapRow(Stage& stage, ui::TableView& table, long row)
{
    auto cell = table.cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0));
    ASSERT_TRUE(cell);
    auto frame = cell->frame();
    stage.shown.backend->tap(table.convertPointTo(frame.center(), stage.shown.window.get()));
    uitest::settle();
}

}

// Tapping the checked choice reports false with its name, and any other tap reports true with the
// tapped name. When the current text matches no row, or there is none, no row is checked. Every
// case ends with the screen closed.
TEST(SelectOneEditor, ChecksTheCurrentChoiceAndReportsTheTappedOne)
{
    // checked holds the rows expected to carry a checkmark; expected is the single report the tap
    // must produce.
    struct Case {
        const char* name;
        std::optional<std::string> current;
        long tapped;
        std::vector<long> checked;
        Report expected;
    } const cases[] = {
        {"the current one again", "Choice 2", 2, {2}, {false, "Choice 2"}},
        {"another one", "Choice 2", 0, {2}, {true, "Choice 0"}},
        {"current not among them", "Other", 1, {}, {true, "Choice 1"}},
        {"no current one", std::nullopt, 3, {}, {true, "Choice 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        Reports reports;
        auto screen = picker(numbered(4), c.current, reports);
        stage.push(screen);
        auto table = screen->tableView();
        EXPECT_EQ(table->style(), ui::TableViewStyle::InsetGrouped);
        EXPECT_EQ(table->numberOfSections(), 1);
        EXPECT_EQ(table->numberOfRowsInSection(0), 4);
        EXPECT_EQ(checkedRows(*table), c.checked);
        // The screen keeps a default index path exactly when some row carries the checkmark.
        EXPECT_EQ(screen->defaultIndexPath().has_value(), !c.checked.empty());
        // With four rows nothing scrolls, whatever is checked.
        EXPECT_EQ(table->contentOffset().y, 0);
        tapRow(stage, *table, c.tapped);
        // Exactly one report per tap, compared as a whole list.
        EXPECT_EQ(*reports.list, std::vector<Report>{c.expected});
        EXPECT_EQ(stage.top(), stage.root);
    }
}

// Each style is checked with an image list of two entries, the second null, for three rows.
// Details appear only in the Subtitle style.
TEST(SelectOneEditor, RowsShowImagesAndDetailsOnlyWhereTheStyleHasThem)
{
    // A 4×4 bitmap turned into an image. The rows are later compared against it by pointer, so the
    // same image object must reach the cell.
    auto context = cg::Context::makeBitmap(4, 4);
    auto dot = cg::Image::imageWithCGImage(context->makeImage());
    for (auto style : {ui::TableViewCellStyle::Default, ui::TableViewCellStyle::Subtitle}) {
        Stage stage;
        Reports reports;
        auto screen = picker({"Red", "Green", "Blue"}, "Green", reports);
        screen->setCellStyle(style);
        screen->setSelectImageArray(std::vector<std::shared_ptr<cg::Image>>{dot, nullptr});
        screen->setSelectDetailArray(std::vector<std::string>{"warm", "fresh", "cold"});
        stage.push(screen);
        auto table = screen->tableView();
        auto first = table->cellForRowAtIndexPath({0, 0});
        auto last = table->cellForRowAtIndexPath({0, 2});
        ASSERT_TRUE(first && last);
        // The reuse identifier is compared letter for letter as the screen spells it.
        EXPECT_EQ(first->reuseIdentifier(), "Cell_Idenrifier_PelkSelectOneTableViewController");
        EXPECT_EQ(first->textLabel()->text(), "Red");
        EXPECT_EQ(first->imageView()->image(), dot);
        EXPECT_FALSE(last->imageView()->image()) << "the image list ends before the last row";
        if (style == ui::TableViewCellStyle::Default) {
            EXPECT_FALSE(first->detailTextLabel());
        } else {
            ASSERT_TRUE(first->detailTextLabel());
            EXPECT_EQ(first->detailTextLabel()->text(), "warm");
            EXPECT_EQ(last->detailTextLabel()->text(), "cold");
        }
    }
}

// Eighty rows in a 600-high window. Row 9 lies in the first screenful, so the screen finds and
// centres it; row 60 does not, so no default path is kept and the table stays at the top.
TEST(SelectOneEditor, ScrollsOnlyToACheckedRowWhoseCellWasMadeOnAppearing)
{
    struct Case {
        const char* name;
        int current;
        bool scrolled;
    } const cases[] = {
        {"in the first screenful", 9, true},
        {"further down", 60, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage({390, 600});
        Reports reports;
        auto screen = picker(numbered(80), "Choice " + std::to_string(c.current), reports);
        stage.push(screen);
        auto table = screen->tableView();
        if (c.scrolled) {
            ASSERT_TRUE(screen->defaultIndexPath());
            const cg::Rect row = table->rectForRowAtIndexPath({0, c.current});
            // This is the offset that puts the row's middle at the middle of the table. For
            // example, a row whose midY is 500 in a 600-high table gives 500 − 300 = 200.
            const double middle = row.midY() - table->bounds().height() / 2;
            // The scroll is animated: wait for it, however late a loaded machine runs it.
            ns::RunLoop::main().runUntil([&] { return std::abs(table->contentOffset().y - middle) < 1; }, 5);
            EXPECT_NEAR(table->contentOffset().y, middle, 1);
            stage.shown.backend->saveSnapshot(uitest::snapshotPath("select-one-editor"));
        } else {
            // Half a second gives any scroll time to start before the offset is checked to still
            // be 0.
            uitest::settle(0.5);
            EXPECT_FALSE(screen->defaultIndexPath());
            EXPECT_EQ(table->contentOffset().y, 0);
        }
    }
}

// The field shows the value rounded to bitAfter decimals (3.7 with 0 shows "4"). The report is
// read from the field text, not from the stored value. Typed text is read from its leading number:
// "12abc" gives 12, "" gives 0, and "  -1.5e1x" skips the spaces, takes the exponent and gives
// −15.
TEST(NumberEditor, ShowsTheValueWithItsDecimalsAndReportsTheFieldAsANumber)
{
    struct Case {
        float value;
        unsigned long bitAfter;
        std::string shown;
        // nullopt means nothing is typed and the editor is confirmed with Return instead.
        std::optional<std::string> typed;  // replaces the field's text
        float reported;
    } const cases[] = {
        {3.7f, 0, "4", std::nullopt, 4},
        {3.7f, 2, "3.70", std::nullopt, 3.7f},
        {0, 0, "0", "12abc", 12},
        {5, 1, "5.0", "", 0},
        {5, 0, "5", "  -1.5e1x", -15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Stage stage;
        std::vector<float> reports;
        auto editor = std::make_shared<PelkInputFloatViewController>(c.value);
        editor->setBitAfter(c.bitAfter);
        editor->setHandler([&reports](float v) { reports.push_back(v); });
        stage.push(editor);
        auto field = editor->inputView();
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), c.shown);
        EXPECT_TRUE(field->isFirstResponder());
        auto done = editor->navigationItem().rightBarButtonItem();
        ASSERT_TRUE(done);
        EXPECT_FALSE(done->isEnabled());
        if (c.typed) {
            // Selects the whole text in UTF-16 units so the following delete clears it before the
            // new text is typed.
            field->setSelectedRange({0, ns::utf16Length(field->text())});
            stage.key("\x7f");
            stage.type(*c.typed);
            EXPECT_TRUE(done->isEnabled());
            stage.tapRightButton();
        } else {
            // Return confirms even while Done is still disabled, so an unedited value is reported
            // too.
            stage.key("\r");
        }
        uitest::settle();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_FLOAT_EQ(reports[0], c.reported);
        // Reporting leaves value() at the number the editor was built with.
        EXPECT_EQ(editor->value(), c.value);
        EXPECT_EQ(stage.top(), stage.root);
    }
}

// The field is 370 wide, 30 high and 10 from the left. It starts at 84 under a translucent bar and
// at 40 under an opaque one. It uses the number pad keyboard either way.
TEST(NumberEditor, FieldSitsBelowATranslucentBarAndAtFortyUnderAnOpaqueOne)
{
    for (bool translucent : {true, false}) {
        Stage stage;
        stage.navigation->navigationBar()->setTranslucent(translucent);
        auto editor = std::make_shared<PelkInputFloatViewController>(1);
        stage.push(editor);
        ASSERT_TRUE(editor->inputView());
        EXPECT_EQ(editor->inputView()->frame(), cg::Rect(10, translucent ? 84 : 40, 370, 30)) << translucent;
        EXPECT_EQ(editor->inputView()->keyboardType(), ui::KeyboardType::NumberPad);
        // A digit chosen in a picker enables Done as an edit does.
        auto done = editor->navigationItem().rightBarButtonItem();
        ASSERT_TRUE(done);
        EXPECT_FALSE(done->isEnabled());
        // Row 3 of component 0, as a picker would deliver it.
        editor->didSelectRow(3, 0);
        EXPECT_TRUE(done->isEnabled());
        // Without a handler Done only closes.
        editor->doneAction();
        uitest::settle();
        EXPECT_EQ(stage.top(), stage.root);
    }
}

// Built without a window, so only the picker data-source answers are checked. With the default
// settings there are two columns of ten digits each, and the second column carries the point.
TEST(NumberEditor, AnswersADigitPicker)
{
    PelkInputFloatViewController editor(0);
    ASSERT_EQ(editor.numberOfComponentsInPickerView(), 2);
    EXPECT_EQ(editor.numberOfRowsInComponent(0), 10);
    EXPECT_EQ(editor.numberOfRowsInComponent(1), 10);
    // The point follows the last digit before it.
    for (long row = 0; row < 10; ++row) {
        EXPECT_EQ(editor.titleForRow(row, 0), std::to_string(row));
        EXPECT_EQ(editor.titleForRow(row, 1), std::to_string(row) + ".");
    }
    // A unit names the last column, also where that column would carry the point.
    editor.setUnitName("kg");
    EXPECT_EQ(editor.titleForRow(3, 1), "3 kg");
    // One decimal adds a third column. The point moves to the middle column, and the unit goes to
    // the new last one.
    editor.setBitAfter(1);
    ASSERT_EQ(editor.numberOfComponentsInPickerView(), 3);
    EXPECT_EQ(editor.titleForRow(4, 0), "4");
    EXPECT_EQ(editor.titleForRow(0, 1), "0.");
    EXPECT_EQ(editor.titleForRow(7, 2), "7 kg");
    EXPECT_EQ(editor.titleForRow(9, 2), "9 kg");

}

// Both editors are confirmed twice before the first pop finishes. Only one report must go out, and
// the pushed middle screen must stay on top.
TEST(SelectOneAndNumberEditors, ASecondConfirmationWhileClosingReportsNothingAndClosesNothingMore)
{
    Stage stage;
    auto middle = std::make_shared<ui::ViewController>();
    stage.push(middle);
    Reports reports;
    auto screen = picker(numbered(3), "Choice 1", reports);
    stage.push(screen);
    // The second selection comes before settle, while the first pop is still running.
    screen->didSelectRowAtIndexPath(*screen->tableView(), {0, 0});
    screen->didSelectRowAtIndexPath(*screen->tableView(), {0, 2});
    uitest::settle();
    EXPECT_EQ(*reports.list, (std::vector<Report>{{true, "Choice 0"}}));
    EXPECT_EQ(stage.top(), middle);

    // Counts the number editor's reports; its value is not needed here.
    int numbers = 0;
    auto number = std::make_shared<PelkInputFloatViewController>(2);
    number->setHandler([&numbers](float) { ++numbers; });
    stage.push(number);
    stage.key("\r");
    stage.key("\r");
    uitest::settle();
    EXPECT_EQ(numbers, 1);
    EXPECT_EQ(stage.top(), middle);
}
