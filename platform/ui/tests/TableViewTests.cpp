// Tables: only visible rows get cells and cells are reused on scroll; automatic heights from
// constraints, kept through reloads so the shown rows stay; the offset kept inside shorter
// content; sections, selection, updates, row actions and the scroll calls screens rely on.
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Button.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableRowSwipe.h"
#include "platform/ui/TableViewRowAction.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/tests/ControllerTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace uitest;

namespace {

// A table of `rows` rows per section whose cells count how often they are made.
class Rows : public ui::TableViewController {
public:
    // Rows and sections are plain fields, so a test can change them before a reload or batch
    // update and the table reads the new counts through the two overrides below.
    explicit Rows(long rows, long sections = 1, ui::TableViewStyle style = ui::TableViewStyle::Plain)
        : ui::TableViewController(style), rows(rows), sections(sections)
    {
    }
    long numberOfSectionsInTableView(ui::TableView&) override { return sections; }
    long numberOfRowsInSection(ui::TableView&, long) override { return rows; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override
    {
        // A null result means the table has no spare cell with this identifier yet; only then is a
        // new cell made.
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = ui::TableViewCell::make(ui::TableViewCellStyle::Subtitle, "row");
            // Only newly made cells enter `made`, so its size counts distinct cells ever built,
            // not requests.
            made.insert(cell.get());
        }
        // The text is set on every call, reused or new, so a recycled cell never shows its old
        // row; textOf checks read it back, e.g. "Row 1.2" for section 1, row 2.
        cell->textLabel()->setText("Row " + std::to_string(path.section) + "." + std::to_string(path.row));
        return cell;
    }
    std::string titleForHeaderInSection(ui::TableView&, long section) override
    {
        // Only section 1 gets a title; the empty string leaves section 0 untitled, which the inset
        // test sees as an 18-point header against 38 for the titled one.
        return section == 1 ? "Second" : "";
    }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override { selected.push_back(path); }
    void accessoryButtonTappedForRowWithIndexPath(ui::TableView&, const ui::IndexPath& path) override { details.push_back(path); }
    void scrollViewWillBeginDragging(ui::ScrollView&) override { ++dragsBegun; }
    // Every row can be edited except the one whose index equals `editless`; at -1 no row index
    // matches, so all rows can show actions.
    bool canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override { return path.row != editless; }
    std::vector<std::shared_ptr<ui::TableViewRowAction>> editActionsForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override
    {
        using ui::TableViewRowAction;
        // Both actions share one recorder that logs the action's title and the row, e.g. "Delete
        // 2", so a test can tell which button ran and for which row.
        auto record = [this](TableViewRowAction& action, const ui::IndexPath& path) {
            performed.push_back(action.title() + " " + std::to_string(path.row));
        };
        // Edit comes first, so it ends up at the table's right edge with Delete to its left.
        return {TableViewRowAction::rowActionWithStyle(ui::TableViewRowActionStyle::Normal, "Edit", record),
            TableViewRowAction::rowActionWithStyle(ui::TableViewRowActionStyle::Destructive, "Delete", record)};
    }

    long rows;
    long sections;
    // Raw pointers serve only as identities for counting; ownership stays with the table.
    std::set<ui::TableViewCell*> made;
    std::vector<ui::IndexPath> selected;
    std::vector<ui::IndexPath> details;
    // Counts scrollViewWillBeginDragging calls, one per drag the table starts scrolling for.
    int dragsBegun = 0;
    long editless = -1;
    // Each pressed row action appends "title row" here, in order.
    std::vector<std::string> performed;
};

// A 400 by 300 headless window whose root is the given controller, laid out once before the test
// reads any geometry.
struct TableStage {
    HeadlessWindow shown{{400, 300}};
    std::shared_ptr<Rows> screen;
    explicit TableStage(std::shared_ptr<Rows> rows) : screen(std::move(rows))
    {
        shown.window->setRootViewController(screen);
        // Flushing makes the table load and lay out its rows, so contentSize, visibleCells and
        // cellsRequested have values as soon as the constructor returns.
        shown.backend->flush();
    }
    ui::TableView& table() { return *screen->tableView(); }
};

std::string textOf(const std::shared_ptr<ui::TableViewCell>& cell)
{
    // A missing cell reads as "(none)", so a comparison on a row out of sight fails with a
    // readable value instead of a null dereference.
    return cell ? cell->textLabel()->text() : "(none)";
}

}

