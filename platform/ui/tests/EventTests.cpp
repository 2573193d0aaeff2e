/*
 * Tests hit-testing, touch delivery along the responder chain, click counting and control events
 * on a headless window. TouchLog views append "name phase" to a shared log and either keep each
 * touch or hand it to View's handler, so the log shows how far a touch went. Button counts
 * TouchUpInside through its tapped method. Each test builds a view tree on a
 * uitest::HeadlessWindow, drives input through its backend or the window's send calls, then
 * compares the log, counters or control state with what is expected.
 */
#include "UiTestSupport.h"

#include "platform/ui/Animator.h"
#include "platform/ui/Control.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

using namespace ui;
using cg::Rect;

namespace {

// Records what reaches it; optionally keeps the touches instead of passing them on.
class TouchLog : public View {
public:
    // The constructor is protected, so make_shared cannot reach it and the object is built with
    // new. The log is only pointed to, not owned, and must outlive the view; every test keeps it
    // as a local declared before the views.
    static std::shared_ptr<TouchLog> make(const Rect& frame, std::vector<std::string>* log, std::string name, bool handles)
    {
        auto view = std::shared_ptr<TouchLog>(new TouchLog(frame));
        view->m_log = log;
        view->m_name = std::move(name);
        view->m_handles = handles;
        return view;
    }
    // Each phase is logged first, and View's handler runs only when the view does not keep
    // touches. The delivery test relies on that call to see an unkept touch reach the superview.
    void touchesBegan(const TouchSet& t, const Event& e) override { if (note("began", t)) View::touchesBegan(t, e); }
    void touchesMoved(const TouchSet& t, const Event& e) override { if (note("moved", t)) View::touchesMoved(t, e); }
    void touchesEnded(const TouchSet& t, const Event& e) override { if (note("ended", t)) View::touchesEnded(t, e); }
    void touchesCancelled(const TouchSet& t, const Event& e) override { if (note("cancelled", t)) View::touchesCancelled(t, e); }
    cg::Point lastLocation;
    int lastTapCount = 0;

protected:
    using View::View;

private:
    // True when the touch goes on up the chain.
    bool note(const char* what, const TouchSet& t)
    {
        // Reads only the first touch, so the set must not be empty; the location is in this view's
        // own coordinates.
        lastLocation = t.front()->locationInView(this);
        lastTapCount = t.front()->tapCount();
        m_log->push_back(m_name + " " + what);
        // A view made with handles = true stops the touch here.
        return !m_handles;
    }
    std::vector<std::string>* m_log = nullptr;
    std::string m_name;
    bool m_handles = false;
};

// A plain Control whose tapped method counts presses, used as a target of addTarget.
class Button : public Control {
public:
    static std::shared_ptr<Button> make(const Rect& frame) { return std::shared_ptr<Button>(new Button(frame)); }
    int taps = 0;
    void tapped() { ++taps; }

protected:
    using Control::Control;
};

}

// Frames nest, so the window points below are offsets summed along the tree. Hidden at (60,60) in
// front, which is at (50,50), covers window (110..130, 110..130), so (115,115) lands on it yet
// must give front. Outside spans window 130..210 while front ends at 150: (135,135) is in both,
// but (175,175) is past front's edge and falls back to back.
TEST(HitTesting, FindsTheFrontmostInteractiveViewUnderThePoint)
{
    uitest::HeadlessWindow w;
    auto back = View::make(Rect(0, 0, 200, 200));
    auto front = View::make(Rect(50, 50, 100, 100));
    auto hidden = View::make(Rect(60, 60, 20, 20));
    auto faded = View::make(Rect(90, 60, 20, 20));
    auto inert = View::make(Rect(60, 90, 20, 20));
    auto outside = View::make(Rect(80, 80, 80, 80)); // sticks out of `front`
    hidden->setHidden(true);
    faded->setAlpha(0.005);
    inert->setUserInteractionEnabled(false);
    w.window->addSubview(back);
    back->addSubview(front);
    for (auto& v : {hidden, faded, inert, outside})
        front->addSubview(v);
    auto disabled = Button::make(Rect(10, 10, 30, 30));
    disabled->setEnabled(false);
    back->addSubview(disabled);

    // Points are in window coordinates; expected nullptr means no view at all, and why is printed
    // on a failure.
    struct Case {
        cg::Point point;
        std::shared_ptr<View> expected;
        const char* why;
    } cases[] = {
        {{5, 5}, back, "only the back view is there"},
        {{55, 55}, front, "front covers back"},
        {{115, 115}, front, "hidden views take no touches"},
        {{145, 115}, front, "nearly transparent views take no touches"},
        {{115, 145}, front, "views without interaction take no touches"},
        {{135, 135}, outside, "the part of a subview inside its superview"},
        {{175, 175}, back, "the part of a subview outside its superview is not hit"},
        {{20, 20}, back, "a disabled control lets touches through"},
        {{250, 250}, w.window, "the window itself"},
        {{500, 500}, nullptr, "outside the window"},
    };
    // Compares raw pointers because the expected views and the window are held as different
    // shared_ptr types.
    for (const auto& c : cases)
        EXPECT_EQ(w.window->hitTest(c.point, nullptr).get(), c.expected.get()) << c.why;
}

