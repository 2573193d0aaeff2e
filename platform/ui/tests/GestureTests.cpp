#include "UiTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Control.h"
#include "platform/ui/LongPressGestureRecognizer.h"

#include <gtest/gtest.h>

using namespace ui;
using cg::Rect;
using State = GestureRecognizer::State;

namespace {

// Records each state a recogniser reports and the touches its view got.
class Row : public View {
public:
    static std::shared_ptr<Row> make() { return std::shared_ptr<Row>(new Row(Rect(0, 0, 300, 100))); }
    void report(GestureRecognizer& recognizer) { states.push_back(recognizer.state()); }
    void touchesEnded(const TouchSet&, const Event&) override { ++ended; }
    void touchesCancelled(const TouchSet&, const Event&) override { ++cancelled; }
    std::vector<State> states;
    int ended = 0;
    int cancelled = 0;

protected:
    using View::View;
};

}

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
    ns::RunLoop::main().runFor(0.2);
    EXPECT_TRUE(row->states.empty());
    EXPECT_EQ(row->ended, 1);
}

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
