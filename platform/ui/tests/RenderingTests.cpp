/*
 * Tests a headless window's drawing and the animation machinery. The rendering tests compose views
 * and read pixels back from the backend: one covers corner radius, border, clipping, alpha and
 * hiding, and one checks that many redraw requests become a single frame per run-loop turn. The
 * animation tests put a TestClock in front of the shared Animator and call tick() by hand, so time
 * moves only when a test adds to clock.now. The last test instead uses the real run loop and clock
 * through View::animate. A TestClock installs its clock on construction and removes it in its
 * destructor, so its lifetime sets the test's time source.
 */
#include "UiTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/KeyframeAnimation.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace ui;
using cg::Color;
using cg::Rect;

TEST(Rendering, CornersBordersMaskingAndAlpha)
{
    uitest::HeadlessWindow w({200, 200});
    auto card = View::make(Rect(20, 20, 100, 100));
    card->setBackgroundColor(Color::blueColor());
    card->layer()->setCornerRadius(20);
    card->layer()->setBorderWidth(4);
    card->layer()->setBorderColor(Color::redColor());
    card->setClipsToBounds(true);
    // In window coordinates the child covers (70,70) to (170,170), past the card's right and
    // bottom edges at 120.
    auto child = View::make(Rect(50, 50, 100, 100)); // hangs out of the card
    child->setBackgroundColor(Color::greenColor());
    card->addSubview(child);
    auto veil = View::make(Rect(150, 150, 40, 40));
    veil->setBackgroundColor(Color::blackColor());
    veil->setAlpha(0.5);
    w.window->addSubview(card);
    w.window->addSubview(veil);
    w.backend->saveSnapshot(uitest::snapshotPath("rendering-card"));

    // (22,22) is 2 points in from the card's corner, inside the 20-point curve, so the window's
    // white shows.
    EXPECT_TRUE(uitest::near(w.backend->colorAt({22, 22}), Color::whiteColor())) << "outside the rounded corner";
    // x=21 is 1 point inside the left edge, within the 4-point border.
    EXPECT_TRUE(uitest::near(w.backend->colorAt({21, 70}), Color::redColor())) << "border on the straight edge";
    EXPECT_TRUE(uitest::near(w.backend->colorAt({40, 40}), Color::blueColor())) << "inside";
    EXPECT_TRUE(uitest::near(w.backend->colorAt({90, 90}), Color::greenColor())) << "the child";
    // The card's border runs from x=116 to 120, and at (117,90) it is drawn over the child.
    EXPECT_TRUE(uitest::near(w.backend->colorAt({117, 90}), Color::redColor())) << "the border lies over the child";
    // (130,130) lies in the child but outside the card's bounds, so clipping hides it.
    EXPECT_TRUE(uitest::near(w.backend->colorAt({130, 130}), Color::whiteColor())) << "the child is masked";
    // The veil spans 150 to 190. Black at alpha 0.5 over white gives 0.5 grey, allowed to be off
    // by 0.01.
    EXPECT_TRUE(uitest::near(w.backend->colorAt({160, 160}), Color(0.5, 0.5, 0.5, 1), 0.01)) << "half black over white";

    card->setClipsToBounds(false);
    EXPECT_TRUE(uitest::near(w.backend->colorAt({130, 130}), Color::greenColor())) << "unmasked";
    card->setHidden(true);
    // Hiding the card also hides its child.
    EXPECT_TRUE(uitest::near(w.backend->colorAt({40, 40}), Color::whiteColor())) << "hidden with its subviews";
}

TEST(Rendering, RequestsAreFlushedOncePerRunLoopTurn)
{
    uitest::HeadlessWindow w;
    // Flushed first so that frames left over from setup are not counted.
    w.backend->flush();
    int frames = w.backend->framesDrawn();
    auto view = View::make(Rect(0, 0, 10, 10));
    w.window->addSubview(view);
    // Five rounds of color, display and layout requests within one turn.
    for (int i = 0; i < 5; ++i) {
        view->setBackgroundColor(Color(0.1 * i, 0, 0, 1));
        view->setNeedsDisplay();
        view->setNeedsLayout();
    }
    EXPECT_EQ(w.backend->framesDrawn(), frames) << "nothing is drawn inside the turn";
    ns::RunLoop::main().runFor(0.05);
    // All five rounds of requests produce exactly one frame.
    EXPECT_EQ(w.backend->framesDrawn(), frames + 1);
    ns::RunLoop::main().runFor(0.05);
    EXPECT_EQ(w.backend->framesDrawn(), frames + 1) << "no frame without a change";
}