TEST(TableViewTests, AThousandRowsMakeOnlyTheVisibleCellsAndReuseThem)
{
    TableStage stage(std::make_shared<Rows>(1000));
    auto& table = stage.table();
    // 1000 rows at the default 44 points give 44000 points of content.
    EXPECT_EQ(table.contentSize().height, 44000);
    // 300 / 44 is about 6.8, so rows 0 to 6 are at least partly in view: 7 cells.
    EXPECT_EQ(table.visibleCells().size(), 7u) << "300 points of 44-point rows";
    EXPECT_EQ(table.cellsRequested(), 7);

    // Steps of 37 points, smaller than one 44-point row, so no row can be skipped on the way from
    // offset 0 to the last full page at 43700.
    for (double y = 0; y <= 44000 - 300; y += 37)
        table.setContentOffset({0, y});
    // Seven cells fill the view, and one more can be needed while a row is half off each edge;
    // anything above 8 would mean cells are made instead of reused.
    EXPECT_LE(stage.screen->made.size(), 8u) << "scrolling reuses the cells that left";
    EXPECT_EQ(table.cellsRequested(), 1000) << "each row asked for once on the way down";
    // Row 0 scrolled out long ago, and its cell now shows another row, so asking for it gives no
    // cell.
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 0}), nullptr) << "a row out of sight has no cell";
    for (auto& path : table.indexPathsForVisibleRows()) {
        auto cell = table.cellForRowAtIndexPath(path);
        EXPECT_EQ(textOf(cell), "Row 0." + std::to_string(path.row));
        // Each shown cell sits exactly where rectForRowAtIndexPath places its row.
        EXPECT_EQ(cell->frame(), table.rectForRowAtIndexPath(path));
    }
    EXPECT_EQ(textOf(table.cellForRowAtIndexPath({0, 999})), "Row 0.999");

    // A wheel scroll far larger than the content still has to stop at offset 0, and row 0 then
    // shows again with a reused cell.
    stage.shown.backend->scroll({200, 150}, 0, -100000);
    EXPECT_EQ(table.contentOffset().y, 0) << "the wheel stops at the top";
    EXPECT_EQ(textOf(table.cellForRowAtIndexPath({0, 0})), "Row 0.0");
    EXPECT_LE(stage.screen->made.size(), 8u);
}

namespace {

// Rows whose height follows a body view: row height = body height + 20.
class Growing : public Rows {
public:
    Growing() : Rows(50) {}
    // automaticDimension makes the table size each row from its cell's constraints instead of a
    // fixed height.
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return ui::TableView::automaticDimension; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override
    {
        // No reuse: each call builds a fresh cell so its body height always matches its row.
        auto cell = ui::TableViewCell::make(ui::TableViewCellStyle::Default, "");
        // Body heights cycle 30, 40, 50 by row % 3, so rows measure 50, 60 and 70 once the +20
        // below is added.
        auto body = ui::View::make({0, 0, 100, 30.0 + 10 * (path.row % 3)});
        cell->contentView()->addSubview(body);
        // The cell's height equals the body's height plus 20, which is the height the table
        // measures for the row.
        cell->addConstraint(ui::LayoutConstraint::constraintWithItem(cell, ui::LayoutConstraint::Attribute::Height,
            ui::LayoutConstraint::Relation::Equal, body, ui::LayoutConstraint::Attribute::Height, 1, 20));
        return cell;
    }
};

}

