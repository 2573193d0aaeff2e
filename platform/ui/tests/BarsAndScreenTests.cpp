// What the window shows around bars: scroll views under a translucent navigation bar (and over
// the tab bar) keep their first and last rows in view, opaque bars keep the content below them,
// a view added over the tab controller's view covers its bar;
// the main screen is the key window's content; tables deselect when they come back; the detail
// button's glyph and a spinner that turns only its spokes.
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TextView.h"
#include "platform/ui/tests/ControllerTestSupport.h"

#include <gtest/gtest.h>

using namespace uitest;

namespace {

// A table controller with `rows` rows in one section, each titled "Row n". Only row 0 carries the
// detail button.
class Rows : public ui::TableViewController {
public:
    explicit Rows(long rows) : rows(rows) {}
    long numberOfRowsInSection(ui::TableView&, long) override { return rows; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override
    {
        // Cells are reused under the identifier "row", and a new one is made only when none is
        // waiting.
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell)
            cell = ui::TableViewCell::make(ui::TableViewCellStyle::Default, "row");
        cell->textLabel()->setText("Row " + std::to_string(path.row));
        // The accessory is set on every call, because a reused cell may come from row 0 and still
        // show its detail button.
        cell->setAccessoryType(path.row == 0 ? ui::TableViewCellAccessoryType::DetailButton : ui::TableViewCellAccessoryType::None);
        return cell;
    }
    long rows;
};

// The application's shape: a tab bar controller around a navigation controller.
struct Shell {
    // Members are built in the order written: the window, the top controller, the navigation
    // controller around it, then the default tab controller.
    HeadlessWindow shown;
    std::shared_ptr<ui::ViewController> top;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<ui::TabBarController> tabs = std::make_shared<ui::TabBarController>();

    explicit Shell(std::shared_ptr<ui::ViewController> root, cg::Size size = {400, 600})
        : shown(size), top(root), nav(ui::NavigationController::make(root))
    {
        tabs->setViewControllers({nav});
        shown.window->setRootViewController(tabs);
        shown.backend->flush();
    }
    // Passing nullptr converts a view's bounds to window coordinates, so rows and bars can be
    // compared directly.
    cg::Rect inWindow(const ui::View& view) const { return view.convertRectTo(view.bounds(), nullptr); }
    double barBottom() const { return inWindow(*nav->navigationBar()).maxY(); }
    double tabBarTop() const { return inWindow(*tabs->tabBar()).minY(); }
};

// An empty rect comes back when the table gives no cell for the row, so a check on it fails
// instead of dereferencing null.
cg::Rect rowInWindow(ui::TableView& table, long row)
{
    auto cell = table.cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0));
    return cell ? cell->convertRectTo(cell->bounds(), nullptr) : cg::Rect();
}

}

TEST(Bars, TableRowsLieBetweenATranslucentBarAndTheTabBarAndScrollFullyIntoView)
{
    auto rows = std::make_shared<Rows>(40);
    Shell shell(rows);
    auto& table = *rows->tableView();
    ASSERT_TRUE(shell.nav->navigationBar()->isTranslucent());
    EXPECT_EQ(table.frame().minY(), 0) << "the content still lies under a translucent bar";
    // The expected insets are 44 at the top, where the translucent bar lies over the table, 49 at
    // the bottom for the tab bar, and nothing at the sides.
    EXPECT_EQ(table.adjustedContentInset(), cg::EdgeInsets(44, 0, 49, 0));
    EXPECT_EQ(rowInWindow(table, 0).minY(), shell.barBottom()) << "the first row starts below the bar";

    // Scrolled as far as it goes; row 39 is the last of the 40.
    table.setContentOffset(table.maximumContentOffset());
    shell.shown.backend->flush();
    EXPECT_EQ(rowInWindow(table, 39).maxY(), shell.tabBarTop()) << "the last row scrolls out from under the tab bar";

    // With the Top position, the row is placed at the bar's bottom, not at the table's own top
    // edge under the bar.
    table.scrollToRowAtIndexPath(ui::IndexPath::indexPathForRow(5, 0), ui::TableViewScrollPosition::Top, false);
    EXPECT_EQ(rowInWindow(table, 5).minY(), shell.barBottom()) << "a row scrolled to the top is not under the bar";

    // Bars hidden: nothing is covered, and a table at its top stays at the top.
    table.setContentOffset(table.minimumContentOffset());
    shell.nav->setNavigationBarHidden(true, false);
    shell.tabs->tabBar()->setHidden(true);
    shell.shown.backend->flush();
    EXPECT_EQ(table.adjustedContentInset(), cg::EdgeInsets());
    EXPECT_EQ(rowInWindow(table, 0).minY(), 0);
    // Showing the bar again restores the top inset, and row 0 moves back below it.
    shell.nav->setNavigationBarHidden(false, false);
    shell.shown.backend->flush();
    EXPECT_EQ(rowInWindow(table, 0).minY(), shell.barBottom());
    shell.shown.backend->saveSnapshot(snapshotPath("bars-translucent-table"));
}