// Outer at (10,10) keeps its touches, and inner at (20,30) inside it passes them on. Inner
// therefore covers window (30..80, 40..90), so the drag from (40,50) begins in inner. Its last
// location is (300,280) less inner's window origin (30,40), which is (270,240), even though the
// end point is far outside both views.
TEST(TouchDelivery, TouchesGoToTheHitViewAndUnhandledOnesUpTheChain)
{
    uitest::HeadlessWindow w;
    std::vector<std::string> log;
    auto outer = TouchLog::make(Rect(10, 10, 200, 200), &log, "outer", true);
    auto inner = TouchLog::make(Rect(20, 30, 50, 50), &log, "inner", false);
    w.window->addSubview(outer);
    outer->addSubview(inner);

    // With 2 steps the drag gives a began, two moves and an ended, each logged by inner and then
    // by outer.
    w.backend->drag({40, 50}, {300, 280}, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"inner began", "outer began", "inner moved", "outer moved", "inner moved",
                       "outer moved", "inner ended", "outer ended"}));
    // The touch stays with the view it began in, wherever it goes, in that view's coordinates.
    EXPECT_EQ(inner->lastLocation, cg::Point(300 - 30, 280 - 40));

    // (15,15) lies inside outer but above and left of inner, so only outer sees the tap.
    log.clear();
    w.backend->tap({15, 15});
    EXPECT_EQ(log, (std::vector<std::string>{"outer began", "outer ended"}));
}

// The view is taken out between the press and the release. The release must then reach it as a
// cancel rather than an ended.
TEST(TouchDelivery, RemovingTheTouchedViewCancelsItsTouch)
{
    uitest::HeadlessWindow w;
    std::vector<std::string> log;
    auto view = TouchLog::make(Rect(0, 0, 100, 100), &log, "v", true);
    w.window->addSubview(view);
    w.backend->pointerDown({10, 10});
    view->removeFromSuperview();
    w.backend->pointerUp({10, 10});
    EXPECT_EQ(log, (std::vector<std::string>{"v began", "v cancelled"}));
}

// After the first click of a sequence, the old view is swapped for a new one and the window is
// told its content changed. The presses that continue the sequence at (150,50) and (151,51) must
// then reach nobody, so the log stays as it was. A press at (250,150) is far enough away to start
// a new sequence, which goes to next.
TEST(TouchDelivery, TheRestOfAMultiClickThatChangedTheContentIsDropped)
{
    uitest::HeadlessWindow w;
    std::vector<std::string> log;
    auto first = TouchLog::make(Rect(0, 0, 400, 300), &log, "first", true);
    w.window->addSubview(first);

    // Without a change, the second press of a double-click reaches the view (a word selection).
    w.backend->tap({50, 50});
    w.backend->tap({50, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"first began", "first ended", "first began", "first ended"}));

    // The first click of a later double-click brings other content (a pushed screen).
    log.clear();
    w.backend->tap({150, 50});
    first->removeFromSuperview();
    auto next = TouchLog::make(Rect(0, 0, 400, 300), &log, "next", true);
    w.window->addSubview(next);
    // This call marks the change that makes the rest of the sequence be dropped.
    w.window->contentDidChange();
    w.backend->tap({150, 50});
    w.backend->tap({151, 51});
    EXPECT_EQ(log, (std::vector<std::string>{"first began", "first ended"})) << "the rest of the click went to what came";
    // A press elsewhere begins a new click sequence, which the new content takes.
    w.backend->tap({250, 150});
    EXPECT_EQ(log, (std::vector<std::string>{"first began", "first ended", "next began", "next ended"}));
}

TEST(TouchDelivery, PressesAreCountedIntoADoubleClickByWhenTheyHappenedNotWhenTheyAreHandled)
{
    uitest::HeadlessWindow w;
    std::vector<std::string> log;
    auto view = TouchLog::make(Rect(0, 0, 400, 300), &log, "v", true);
    w.window->addSubview(view);
    double handled = 1000;
    // The clock is a shared singleton, so it is reset to nullptr at the end. The checks in the
    // loop are EXPECTs, so that reset is always reached.
    Animator::shared().setClockForTesting([&] { return handled; });
    struct Press {
        const char* what;
        double happened, handled;
        int tapCount;
    } const presses[] = {
        {"a first click", 50.00, 1000.0, 1},
        // A busy program handles the second press of a double-click a second late.
        {"its second press, handled late", 50.25, 1001.0, 2},
        {"a press soon handled, long after the last", 51.00, 1001.1, 1},
        {"then one a moment after", 51.20, 1001.2, 2},
        // The backend's clock went round: no double-click across it.
        {"a press whose time lies before the last", 10.00, 1001.3, 1},
    };
    for (const auto& p : presses) {
        handled = p.handled;
        w.window->sendPointerDown({50, 50}, p.happened);
        // The release comes 0.05 s after its press, by the backend's time.
        w.window->sendPointerUp({50, 50}, p.happened + 0.05);
        EXPECT_EQ(view->lastTapCount, p.tapCount) << p.what;
    }
    Animator::shared().setClockForTesting(nullptr);
}