TEST(TableViewTests, AutomaticHeightsComeFromTheCellsConstraints)
{
    auto screen = std::make_shared<Growing>();
    // The estimate of 88 is far from every measured height, so any row still at 88 has clearly not
    // been measured.
    screen->tableView()->setEstimatedRowHeight(88);
    TableStage stage(screen);
    auto& table = stage.table();
    // Rows 0 to 5 are in view and measured, and each one starts where the previous ended: 0, 50,
    // 110, 180, 230, 290.
    std::vector<double> expected{50, 60, 70, 50, 60, 70};
    double y = 0;
    for (long r = 0; r < 6; ++r) {
        EXPECT_EQ(table.rectForRowAtIndexPath({0, r}), cg::Rect(0, y, 400, expected[size_t(r)])) << "row " << r;
        y += expected[size_t(r)];
    }
    // Row 40 has not been shown yet, so it still has the estimated height.
    EXPECT_EQ(table.rectForRowAtIndexPath({0, 40}).height(), 88) << "unseen rows keep the estimate";
    // Without animation the scroll lands at once; once shown, row 40 is measured at 60 (40 % 3 =
    // 1) and its middle sits about halfway down the 300-point view.
    table.scrollToRowAtIndexPath({0, 40}, ui::TableViewScrollPosition::Middle, false);
    EXPECT_EQ(table.rectForRowAtIndexPath({0, 40}).height(), 60) << "measured once it shows";
    cg::Rect row = table.rectForRowAtIndexPath({0, 40});
    EXPECT_NEAR(row.midY() - table.contentOffset().y, 150, 1) << "scrolled to the middle";
}

TEST(TableViewTests, EndAndPageDownReachRowsTallerThanTheirEstimate)
{
    struct Case {
        const char* name;
        ui::KeyCode key;
        bool fromNearTheEstimatedEnd; // else from the top
    };
    for (auto& c : std::vector<Case>{
             {"End from the top", ui::KeyCode::End, false},
             {"End near the estimated end", ui::KeyCode::End, true},
             {"Page Down near the estimated end", ui::KeyCode::PageDown, true},
         }) {
        SCOPED_TRACE(c.name);
        // Rows of 50 to 70 points estimated at 20: the content below what showed is far longer
        // than the table thinks.
        auto screen = std::make_shared<Growing>();
        // Each estimated row is 20 points while measured ones are 50 to 70, so the content height
        // from estimates is far short of the real one.
        screen->tableView()->setEstimatedRowHeight(20);
        TableStage stage(screen);
        auto& table = stage.table();
        // From 100 points above the estimated end, the rows below have never been measured.
        if (c.fromNearTheEstimatedEnd)
            table.setContentOffset({0, table.maximumContentOffset().y - 100});
        const double from = table.contentOffset().y;
        // A page is the view height minus 40, 260 points here, so a Page Down keeps some context
        // from the page before.
        const double page = table.bounds().height() - 40;
        ASSERT_TRUE(table.scrollByKey(c.key));
        if (c.key == ui::KeyCode::PageDown) {
            // The rows a page brings into view get measured, yet the move stays exactly one page
            // and is not thrown off by heights changing on the way.
            EXPECT_EQ(table.contentOffset().y, from + page) << "a whole page, the rows below measured on the way";
            continue;
        }
        // One End press has to reach the true end even though the rows on the way grow from 20 to
        // their real heights when measured.
        EXPECT_EQ(table.contentOffset().y, table.maximumContentOffset().y) << "the first End is the end";
        // Row 49 measures 50 + 10 * (49 % 3) = 60, so it was really laid out and not left at the
        // estimate.
        EXPECT_EQ(table.rectForRowAtIndexPath({0, 49}).height(), 50 + 10 * (49 % 3)) << "the last row measured";
        EXPECT_TRUE(table.cellForRowAtIndexPath({0, 49})) << "the last row shows";
        // scrollByKey returns false when the offset cannot move.
        EXPECT_FALSE(table.scrollByKey(c.key)) << "a second End has nowhere to go";
    }
}

TEST(TableViewTests, SectionsTitlesInsetsAndHitTesting)
{
    // Two sections of three rows, in the inset grouped style.
    auto screen = std::make_shared<Rows>(3, 2, ui::TableViewStyle::InsetGrouped);
    TableStage stage(screen);
    auto& table = stage.table();
    EXPECT_EQ(table.numberOfSections(), 2);
    cg::Rect header = table.rectForHeaderInSection(1);
    // Section 1 has the title "Second" and gets a 38-point header; section 0 has none and gets 18.
    EXPECT_EQ(header.height(), 38) << "a titled header is tall enough for its title";
    EXPECT_EQ(table.rectForHeaderInSection(0).height(), 18);
    cg::Rect first = table.rectForRowAtIndexPath({1, 0});
    EXPECT_EQ(first.minY(), header.maxY());
    // Rows are inset 20 points from each side of the 400-point table, leaving 360 for the row.
    EXPECT_EQ(first.minX(), 20) << "inset grouped rows keep off the edges";
    EXPECT_EQ(first.width(), 360);
    // A point in a row maps to that row, while a point in a header maps to no row.
    EXPECT_EQ(table.indexPathForRowAtPoint({200, first.midY()}), (ui::IndexPath{1, 0}));
    EXPECT_EQ(table.indexPathForRowAtPoint({200, header.midY()}), std::nullopt);
    stage.shown.backend->saveSnapshot(snapshotPath("table-inset-grouped"));
}