TEST(Bars, AViewAddedOverTheTabBarControllersViewCoversTheTabBar)
{
    // A save's overlay goes over the whole root view: the tab bar lies under it and takes no
    // clicks, also after the next layout and a change of tab.
    auto rows = std::make_shared<Rows>(5);
    Shell shell(rows);
    auto root = shell.tabs->view();
    // The overlay takes the root view's full bounds, and being added last, it lies above the tab
    // bar within the same view.
    auto overlay = ui::View::make(root->bounds());
    overlay->setBackgroundColor(cg::Color(0.1, 0.1, 0.1, 0.5));
    root->addSubview(overlay);
    // A forced layout and flush must not bring the tab bar back above the overlay.
    root->setNeedsLayout();
    shell.shown.backend->flush();
    // 20 points below the tab bar's top edge, in the middle of the 400-wide window.
    const cg::Point onBar(200, shell.tabBarTop() + 20);
    EXPECT_EQ(shell.shown.window->hitTest(onBar, nullptr), overlay);
    // Adding a second tab and selecting it changes the tab controller's children, and the overlay
    // must still be what a click hits.
    shell.tabs->setViewControllers({shell.nav, ui::NavigationController::make(std::make_shared<Rows>(2))});
    shell.tabs->setSelectedIndex(1);
    shell.shown.backend->flush();
    EXPECT_EQ(shell.shown.window->hitTest(onBar, nullptr), overlay) << "after a change of tab";
    EXPECT_EQ(shell.shown.window->hitTest({200, 300}, nullptr), overlay);
    shell.shown.backend->saveSnapshot(snapshotPath("bars-overlay-over-tab-bar"));
}

TEST(Bars, AnOpaqueBarKeepsTheContentBelowItUnadjusted)
{
    auto rows = std::make_shared<Rows>(40);
    Shell shell(rows);
    shell.nav->navigationBar()->setTranslucent(false);
    shell.shown.backend->flush();
    auto& table = *rows->tableView();
    // An opaque bar shortens the table instead: it starts at 44 and is 600 − 44 = 556 high, at the
    // full width of 400.
    EXPECT_EQ(table.frame(), cg::Rect(0, 44, 400, 556));
    EXPECT_EQ(table.adjustedContentInset().top, 0) << "nothing of the table lies under the bar";
    EXPECT_EQ(table.contentOffset().y, 0);
    EXPECT_EQ(rowInWindow(table, 0).minY(), 44);
}

TEST(Bars, TextUnderATranslucentBarStartsBelowIt)
{
    // The composer's shape: a text view 10 points from the top of a plain screen.
    auto screen = std::make_shared<ui::ViewController>();
    Shell shell(screen);
    auto text = ui::TextView::make(cg::Rect(5, 10, 390, 580));
    screen->view()->addSubview(text);
    shell.shown.backend->flush();
    // The bar's bottom is at 44 and the text view starts at 10, so 44 − 10 = 34 points of it lie
    // under the bar.
    EXPECT_EQ(text->safeAreaInsets().top, 34);
    ASSERT_TRUE(text->becomeFirstResponder());
    shell.shown.backend->typeText("first line");
    shell.shown.backend->flush();
    cg::Rect caret = text->convertRectTo(text->caretRect(), nullptr);
    EXPECT_GE(caret.minY(), shell.barBottom()) << "the typed line shows below the bar";

    // A view placed below the bar by its screen is not covered and not moved.
    auto below = ui::TextView::make(cg::Rect(5, 50, 390, 100));
    screen->view()->addSubview(below);
    EXPECT_EQ(below->safeAreaInsets(), cg::EdgeInsets());
    EXPECT_EQ(below->contentOffset().y, 0);
}

TEST(MainScreen, IsTheKeyWindowsContentAndFollowsItsSize)
{
    {
        // A 1024 by 720 window at scale 2, and the main screen reports both.
        HeadlessWindow shown({1024, 720}, 2);
        EXPECT_EQ(ui::Screen::mainScreen().bounds(), cg::Rect(0, 0, 1024, 720));
        EXPECT_EQ(ui::Screen::mainScreen().scale(), 2);
        shown.backend->resize({800, 500});
        EXPECT_EQ(ui::Screen::mainScreen().bounds(), cg::Rect(0, 0, 800, 500)) << "after a resize";
    }
    EXPECT_EQ(ui::Screen::mainScreen().bounds(), ui::Screen::defaultBounds) << "no window: the default screen";
    EXPECT_EQ(ui::Screen::mainScreen().scale(), 1);
}

