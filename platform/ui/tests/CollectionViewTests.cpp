// Collection views: flow layout from the delegate, reuse by identifier, batch updates, and
// reordering by interactive movement.
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/tests/ControllerTestSupport.h"

#include <gtest/gtest.h>

using namespace uitest;

namespace {

// Counts every construction in made, so a test can tell new cells from reused ones after resetting
// it.
class Tile : public ui::CollectionViewCell {
public:
    explicit Tile(const cg::Rect& frame) : ui::CollectionViewCell(frame) { ++made; }
    std::string name;
    static inline int made = 0;
};

// Squares a third of the width wide less 10, insets of 5, rows 10 apart.
class Strip : public ui::CollectionViewDataSource, public ui::CollectionViewDelegateFlowLayout {
public:
    // The model the data source reads; moves logs each move the collection view reports.
    std::vector<std::string> items;
    std::vector<std::pair<ui::IndexPath, ui::IndexPath>> moves;

    long numberOfItemsInSection(ui::CollectionView&, long) override { return long(items.size()); }
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& path) override
    {
        // Dequeues by the "cell" identifier that StripStage registers for Tile, which is why the
        // cast to Tile holds.
        auto cell = std::static_pointer_cast<Tile>(view.dequeueReusableCellWithReuseIdentifier("cell", path));
        cell->name = items[size_t(path.item())];
        return cell;
    }
    bool canMoveItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override { return true; }
    // Removes the item, then inserts it at to.item() in the shortened list. With items 0 to 5 and
    // a move from 0 to 4, the list becomes item1 item2 item3 item4 item0 item5.
    void moveItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& from, const ui::IndexPath& to) override
    {
        moves.push_back({from, to});
        auto item = items[size_t(from.item())];
        items.erase(items.begin() + from.item());
        items.insert(items.begin() + to.item(), item);
    }
    cg::Size sizeForItemAtIndexPath(ui::CollectionView& view, ui::CollectionViewFlowLayout&, const ui::IndexPath&) override
    {
        // With the 330-wide view the side is 330 / 3 - 10 = 100. Three squares plus insets of 5
        // leave 20, or two gaps of 10, giving x origins of 5, 115 and 225.
        double side = view.bounds().width() / 3 - 10;
        return {side, side};
    }
    cg::EdgeInsets insetForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, long) override { return {5, 5, 5, 5}; }
};

struct StripStage {
    HeadlessWindow shown{{330, 300}};
    std::shared_ptr<Strip> strip = std::make_shared<Strip>();
    std::shared_ptr<ui::CollectionView> view;
    explicit StripStage(int count)
    {
        for (int i = 0; i < count; ++i)
            strip->items.push_back("item" + std::to_string(i));
        // Delegate and data source are handed over as weak_ptr, so the stage's strip is what keeps
        // them alive.
        view = ui::CollectionView::make({0, 0, 330, 300}, std::make_shared<ui::CollectionViewFlowLayout>());
        view->registerClass<Tile>("cell");
        view->setDelegate(std::weak_ptr<ui::CollectionViewDelegateFlowLayout>(strip));
        view->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(strip));
        shown.window->addSubview(view);
        // Flushes so layout has run and visible cells exist before the test queries frames or
        // cells.
        shown.backend->flush();
    }
    std::string nameAt(long item)
    {
        // The view returns no cell for an item that is not on screen, which shows up as "(none)".
        auto cell = std::static_pointer_cast<Tile>(view->cellForItemAtIndexPath({0, item}));
        return cell ? cell->name : "(none)";
    }
};

}