TEST(TableViewTests, TapsSelectRowsAndTheDetailButtonIsItsOwnTap)
{
    TableStage stage(std::make_shared<Rows>(20));
    auto& table = stage.table();
    // y = 44 * 2 + 20 = 108 falls inside row 2, which spans 88 to 132.
    stage.shown.backend->tap({100, 44 * 2 + 20});
    ASSERT_EQ(stage.screen->selected.size(), 1u);
    EXPECT_EQ(stage.screen->selected[0], (ui::IndexPath{0, 2}));
    EXPECT_EQ(table.indexPathForSelectedRow(), (ui::IndexPath{0, 2}));
    EXPECT_TRUE(table.cellForRowAtIndexPath({0, 2})->isSelected());

    // The detail button is set on the cell already shown for row 3, and x = 390 presses it at the
    // right edge.
    table.cellForRowAtIndexPath({0, 3})->setAccessoryType(ui::TableViewCellAccessoryType::DetailDisclosureButton);
    stage.shown.backend->tap({390, 44 * 3 + 20});
    EXPECT_EQ(stage.screen->details, (std::vector<ui::IndexPath>{{0, 3}}));
    // The detail tap reaches accessoryButtonTapped only, so the selection count stays at one.
    EXPECT_EQ(stage.screen->selected.size(), 1u) << "the detail button does not select";

    // With selection off, a tap on row 0 calls no didSelect.
    table.setAllowsSelection(false);
    stage.shown.backend->tap({100, 20});
    EXPECT_EQ(stage.screen->selected.size(), 1u);
}

TEST(TableViewTests, ReloadsAndBatchUpdatesFollowTheModel)
{
    TableStage stage(std::make_shared<Rows>(3, 1));
    auto& table = stage.table();
    // The cell objects are kept so later checks can compare identity, not just text.
    auto kept = table.cellForRowAtIndexPath({0, 0});
    auto replaced = table.cellForRowAtIndexPath({0, 1});
    long before = table.cellsRequested();
    table.reloadRowsAtIndexPaths({{0, 1}}, ui::TableViewRowAnimation::Fade);
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 0}), kept) << "other rows keep their cells";
    // Reloading one row asks the data source for that row alone: one more request.
    EXPECT_EQ(table.cellsRequested(), before + 1);
    // The reloaded row's old cell goes back to the reuse queue and is dequeued again for the same
    // row.
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 1}), replaced) << "the reloaded row reuses its own cell";

    // The model changes before the batch so the section counts it reports match the insert inside
    // it.
    stage.screen->sections = 2;
    table.beginUpdates();
    table.insertSections({0}, ui::TableViewRowAnimation::Fade);
    // Between beginUpdates and endUpdates no cells are laid out; the new layout comes at
    // endUpdates.
    EXPECT_EQ(table.visibleCells().size(), 0u) << "nothing is laid out inside the batch";
    table.endUpdates();
    EXPECT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(textOf(table.cellForRowAtIndexPath({1, 2})), "Row 1.2");

    // With zero sections a reload leaves no cells and no content height.
    stage.screen->sections = 0;
    table.reloadData();
    EXPECT_EQ(table.visibleCells().size(), 0u);
    EXPECT_EQ(table.contentSize().height, 0);
}