namespace {
// Puts a clock of the test's own in front of the animator for one test.
struct TestClock {
    double now = 1000;
    // Every later step is measured from this starting value by adding to now.
    TestClock() { Animator::shared().setClockForTesting([this] { return now; }); }
    ~TestClock() { Animator::shared().setClockForTesting({}); }
};
}

TEST(Animations, ATweenChangesWhatIsShownNotTheModelAndEndsOnTime)
{
    TestClock clock;
    auto layer = Layer::make();
    auto fade = BasicAnimation::make("opacity", 0, 1);
    fade->setDuration(0.4);
    bool finished = false;
    fade->setCompletion([&](bool f) { finished = f; });
    layer->addAnimation(fade, "fade");
    // The model opacity keeps its value. Only the presentation opacity is animated.
    EXPECT_EQ(layer->opacity(), 1);
    clock.now += 0.1;
    Animator::shared().tick();
    // 0.1 s into a 0.4 s tween from 0 to 1 gives 0.25.
    EXPECT_NEAR(layer->presentationOpacity(), 0.25, 1e-9);
    // 0.5 s have passed in total, past the 0.4 s duration, so this tick ends the tween with
    // finished true and removes it.
    clock.now += 0.4;
    Animator::shared().tick();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(layer->animationKeys().empty());
    EXPECT_EQ(layer->presentationOpacity(), 1);
    EXPECT_FALSE(Animator::shared().isRunning());
}

TEST(Animations, ARepeatingKeyframeShakeRunsUntilRemoved)
{
    TestClock clock;
    auto layer = Layer::make();
    auto shake = KeyframeAnimation::make("transform.rotation");
    // With three keyframes over 0.2 s, each cycle goes from -0.03 at its start to 0.03 halfway and
    // back to -0.03 at its end.
    shake->setValues({-0.03, 0.03, -0.03});
    shake->setDuration(0.2);
    // FLT_MAX makes the repeat count in effect endless.
    shake->setRepeatCount(FLT_MAX);
    shake->setRemovedOnCompletion(false);
    shake->setFillMode(Animation::FillMode::Forwards);
    bool finished = true;
    shake->setCompletion([&](bool f) { finished = f; });
    layer->addAnimation(shake, "shake");
    // Reads the rotation angle back out of the presentation transform.
    auto angle = [&] { auto t = layer->presentationTransform(); return std::atan2(t.b, t.a); };
    clock.now += 0.05;
    Animator::shared().tick();
    // At 0.05 s, a quarter of a cycle, the value is midway between -0.03 and 0.03, which is 0.
    EXPECT_NEAR(angle(), 0, 1e-9);
    clock.now += 1000.05; // a quarter into some later cycle
    Animator::shared().tick();
    // 1000.1 s have now passed in total. That is 5000.5 cycles of 0.2 s, so the cycle is halfway
    // through, where the middle keyframe 0.03 sits.
    EXPECT_NEAR(angle(), 0.03, 1e-6);
    EXPECT_TRUE(Animator::shared().isRunning());
    layer->removeAllAnimations();
    EXPECT_FALSE(finished);
    EXPECT_EQ(layer->presentationTransform(), cg::AffineTransform::identity());
    // One more tick after the removal lets the animator see it has nothing left and stop.
    Animator::shared().tick();
    EXPECT_FALSE(Animator::shared().isRunning());
}

TEST(Animations, ViewAnimateFadesAlphaOnTheRealRunLoop)
{
    uitest::HeadlessWindow w;
    auto view = View::make(Rect(0, 0, 50, 50));
    view->setAlpha(0);
    w.window->addSubview(view);
    bool done = false;
    // Inside the block the model alpha is set to 1 at once, while the layer's presentation starts
    // from 0 and lags behind.
    View::animate(0.15, [&] { view->setAlpha(1); }, [&](bool) { done = true; });
    EXPECT_EQ(view->alpha(), 1);
    EXPECT_LT(view->layer()->presentationOpacity(), 0.5);
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return done; }, 2));
    // Runs a little past the completion so the final presentation value has settled before the
    // check.
    ns::RunLoop::main().runFor(0.05);
    EXPECT_EQ(view->layer()->presentationOpacity(), 1);
}