TEST(CollectionViewTests, FlowLayoutFromTheDelegateAndReuseOnScroll)
{
    Tile::made = 0;
    StripStage stage(60);
    auto& view = *stage.view;
    EXPECT_EQ(view.frameForItemAtIndexPath({0, 0}), cg::Rect(5, 5, 100, 100));
    EXPECT_EQ(view.frameForItemAtIndexPath({0, 2}), cg::Rect(225, 5, 100, 100));
    EXPECT_EQ(view.frameForItemAtIndexPath({0, 3}), cg::Rect(5, 115, 100, 100)) << "a new row past the width";
    // 60 items at 3 per row make 20 rows: 5 + 2000 + 19 × 10 + 5 = 2200.
    EXPECT_EQ(view.contentSize().height, 5 + 20 * 100 + 19 * 10 + 5);
    // Rows start at y 5, 115 and 225 within the 300-high view, so 3 rows of 3 are visible.
    EXPECT_EQ(view.visibleCells().size(), 9u);
    // x 150 and y 150 both fall in the 115 to 215 span: second column, second row, which is item
    // 4.
    EXPECT_EQ(view.indexPathForItemAtPoint({150, 150}), (ui::IndexPath{0, 4}));
    // x 110 lies in the gap between 105 and 115.
    EXPECT_EQ(view.indexPathForItemAtPoint({110, 50}), std::nullopt) << "the gap between items";
    // Scrolls to the end in 45-point steps. At most 12 cells ever made shows reuse, and item 0 has
    // left the screen.
    for (double y = 0; y < view.contentSize().height - 300; y += 45)
        view.setContentOffset({0, y});
    EXPECT_LE(Tile::made, 12) << "cells are reused";
    EXPECT_EQ(stage.nameAt(0), "(none)");
}

TEST(CollectionViewTests, BatchUpdatesCompleteOnTheNextTurn)
{
    StripStage stage(2);
    bool finished = false;
    stage.view->performBatchUpdates([&] {
        stage.strip->items.insert(stage.strip->items.begin(), "new");
        stage.view->insertItemsAtIndexPaths({{0, 0}});
    }, [&](bool done) { finished = done; });
    // The completion has not run yet, but the inserted item is already visible and item1 has
    // shifted to index 2.
    EXPECT_FALSE(finished);
    EXPECT_EQ(stage.nameAt(0), "new");
    EXPECT_EQ(stage.nameAt(2), "item1");
    settle();
    EXPECT_TRUE(finished);

    bool empty = false;
    // A null updates block with only a completion still completes after settling.
    stage.view->performBatchUpdates(nullptr, [&](bool) { empty = true; });
    settle();
    EXPECT_TRUE(empty) << "an empty batch still completes";
}

TEST(CollectionViewTests, InteractiveMovementReordersThroughTheMoveCall)
{
    StripStage stage(6);
    auto& view = *stage.view;
    auto moving = view.cellForItemAtIndexPath({0, 0});
    ASSERT_TRUE(view.beginInteractiveMovementForItemAtIndexPath({0, 0}));
    EXPECT_FALSE(view.beginInteractiveMovementForItemAtIndexPath({0, 1})) << "one movement at a time";
    cg::Point target = view.frameForItemAtIndexPath({0, 4}).center();
    view.updateInteractiveMovementTargetPosition(target);
    EXPECT_EQ(moving->center(), target) << "the item follows the pointer";
    // Item 1 moves into item 0's old slot while item 0 is carried toward slot 4.
    EXPECT_EQ(view.cellForItemAtIndexPath({0, 1})->frame(), view.frameForItemAtIndexPath({0, 0}))
        << "the others make room";
    EXPECT_TRUE(stage.strip->moves.empty());
    // The data source hears of the move only when the movement ends, as one call from 0 to 4.
    view.endInteractiveMovement();
    ASSERT_EQ(stage.strip->moves.size(), 1u);
    EXPECT_EQ(stage.strip->moves[0], (std::pair<ui::IndexPath, ui::IndexPath>{{0, 0}, {0, 4}}));
    EXPECT_EQ(stage.nameAt(4), "item0");
    EXPECT_EQ(stage.nameAt(0), "item1");

    ASSERT_TRUE(view.beginInteractiveMovementForItemAtIndexPath({0, 2}));
    view.updateInteractiveMovementTargetPosition(view.frameForItemAtIndexPath({0, 5}).center());
    // Cancelling puts item 2 back in its own frame and makes no move call.
    view.cancelInteractiveMovement();
    EXPECT_EQ(stage.strip->moves.size(), 1u) << "a cancelled movement moves nothing";
    EXPECT_EQ(view.cellForItemAtIndexPath({0, 2})->frame(), view.frameForItemAtIndexPath({0, 2}));
}