TEST(TableViewTests, DraggingTellsTheDelegateAndPullingDownRefreshes)
{
    TableStage stage(std::make_shared<Rows>(30));
    auto& table = stage.table();
    auto refresh = ui::RefreshControl::make();
    int refreshes = 0;
    refresh->addAction([&](ui::Control&) { ++refreshes; }, ui::ControlEvents::ValueChanged);
    // The refresh control reports ValueChanged once a pull down from the top starts a refresh.
    table.setRefreshControl(refresh);

    // Dragging up 200 points scrolls down by more than 100 and does not refresh.
    stage.shown.backend->drag({200, 250}, {200, 50});
    EXPECT_EQ(stage.screen->dragsBegun, 1);
    EXPECT_GT(table.contentOffset().y, 100);
    EXPECT_EQ(refreshes, 0);

    table.setContentOffset({0, 0});
    // A drag down from offset 0 is what triggers the refresh.
    stage.shown.backend->drag({200, 20}, {200, 200});
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(refresh->isRefreshing());
    refresh->endRefreshing();
    EXPECT_FALSE(refresh->isRefreshing());
    // endRefreshing returns the offset to 0.
    EXPECT_EQ(table.contentOffset().y, 0);
}

TEST(TableViewTests, ASidewaysDragUncoversTheRowActionsAndPressingOneRunsIt)
{
    TableStage stage(std::make_shared<Rows>(20));
    auto& table = stage.table();
    auto& swipe = table.rowSwipe();
    auto& backend = *stage.shown.backend;
    // Finds an uncovered action button by its normal title, or null when none has it.
    auto buttonTitled = [&](const std::string& title) -> std::shared_ptr<ui::Button> {
        for (auto& button : swipe.buttons())
            if (button->titleForState(ui::ControlState::Normal) == title)
                return button;
        return nullptr;
    };
    // The vertical middle of row 2, which spans 88 to 132.
    const double row2 = 44 * 2 + 20;

    // A leftward drag of 180 points with only 6 points of vertical drift counts as sideways and
    // opens row 2.
    backend.drag({300, row2}, {120, row2 + 6});
    ASSERT_EQ(swipe.openRow(), (ui::IndexPath{0, 2}));
    auto edit = buttonTitled("Edit"), remove = buttonTitled("Delete");
    ASSERT_TRUE(edit && remove);
    // The first action, Edit, touches the table's right edge at x = 400, and Delete sits directly
    // to its left.
    EXPECT_EQ(edit->frame().maxX(), 400) << "the first action at the right edge";
    EXPECT_EQ(remove->frame().maxX(), edit->frame().minX());
    // The cell is shifted left by the buttons' total width, so its right edge meets Delete's left
    // edge.
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 2})->frame().maxX(), remove->frame().minX()) << "the row slid aside";
    EXPECT_EQ(table.contentOffset(), cg::Point(0, 0)) << "a sideways drag does not scroll";
    // The hit test at Delete's centre has to find the button, not the slid cell beneath it.
    EXPECT_TRUE(stage.shown.window->hitTest({remove->frame().midX(), row2}, nullptr) == remove) << "drawn on top, reachable";
    backend.saveSnapshot(snapshotPath("table-row-actions"));

    backend.tap({remove->frame().midX(), row2});
    EXPECT_EQ(stage.screen->performed, (std::vector<std::string>{"Delete 2"}));
    // After a press the row is closed and back at x = 0, with the action recorded just once.
    EXPECT_FALSE(swipe.openRow()) << "the buttons go before the action runs";
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 2})->frame().minX(), 0);

    // A tap elsewhere hides them without selecting; so does a drag back or a scroll.
    backend.drag({300, row2}, {120, row2});
    ASSERT_TRUE(swipe.openRow());
    backend.tap({100, 20});
    EXPECT_FALSE(swipe.openRow());
    EXPECT_TRUE(stage.screen->selected.empty());
    backend.drag({300, row2}, {120, row2});
    // Dragging the open row back to the right closes it.
    backend.drag({150, row2}, {390, row2});
    EXPECT_FALSE(swipe.openRow()) << "dragged back";
    backend.drag({300, row2}, {120, row2});
    // A mainly vertical drag closes the open row and scrolls the table.
    backend.drag({200, 250}, {200, 100});
    EXPECT_FALSE(swipe.openRow()) << "a vertical drag scrolls instead";
    EXPECT_GT(table.contentOffset().y, 100);

    // A short drag slides back; a row without actions does not move.
    table.setContentOffset({0, 0});
    // A 20-point drag is too short to open the row, so it slides back closed.
    backend.drag({300, row2}, {280, row2});
    EXPECT_FALSE(swipe.openRow());
    // Row 1 reports it cannot be edited, so dragging it opens nothing and runs no action.
    stage.screen->editless = 1;
    backend.drag({300, 44 + 20}, {100, 44 + 20});
    EXPECT_FALSE(swipe.openRow());
    EXPECT_EQ(stage.screen->performed.size(), 1u);
}

