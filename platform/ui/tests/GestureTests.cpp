/*
 * Tests gesture recognisers on a headless window: long-press timing, cancelling of the view's own
 * touch, failing on movement, and which recogniser of a touch wins against the pan recognisers of
 * enclosing scroll views. Row records every state reported through its action and counts the
 * touches that end or are cancelled. Together is a delegate that can refuse to begin or allow
 * simultaneity, and DragInScroll builds a fresh scroll view stage for each case. The timed steps
 * run the main RunLoop with runUntil or runFor, both bounded by a limit in seconds.
 */
#include "UiTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Control.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

using namespace ui;
using cg::Rect;
using State = GestureRecognizer::State;

namespace {

// Records each state a recogniser reports and the touches its view got.
class Row : public View {
public:
    // The constructor is protected, so the object is built with new; every row is 300 by 100 at
    // the origin.
    static std::shared_ptr<Row> make() { return std::shared_ptr<Row>(new Row(Rect(0, 0, 300, 100))); }
    // The recogniser's action: it stores the state it has at each call, so the vector lists the
    // transitions in order.
    void report(GestureRecognizer& recognizer) { states.push_back(recognizer.state()); }
    // These overrides do not call View's, so the touch stops at the row, and only the counts are
    // kept.
    void touchesEnded(const TouchSet&, const Event&) override { ++ended; }
    void touchesCancelled(const TouchSet&, const Event&) override { ++cancelled; }
    std::vector<State> states;
    int ended = 0;
    int cancelled = 0;

protected:
    using View::View;
};

}

// The minimum duration is lowered from its default of 0.5 to 0.1 s. No state appears on the press
// itself; runUntil waits up to 2 s for Began. Recognition must cancel the row's touch, so the
// later release adds nothing to ended. A tap shorter than 0.1 s then reaches the row as an ended
// touch.
TEST(LongPress, ReportsEveryStateAfterTheMinimumDurationAndCancelsTheViewsTouch)
{
    uitest::HeadlessWindow w;
    auto row = Row::make();
    w.window->addSubview(row);
    auto press = LongPressGestureRecognizer::make(row, &Row::report);
    EXPECT_EQ(press->minimumPressDuration(), 0.5);
    press->setMinimumPressDuration(0.1);
    row->addGestureRecognizer(press);

    w.backend->pointerDown({50, 50});
    EXPECT_TRUE(row->states.empty());
    // runUntil returns false once 2 s pass without a state, and ASSERT then stops the test.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !row->states.empty(); }, 2));
    EXPECT_EQ(row->cancelled, 1) << "the row's own touch ends once the press is recognised";
    w.backend->pointerMove({60, 55});
    w.backend->pointerUp({60, 55});
    EXPECT_EQ(row->states, (std::vector<State>{State::Began, State::Changed, State::Ended}));
    EXPECT_EQ(row->ended, 0);
    EXPECT_EQ(press->state(), State::Possible) << "ready for the next press";

    // A short tap is no long press and reaches the row.
    row->states.clear();
    w.backend->tap({50, 50});
    // Runs past the 0.1 s minimum, so a press wrongly recognised after the release would show up
    // in states.
    ns::RunLoop::main().runFor(0.2);
    EXPECT_TRUE(row->states.empty());
    EXPECT_EQ(row->ended, 1);
}

// The 30-point move comes before the 0.1 s have passed, so the press fails and reports nothing.
// With a zero duration, Began is already there when pointerDown returns. The row is at the origin,
// so its coordinates equal the window's.
TEST(LongPress, MovingTooFarFailsAndZeroDurationBeginsAtOnce)
{
    uitest::HeadlessWindow w;
    auto row = Row::make();
    w.window->addSubview(row);
    auto press = LongPressGestureRecognizer::make(row, &Row::report);
    press->setMinimumPressDuration(0.1);
    row->addGestureRecognizer(press);
    w.backend->pointerDown({50, 50});
    w.backend->pointerMove({80, 50});
    ns::RunLoop::main().runFor(0.2);
    w.backend->pointerUp({80, 50});
    EXPECT_TRUE(row->states.empty());

    auto drag = LongPressGestureRecognizer::make(row, &Row::report);
    drag->setMinimumPressDuration(0);
    // Only the zero-duration recogniser remains to see the next touches.
    row->removeGestureRecognizer(press.get());
    row->addGestureRecognizer(drag);
    w.backend->pointerDown({10, 10});
    EXPECT_EQ(row->states, (std::vector<State>{State::Began}));
    EXPECT_EQ(drag->locationInView(row.get()), cg::Point(10, 10));
    w.backend->pointerMove({200, 90});
    EXPECT_EQ(drag->locationInView(row.get()), cg::Point(200, 90));
    w.window->sendPointerCancelled();
    EXPECT_EQ(row->states, (std::vector<State>{State::Began, State::Changed, State::Cancelled}));
}