// The button covers (100..180, 100..140). A release at (200,150), 20 and 10 points outside, still
// counts as a tap. Moving out to (400,300) clears the highlight and fires exit, coming back fires
// enter, and a release far outside fires only TouchUpOutside, so taps stays at 2.
TEST(Controls, TouchUpInsideFiresOnlyForAReleaseInsideTheTrackingArea)
{
    uitest::HeadlessWindow w({600, 400});
    auto button = Button::make(Rect(100, 100, 80, 40));
    w.window->addSubview(button);
    // The button is its own target, so taps counts TouchUpInside.
    button->addTarget(button, &Button::tapped, ControlEvents::TouchUpInside);
    std::vector<std::string> events;
    // Each action keeps the name by value and the vector by reference, so the button must not fire
    // after events goes out of scope.
    auto record = [&](const char* name) { return [&events, name](Control&) { events.push_back(name); }; };
    button->addAction(record("down"), ControlEvents::TouchDown);
    button->addAction(record("outside"), ControlEvents::TouchUpOutside);
    button->addAction(record("exit"), ControlEvents::TouchDragExit);
    button->addAction(record("enter"), ControlEvents::TouchDragEnter);

    w.backend->pointerDown({120, 120});
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_TRUE(button->isTracking());
    EXPECT_EQ(button->state(), ControlState::Highlighted);
    w.backend->pointerUp({150, 130});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(button->taps, 1);

    // A little outside still counts; far outside is a release outside.
    w.backend->drag({120, 120}, {200, 150});
    EXPECT_EQ(button->taps, 2);
    events.clear();
    w.backend->pointerDown({120, 120});
    w.backend->pointerMove({400, 300});
    EXPECT_FALSE(button->isHighlighted());
    w.backend->pointerMove({130, 130});
    EXPECT_TRUE(button->isHighlighted());
    w.backend->pointerMove({400, 300});
    w.backend->pointerUp({400, 300});
    EXPECT_EQ(button->taps, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "exit", "enter", "exit", "outside"}));
}

// While disabled, a tap at (20,20) must go to the view behind and fire nothing. Once enabled and
// selected, the state is Selected and a tap fires again.
TEST(Controls, DisabledControlsNeitherFireNorSwallowTouches)
{
    uitest::HeadlessWindow w;
    std::vector<std::string> log;
    auto behind = TouchLog::make(Rect(0, 0, 300, 300), &log, "behind", true);
    auto button = Button::make(Rect(10, 10, 80, 40));
    w.window->addSubview(behind);
    behind->addSubview(button);
    button->addTarget(button, &Button::tapped, ControlEvents::TouchUpInside);
    button->setEnabled(false);
    EXPECT_EQ(button->state(), ControlState::Disabled);
    w.backend->tap({20, 20});
    EXPECT_EQ(button->taps, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"behind began", "behind ended"}));
    button->setEnabled(true);
    button->setSelected(true);
    EXPECT_EQ(button->state(), ControlState::Selected);
    w.backend->tap({20, 20});
    EXPECT_EQ(button->taps, 1);
}

// After removeTarget, a tap leaves the count at 1. The target is then added again and released:
// expired proves the button held no strong reference, and the last tap must not reach the
// destroyed target.
TEST(Controls, TargetsAreWeakAndCanBeRemoved)
{
    uitest::HeadlessWindow w;
    auto button = Button::make(Rect(0, 0, 50, 50));
    w.window->addSubview(button);
    auto target = Button::make(Rect());
    button->addTarget(target, &Button::tapped, ControlEvents::TouchUpInside);
    w.backend->tap({10, 10});
    EXPECT_EQ(target->taps, 1);
    button->removeTarget(target.get(), ControlEvents::TouchUpInside);
    w.backend->tap({10, 10});
    EXPECT_EQ(target->taps, 1);

    button->addTarget(target, &Button::tapped, ControlEvents::TouchUpInside);
    std::weak_ptr<Button> weak = target;
    target.reset();
    EXPECT_TRUE(weak.expired()); // the button did not keep it
    w.backend->tap({10, 10});  // and skips it without harm
}