TEST(TableSelection, ClearsWhenTheTableAppearsAgainAndOnReload)
{
    auto rows = std::make_shared<Rows>(10);
    Shell shell(rows);
    auto& table = *rows->tableView();
    auto second = ui::IndexPath::indexPathForRow(2, 0);
    // Tapping row 2's centre selects it; `second` is that row's index path.
    shell.shown.backend->tap(rowInWindow(table, 2).center());
    ASSERT_EQ(table.indexPathForSelectedRow(), second);

    // Pushing and popping makes the table appear again, which clears its selection by default.
    shell.nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    shell.nav->popViewControllerAnimated(false);
    shell.shown.backend->flush();
    EXPECT_FALSE(table.indexPathForSelectedRow()) << "back at the table, nothing is selected";
    EXPECT_FALSE(table.cellForRowAtIndexPath(second)->isSelected());

    rows->setClearsSelectionOnViewWillAppear(false);
    table.selectRowAtIndexPath(second, false, ui::TableViewScrollPosition::None);
    shell.nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    shell.nav->popViewControllerAnimated(false);
    EXPECT_EQ(table.indexPathForSelectedRow(), second) << "kept when told to";

    // Reloading one row drops its selection, and reloadData later drops any selection.
    table.reloadRowsAtIndexPaths({second}, ui::TableViewRowAnimation::None);
    EXPECT_FALSE(table.indexPathForSelectedRow()) << "a reloaded row comes back unselected";
    table.selectRowAtIndexPath(second, false, ui::TableViewScrollPosition::None);
    table.reloadData();
    EXPECT_FALSE(table.indexPathForSelectedRow());
}

TEST(TableCellLooks, TheDetailButtonDrawsItsGlyph)
{
    auto rows = std::make_shared<Rows>(3);
    // Scale 2, with the table as the window's root and no bars. Row 0 has the detail button.
    HeadlessWindow shown({320, 200}, 2);
    shown.window->setRootViewController(rows);
    shown.backend->flush();
    auto cell = rows->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(cell);
    cg::Rect ring = cell->convertRectTo(cell->accessoryButtonFrame(), nullptr);
    // The middle of the ring, a little below its centre: the stem of the "i".
    cg::Color stem = shown.backend->colorAt({ring.midX(), ring.midY() + 2});
    // The colour 2 points below the ring's centre must be tinted, low in red and high in blue.
    EXPECT_LT(stem.red, 0.5) << "tinted, not the white inside of an empty ring";
    EXPECT_GT(stem.blue, 0.7);
    shown.backend->saveSnapshot(snapshotPath("detail-button"));
}

TEST(ActivityIndicatorLooks, OnlyTheSpokesTurnNotTheBackground)
{
    double now = 100;
    // The animator reads time from `now`, captured by reference, so the test decides how far the
    // spinner has turned.
    ui::Animator::shared().setClockForTesting([&] { return now; });
    {
        HeadlessWindow shown({100, 100});
        auto spinner = ui::ActivityIndicatorView::make(ui::ActivityIndicatorViewStyle::Large);
        spinner->setBackgroundColor(cg::Color(0.5, 0.5, 0.5, 1));
        spinner->setCenter({50, 50});
        shown.window->addSubview(spinner);
        // Started at 100, then moved on by 0.125 and ticked once, so the spinner has advanced
        // before the frame is drawn.
        spinner->startAnimating();
        now += 0.125; // an eighth of a turn
        ui::Animator::shared().tick();
        shown.backend->flush();
        cg::Rect square = spinner->frame();
        // One point in from the top-left and two in from the bottom-right, both inside the grey
        // square. If the whole view turned, these corners would no longer be grey.
        for (cg::Point corner : {cg::Point(square.minX() + 1, square.minY() + 1), cg::Point(square.maxX() - 2, square.maxY() - 2)})
            EXPECT_TRUE(near(shown.backend->colorAt(corner), cg::Color(0.5, 0.5, 0.5, 1)))
                << "the square's corner at " << corner.x << "," << corner.y << " stays grey";
        // Two points right of the square the colour must be white, so nothing turned reaches
        // outside the square.
        EXPECT_TRUE(near(shown.backend->colorAt({square.maxX() + 2, square.midY()}), cg::Color::whiteColor()))
            << "nothing turns out past the square";
        spinner->stopAnimating();
    }
    // Cleared after the window's block, because the installed clock refers to `now`, a local that
    // ends with the test.
    ui::Animator::shared().setClockForTesting({});
}