namespace {

// Lets its recogniser go with any other, or refuses to let it begin.
struct Together : GestureRecognizerDelegate {
    // Defaults: the recogniser may begin, but not together with others.
    bool together = false;
    bool begins = true;
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begins; }
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&, GestureRecognizer&) override { return together; }
};

// A row with a drag recogniser (a press of 0 s) inside a scroll view that can scroll.
struct DragInScroll {
    uitest::HeadlessWindow w {{300, 300}};
    std::shared_ptr<ScrollView> scroll = ScrollView::make(Rect(0, 0, 300, 300));
    std::shared_ptr<Row> row = Row::make();
    std::shared_ptr<LongPressGestureRecognizer> drag = LongPressGestureRecognizer::make(row, &Row::report);
    std::shared_ptr<Together> delegate = std::make_shared<Together>();
    DragInScroll()
    {
        scroll->setContentSize({300, 1000});
        w.window->addSubview(scroll);
        scroll->addSubview(row);
        drag->setMinimumPressDuration(0);
        drag->setDelegate(delegate);
        row->addGestureRecognizer(drag);
    }
};

}

// The drag goes 80 points up, from y 90 to y 10, in 4 steps: Began on the press, 4 Changed, then
// Ended. If the drag begins alone, the scroll view stays at 0. Together, both act and the offset
// reaches 80. If the drag is refused, it reports nothing and the scroll view takes all 80.
TEST(GestureExclusivity, TheRecogniserThatBeginsMakesTheOthersOfTheTouchFailUnlessTheyGoTogether)
{
    struct Case {
        const char* name;
        bool together;
        bool begins;
        double scrolled; // by the drag of 80 points up
        std::vector<State> states;
    } cases[] = {
        {"alone", false, true, 0, {State::Began, State::Changed, State::Changed, State::Changed, State::Changed, State::Ended}},
        {"together", true, true, 80, {State::Began, State::Changed, State::Changed, State::Changed, State::Changed, State::Ended}},
        {"refused", false, false, 80, {}},
    };
    for (const auto& c : cases) {
        // A new stage for each case, so states and the offset start empty and at zero.
        DragInScroll stage;
        stage.delegate->together = c.together;
        stage.delegate->begins = c.begins;
        stage.w.backend->drag({50, 90}, {50, 10}, 4);
        EXPECT_EQ(stage.row->states, c.states) << c.name;
        EXPECT_NEAR(stage.scroll->contentOffset().y, c.scrolled, 0.01) << c.name;
        // After each touch the scroll view's pan recogniser must be back to Possible.
        EXPECT_EQ(stage.scroll->panGestureRecognizer()->state(), State::Possible) << c.name << ": ready for the next touch";
    }
}

// With the drag recogniser removed, a 0.1 s long press is the only competitor of the scroll view's
// pan.
TEST(GestureExclusivity, ALongPressHeldKeepsTheScrollViewStillAndAScrollViewWhoseContentFitsLeavesTheDragToItsOuter)
{
    DragInScroll stage;
    stage.row->removeGestureRecognizer(stage.drag.get());
    auto press = LongPressGestureRecognizer::make(stage.row, &Row::report);
    press->setMinimumPressDuration(0.1);
    stage.row->addGestureRecognizer(press);
    stage.w.backend->pointerDown({50, 90});
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !stage.row->states.empty(); }, 2));
    // Eight moves of 10 points, from y 80 to y 10, all after the press was recognised.
    for (double y = 80; y >= 10; y -= 10)
        stage.w.backend->pointerMove({50, y});
    stage.w.backend->pointerUp({50, 10});
    EXPECT_EQ(stage.scroll->contentOffset().y, 0) << "the press took the touch";
    EXPECT_EQ(stage.row->states.back(), State::Ended);

    // An inner scroll view whose content fits takes no drag; the outer one scrolls.
    auto inner = ScrollView::make(Rect(0, 150, 300, 100));
    // The content size equals the frame, so there is nothing to scroll inside it.
    inner->setContentSize({300, 100});
    stage.scroll->addSubview(inner);
    stage.w.backend->drag({50, 240}, {50, 160}, 4);
    EXPECT_NEAR(stage.scroll->contentOffset().y, 80, 0.01);
    EXPECT_EQ(inner->contentOffset().y, 0);
    // One whose content is longer takes it, and the outer one stays.
    inner->setContentSize({300, 400});
    // The outer view was scrolled 80, so window y 160 is content y 240, inner y 90, inside the
    // inner view. The 60-point drag now goes to the inner view alone.
    stage.w.backend->drag({50, 160}, {50, 100}, 4);
    EXPECT_NEAR(stage.scroll->contentOffset().y, 80, 0.01);
    EXPECT_NEAR(inner->contentOffset().y, 60, 0.01);
}