namespace {

// The window point of each shown row's top, by row.
std::map<ui::IndexPath, double> shownTops(ui::TableView& table)
{
    // Keyed by row so a later call can compare each row's top on screen before and after a change.
    std::map<ui::IndexPath, double> tops;
    // Content y minus the offset gives the top as seen in the view, which is what must not move.
    for (auto& path : table.indexPathsForVisibleRows())
        tops[path] = table.rectForRowAtIndexPath(path).minY() - table.contentOffset().y;
    return tops;
}

}

// Row heights of 50 to 70 points with an estimate of 88: if the table replaced measured heights
// with the estimate on reload, everything above row 19 would shift.
TEST(TableViewTests, RowsAddedBelowLeaveTheShownRowsWhereTheyAre)
{
    // Measured rows of 50 to 70 points over an estimate of 88, scrolled to the end: a reload or
    // an insertion that adds rows below must not move what the user looks at.
    struct Case {
        const char* name;
        std::function<void(ui::TableView&)> add;
    };
    const std::vector<Case> cases{
        {"reload with more rows", [](ui::TableView& table) { table.reloadData(); }},
        {"rows inserted below", [](ui::TableView& table) {
             std::vector<ui::IndexPath> paths;
             for (long r = 20; r < 40; ++r)
                 paths.push_back({0, r});
             table.insertRowsAtIndexPaths(paths, ui::TableViewRowAnimation::Fade);
         }},
        {"a shown row reloaded", [](ui::TableView& table) {
             table.reloadRowsAtIndexPaths({{0, 19}}, ui::TableViewRowAnimation::None);
         }},
    };
    for (auto& c : cases) {
        auto screen = std::make_shared<Growing>();
        // 20 rows, so that scrolling to row 19 reaches the end of the content.
        screen->rows = 20;
        screen->tableView()->setEstimatedRowHeight(88);
        TableStage stage(screen);
        auto& table = stage.table();
        // Scrolling to the bottom measures the rows in view, which are what get compared.
        table.scrollToRowAtIndexPath({0, 19}, ui::TableViewScrollPosition::Bottom, false);
        const auto before = shownTops(table);
        ASSERT_FALSE(before.empty());
        // The model grows to 40 before each change, so the rows added come after row 19.
        screen->rows = 40;
        c.add(table);
        // The flush lets any delayed layout run before positions are compared.
        stage.shown.backend->flush();
        for (auto& [path, top] : before)
            EXPECT_EQ(table.rectForRowAtIndexPath(path).minY() - table.contentOffset().y, top)
                << c.name << ": row " << path.row << " moved";
    }
}

// 100 rows of 44 points with the offset at the largest it allows; each case makes the content, or
// the room for it, smaller.
TEST(TableViewTests, TheOffsetComesBackInsideTheContentWhenItGetsShorter)
{
    struct Case {
        const char* name;
        std::function<void(TableStage&)> shorten;
        long lastRow;
    };
    const std::vector<Case> cases{
        {"reload with fewer rows", [](TableStage& stage) {
             stage.screen->rows = 5;
             stage.table().reloadData();
         }, 4},
        {"rows deleted", [](TableStage& stage) {
             std::vector<ui::IndexPath> paths;
             for (long r = 30; r < 100; ++r)
                 paths.push_back({0, r});
             stage.screen->rows = 30;
             stage.table().deleteRowsAtIndexPaths(paths, ui::TableViewRowAnimation::Fade);
         }, 29},
        {"a taller window", [](TableStage& stage) { stage.shown.backend->resize({400, 700}); }, 99},
    };
    for (auto& c : cases) {
        TableStage stage(std::make_shared<Rows>(100));
        auto& table = stage.table();
        // Start at the deepest offset, so any change that shrinks the scrollable range leaves the
        // offset out of range unless the table clamps it.
        table.setContentOffset(table.maximumContentOffset());
        // The window resize in the third case makes the view taller, so the largest offset drops
        // even though the content keeps its length.
        c.shorten(stage);
        stage.shown.backend->flush();
        // The offset ends at the new largest value, and the last remaining row, e.g. row 29 after
        // the deletes, is shown.
        EXPECT_EQ(table.contentOffset().y, table.maximumContentOffset().y) << c.name;
        EXPECT_EQ(textOf(table.cellForRowAtIndexPath({0, c.lastRow})), "Row 0." + std::to_string(c.lastRow))
            << c.name << ": the last row shows";
    }

    // Above the top (a refresh control showing) the offset stays where it was put.
    TableStage stage(std::make_shared<Rows>(3));
    auto& table = stage.table();
    // A negative offset the height of a refresh control is above the content, and a reload leaves
    // it there instead of pulling it back to 0.
    table.setContentOffset({0, -ui::RefreshControl::height});
    table.reloadData();
    EXPECT_EQ(table.contentOffset().y, -ui::RefreshControl::height);
}

namespace {

// Rows with a button of their own (a row's like button, say).
class RowsWithButtons : public Rows {
public:
    RowsWithButtons() : Rows(10) {}
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override
    {
        // The base makes or reuses the cell and sets its text.
        auto cell = Rows::cellForRowAtIndexPath(table, path);
        // A reused cell already has its button as the last subview, so a second one is added only
        // to a fresh cell.
        if (cell->contentView()->subviews().empty() || !std::dynamic_pointer_cast<ui::Button>(cell->contentView()->subviews().back())) {
            auto button = ui::Button::make({10, 4, 60, 36}, ui::ButtonType::Custom);
            // The action holds the cell weakly, so it never keeps the cell alive, and it logs the
            // text the cell shows at press time, which changes as the cell is reused.
            button->addAction([this, weak = std::weak_ptr<ui::TableViewCell>(cell)](ui::Control&) {
                pressedOn.push_back(textOf(weak.lock()));
            }, ui::ControlEvents::TouchUpInside);
            cell->contentView()->addSubview(button);
        }
        return cell;
    }
    std::vector<std::string> pressedOn;
};

}

TEST(TableViewTests, WhileARowShowsItsActionsAPressElsewhereOnlyHidesThem)
{
    auto screen = std::make_shared<RowsWithButtons>();
    TableStage stage(screen);
    auto& table = stage.table();
    auto& swipe = table.rowSwipe();
    auto& backend = *stage.shown.backend;
    // Middles of rows 2 and 4, 22 points into each 44-point row.
    const double row2 = 44 * 2 + 22, row4 = 44 * 4 + 22;
    auto open = [&] {
        backend.drag({300, row2}, {120, row2});
        ASSERT_EQ(swipe.openRow(), (ui::IndexPath{0, 2}));
    };

    open();
    // x = 40 is inside row 4's button at x 10 to 70.
    backend.tap({40, row4});
    EXPECT_FALSE(swipe.openRow()) << "the press hid the actions";
    EXPECT_TRUE(screen->pressedOn.empty()) << "and did not reach the other row's button";
    // With no row open, the same press reaches the button and logs row 4's text.
    backend.tap({40, row4});
    EXPECT_EQ(screen->pressedOn, (std::vector<std::string>{"Row 0.4"})) << "the next press does";

    // Reloading other rows leaves the open row open; reloading it, or its section, hides it.
    open();
    // Reloading another row leaves row 2 open and its cell still shifted left.
    table.reloadRowsAtIndexPaths({{0, 5}}, ui::TableViewRowAnimation::None);
    EXPECT_EQ(swipe.openRow(), (ui::IndexPath{0, 2}));
    EXPECT_LT(table.cellForRowAtIndexPath({0, 2})->frame().minX(), 0) << "still slid aside";
    // Reloading the open row itself, or its whole section below, closes it and puts the cell back
    // at x = 0.
    table.reloadRowsAtIndexPaths({{0, 2}}, ui::TableViewRowAnimation::None);
    EXPECT_FALSE(swipe.openRow());
    open();
    table.reloadSections({0}, ui::TableViewRowAnimation::None);
    EXPECT_FALSE(swipe.openRow());
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 2})->frame().minX(), 0);
}
