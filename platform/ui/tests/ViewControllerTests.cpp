// Life-cycle order through push, pop, present and dismiss; refused double presentation;
// where presented views go.
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/tests/ControllerTestSupport.h"

#include <gtest/gtest.h>

using namespace uitest;

namespace {

// A 600 by 400 window whose root is a navigation controller around the recording controller A.
struct Stage {
    HeadlessWindow shown{{600, 400}};
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<RecordingController> root = recording("A", journal);
    std::shared_ptr<ui::NavigationController> nav = ui::NavigationController::make(root);

    Stage()
    {
        shown.window->setRootViewController(nav);
        // The load and appearance calls from attaching are cleared, so each test starts from an
        // empty journal.
        journal->clear();
    }
    // Returns the entries so far and clears them, so each check sees only what happened since the
    // previous take.
    Journal take()
    {
        Journal out = *journal;
        journal->clear();
        return out;
    }
};

}

TEST(ViewControllerLifeCycle, RootAppearsWhenTheWindowShowsIt)
{
    auto journal = std::make_shared<Journal>();
    auto window = ui::Window::make({0, 0, 300, 200});
    auto root = recording("A", journal);
    window->setRootViewController(ui::NavigationController::make(root));
    // Setting the root loads A's view but calls no appearance methods until makeKeyAndVisible.
    EXPECT_EQ(*journal, (Journal{"A.load"})) << "a window that is not key shows nothing yet";
    window->makeKeyAndVisible();
    EXPECT_EQ(*journal, (Journal{"A.load", "A.willAppear", "A.didAppear"}));
    EXPECT_EQ(root->view()->window(), window);
}

TEST(ViewControllerLifeCycle, PushAndPopInOrderAnimatedOrNot)
{
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "not animated");
        Stage stage;
        auto b = recording("B", stage.journal);
        stage.nav->pushViewController(b, animated);
        // When animated, the push splits in two: the load and will- calls come at once, and the
        // did- calls come only after settle. Without animation, all five arrive within the call.
        if (animated) {
            EXPECT_EQ(stage.take(), (Journal{"B.load", "A.willDisappear", "B.willAppear"}));
            settle();
            EXPECT_EQ(stage.take(), (Journal{"A.didDisappear", "B.didAppear"}));
        } else {
            EXPECT_EQ(stage.take(), (Journal{"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}));
        }
        EXPECT_EQ(stage.root->view()->window(), nullptr) << "the covered view leaves the window";
        EXPECT_EQ(b->navigationController(), stage.nav);

        EXPECT_EQ(stage.nav->popViewControllerAnimated(animated), b);
        // settle also runs in the unanimated case, so a single expectation covers the pop in both
        // modes.
        settle();
        EXPECT_EQ(stage.take(), (Journal{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
        EXPECT_EQ(b->view()->window(), nullptr);
        EXPECT_EQ(b->navigationController(), nullptr);
        // A stack holding only the root pops nothing: the call returns nullptr and the journal
        // stays empty.
        EXPECT_EQ(stage.nav->popViewControllerAnimated(animated), nullptr) << "the root stays";
        EXPECT_TRUE(stage.take().empty());
    }
}

TEST(ViewControllerLifeCycle, PopToRootSkipsTheMiddle)
{
    Stage stage;
    auto b = recording("B", stage.journal);
    auto c = recording("C", stage.journal);
    stage.nav->pushViewController(b, false);
    stage.nav->pushViewController(c, false);
    stage.take();
    auto popped = stage.nav->popToRootViewControllerAnimated(false);
    EXPECT_EQ(popped.size(), 2u);
    // Two controllers come back, but B never appeared during this pop, so only C and A show in the
    // log.
    EXPECT_EQ(stage.take(), (Journal{"C.willDisappear", "A.willAppear", "C.didDisappear", "A.didAppear"}));
    EXPECT_EQ(stage.nav->viewControllers().size(), 1u);
}

TEST(ViewControllerLifeCycle, PresentAndDismissByStyle)
{
    struct Case {
        ui::ModalPresentationStyle style;
        bool presenterDisappears;
    };
    // Only FullScreen makes the presenter disappear. The other three styles leave A on screen, so
    // A has no calls in their logs.
    for (auto [style, presenterDisappears] : {Case{ui::ModalPresentationStyle::FullScreen, true},
             Case{ui::ModalPresentationStyle::OverFullScreen, false}, Case{ui::ModalPresentationStyle::FormSheet, false},
             Case{ui::ModalPresentationStyle::Popover, false}}) {
        SCOPED_TRACE(int(style));
        Stage stage;
        auto c = recording("C", stage.journal);
        c->setModalPresentationStyle(style);
        bool presented = false;
        // presentViewController returns whether the presentation was accepted; the completion runs
        // only after the animation settles.
        ASSERT_TRUE(stage.root->presentViewController(c, true, [&] { presented = true; }));
        EXPECT_FALSE(presented) << "an animated presentation completes after the call";
        settle();
        EXPECT_TRUE(presented);
        Journal expected = presenterDisappears
            ? Journal{"C.load", "C.willAppear", "A.willDisappear", "C.didAppear", "A.didDisappear"}
            : Journal{"C.load", "C.willAppear", "C.didAppear"};
        EXPECT_EQ(stage.take(), expected);
        EXPECT_EQ(c->view()->window(), stage.shown.window);
        EXPECT_EQ(stage.root->presentedViewController(), c);
        // The presenter asked is root, but the recorded presenting controller is the navigation
        // controller that contains it.
        EXPECT_EQ(c->presentingViewController(), stage.nav) << "the outermost container presents";

        bool gone = false;
        bool viewLeftFirst = false;
        // The completion records whether C's view had already left the window when it ran.
        stage.root->dismissViewControllerAnimated(true, [&] {
            gone = true;
            viewLeftFirst = c->view()->window() == nullptr;
        });
        EXPECT_FALSE(gone);
        settle();
        EXPECT_TRUE(gone);
        EXPECT_TRUE(viewLeftFirst) << "the completion runs once the view has left";
        expected = presenterDisappears
            ? Journal{"C.willDisappear", "A.willAppear", "C.didDisappear", "A.didAppear"}
            : Journal{"C.willDisappear", "C.didDisappear"};
        EXPECT_EQ(stage.take(), expected);
        EXPECT_EQ(stage.root->presentedViewController(), nullptr);
        EXPECT_EQ(c->presentingViewController(), nullptr);
    }
}

TEST(ViewControllerPresentation, SecondPresentationIsRefusedUntilDismissed)
{
    Stage stage;
    auto first = recording("X", stage.journal);
    auto second = recording("Y", stage.journal);
    ASSERT_TRUE(stage.root->presentViewController(first, false));
    bool secondCompleted = false;
    // A refused presentation returns false, and even after settling it never runs its completion
    // or loads Y's view.
    EXPECT_FALSE(stage.root->presentViewController(second, false, [&] { secondCompleted = true; }));
    EXPECT_FALSE(stage.nav->presentViewController(second, false)) << "the container presents already too";
    settle();
    EXPECT_FALSE(secondCompleted);
    EXPECT_FALSE(second->isViewLoaded());
    EXPECT_EQ(stage.root->presentedViewController(), first);

    // A presented controller may present in turn; dismissing the lower one takes both away.
    auto third = recording("Z", stage.journal);
    // A controller that is already presented cannot be presented again.
    EXPECT_FALSE(stage.root->presentViewController(first, false)) << "already presented";
    ASSERT_TRUE(first->presentViewController(third, false));
    int completions = 0;
    // An unanimated dismissal of the lower presentation runs its completion once, within the call,
    // and takes both X's and Z's views out of the window.
    stage.root->dismissViewControllerAnimated(false, [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(third->view()->window(), nullptr);
    EXPECT_EQ(first->view()->window(), nullptr);

    EXPECT_TRUE(stage.root->presentViewController(second, false)) << "free again after the dismissal";
}

TEST(ViewControllerPresentation, DismissFromThePresentedAndWithNothingPresented)
{
    Stage stage;
    auto c = recording("C", stage.journal);
    ASSERT_TRUE(stage.root->presentViewController(c, false));
    bool done = false;
    c->dismissViewControllerAnimated(false, [&] { done = true; });
    // The completion ran within the call, so the presented controller's dismissal reached its
    // presenter at once.
    EXPECT_TRUE(done) << "a presented controller asks its presenter";
    EXPECT_EQ(stage.nav->presentedViewController(), nullptr);

    bool alsoDone = false;
    // With nothing presented, the completion still runs once the animation time has passed.
    stage.root->dismissViewControllerAnimated(true, [&] { alsoDone = true; });
    settle();
    EXPECT_TRUE(alsoDone) << "nothing to dismiss still lets the caller go on";

    auto outside = recording("O", stage.journal);
    // outside was never attached to a window, so it is refused.
    EXPECT_FALSE(outside->presentViewController(recording("P", stage.journal), false))
        << "a controller whose view is in no window cannot present";
}

TEST(ViewControllerPresentation, PopoverPointsAtItsSourceAndClosesOnATapOutside)
{
    Stage stage;
    // The translucent bar leaves root's view at the window origin, so the source occupies x 100 to
    // 140 and y 100 to 130 in window coordinates.
    auto source = ui::View::make({100, 100, 40, 30});
    stage.root->view()->addSubview(source);
    auto c = recording("C", stage.journal);
    c->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    c->setPreferredContentSize({200, 150});
    c->popoverPresentationController()->setSourceView(source);
    c->popoverPresentationController()->setSourceRect({0, 0, 40, 30});
    ASSERT_TRUE(stage.root->presentViewController(c, false));
    cg::Rect frame = c->view()->convertRectTo(c->view()->bounds(), nullptr);
    // The source's mid-x is 120; minus half the width of 200 gives x 20. The popover's top is the
    // source's bottom at 130, and its size comes from the preferred content size.
    EXPECT_EQ(frame, cg::Rect(20, 130, 200, 150)) << "centred under the source, inside the window";

    stage.shown.backend->tap({50, 200}); // inside the popover: stays
    settle();
    EXPECT_EQ(stage.root->presentedViewController(), c);
    // (500, 50) lies outside the popover's 20 to 220 by 130 to 280, so this tap closes it.
    stage.shown.backend->tap({500, 50});
    settle();
    EXPECT_EQ(stage.root->presentedViewController(), nullptr);
}

TEST(NavigationBarTests, BarFrameTranslucencyAndHiding)
{
    Stage stage;
    auto content = [&] { return stage.root->view()->frame(); };
    EXPECT_EQ(content(), cg::Rect(0, 0, 600, 400)) << "translucent: the content lies under the bar";
    stage.nav->navigationBar()->setTranslucent(false);
    // An opaque bar 44 high pushes the content down: 400 minus 44 leaves 356.
    EXPECT_EQ(content(), cg::Rect(0, 44, 600, 356));
    EXPECT_EQ(stage.nav->navigationBar()->frame().maxY(), 44);
    stage.nav->setNavigationBarHidden(true, false);
    EXPECT_EQ(content(), cg::Rect(0, 0, 600, 400));
    EXPECT_TRUE(stage.nav->navigationBar()->isHidden());
    stage.nav->setNavigationBarHidden(false, false);
    stage.shown.backend->resize({500, 300});
    // The window resized to 500 by 300 gives 300 minus 44, so 256 high.
    EXPECT_EQ(content(), cg::Rect(0, 44, 500, 256)) << "follows the window's size";
}

TEST(NavigationBarTests, ItemsAndTheBackButtonAnswerTaps)
{
    Stage stage;
    int taps = 0;
    auto item = ui::BarButtonItem::make("Save", ui::BarButtonItemStyle::Done, [&](ui::BarButtonItem&) { ++taps; });
    auto b = recording("B", stage.journal);
    b->navigationItem().setRightBarButtonItem(item);
    stage.nav->pushViewController(b, false);
    // flush lays out and draws the bar, so the item's window frame is valid to read and tap.
    stage.shown.backend->flush();
    cg::Rect itemFrame = item->frameInWindow();
    ASSERT_FALSE(itemFrame.isEmpty());
    EXPECT_GT(itemFrame.minX(), 500) << "on the right";
    stage.shown.backend->tap(itemFrame.center());
    EXPECT_EQ(taps, 1);
    item->setEnabled(false);
    stage.shown.backend->tap(itemFrame.center());
    EXPECT_EQ(taps, 1) << "a disabled item does nothing";

    // The back button exists because B sits above the root A.
    cg::Rect back = stage.nav->navigationBar()->backButtonFrame();
    ASSERT_FALSE(back.isEmpty());
    stage.shown.backend->saveSnapshot(snapshotPath("navigation-bar"));
    stage.shown.backend->tap(back.center());
    settle();
    EXPECT_EQ(stage.nav->topViewController(), stage.root);
}

namespace {

// The ink of a bar item as drawn: the pixel of its frame farthest from the bar's own grey.
cg::Color itemInk(ui::WindowBackendHeadless& backend, const cg::Rect& frame)
{
    // The search starts from the bar grey itself, so a frame with no other colour returns grey.
    // The scan skips a one-point border, and distance is the sum of each channel's absolute
    // difference from 0.97.
    cg::Color ink(0.97, 0.97, 0.97, 1);
    double farthest = 0;
    for (double y = frame.minY() + 1; y < frame.maxY() - 1; ++y)
        for (double x = frame.minX() + 1; x < frame.maxX() - 1; ++x) {
            cg::Color c = backend.colorAt({x, y});
            double d = std::abs(c.red - 0.97) + std::abs(c.green - 0.97) + std::abs(c.blue - 0.97);
            if (d > farthest) {
                farthest = d;
                ink = c;
            }
        }
    return ink;
}

// Tinted means blue exceeds red by more than 0.3.
bool isTinted(const cg::Color& c) { return c.blue > c.red + 0.3; }

}

TEST(NavigationBarTests, AnItemIsDrawnAgainWhenItsStateOrTitleChanges)
{
    // Nothing else on the screen changes: the item's own change must bring the bar's redraw.
    Stage stage;
    auto item = ui::BarButtonItem::make("Log In", ui::BarButtonItemStyle::Done);
    item->setEnabled(false);
    stage.root->navigationItem().setRightBarButtonItem(item);
    stage.shown.backend->flush();
    const cg::Rect before = item->frameInWindow();
    cg::Color grey = itemInk(*stage.shown.backend, before);
    EXPECT_FALSE(isTinted(grey)) << "disabled: grey";
    // The disabled ink has a red channel of about 0.6, give or take 0.1.
    EXPECT_NEAR(grey.red, 0.6, 0.1);

    item->setEnabled(true);
    stage.shown.backend->flush();
    EXPECT_TRUE(isTinted(itemInk(*stage.shown.backend, item->frameInWindow()))) << "enabled: the tint";
    item->setEnabled(false);
    stage.shown.backend->flush();
    EXPECT_FALSE(isTinted(itemInk(*stage.shown.backend, item->frameInWindow()))) << "disabled again: grey";

    item->setTitle("Sign in with a much longer title");
    stage.shown.backend->flush();
    // The frame must widen by over 50 points, which shows the new title was laid out as well as
    // drawn.
    EXPECT_GT(item->frameInWindow().width(), before.width() + 50) << "laid out for its new title";
    EXPECT_FALSE(isTinted(itemInk(*stage.shown.backend, item->frameInWindow())));

    // An item the bar no longer shows brings it no redraws.
    stage.root->navigationItem().setRightBarButtonItem(nullptr);
    stage.shown.backend->flush();
    item->setEnabled(true);
    // Once the item is detached, enabling it marks nothing in the window for display.
    EXPECT_FALSE(stage.shown.window->needsDisplay());
}

TEST(ViewControllerPresentation, TheSecondPressOfADoubleClickIsDroppedWhenTheFirstChangedTheScreen)
{
    struct Case {
        const char* name;
        // What the first click's own handler does: brings a screen with a button where it was.
        std::function<void(Stage&, const std::shared_ptr<ui::ViewController>& next)> change;
    };
    for (auto& c : std::vector<Case>{
             {"a pushed screen", [](Stage& s, auto& next) { s.nav->pushViewController(next, false); }},
             {"a pushed screen, animated", [](Stage& s, auto& next) { s.nav->pushViewController(next, true); }},
             {"a presented screen", [](Stage& s, auto& next) { s.root->presentViewController(next, false); }},
         }) {
        SCOPED_TRACE(c.name);
        Stage stage;
        // The bar is hidden, so the buttons' place is not under it.
        stage.nav->setNavigationBarHidden(true, false);
        const cg::Rect place(200, 150, 200, 100);
        auto first = ui::Button::make(place);
        stage.root->view()->addSubview(first);
        auto next = std::make_shared<ui::ViewController>();
        auto second = ui::Button::make(place);
        next->view()->addSubview(second);
        int firstTaps = 0, secondTaps = 0;
        first->addAction([&](ui::Control&) {
            ++firstTaps;
            // The first button's handler swaps the screen, putting the second button at the same
            // place.
            c.change(stage, next);
        }, ui::ControlEvents::TouchUpInside);
        second->addAction([&](ui::Control&) { ++secondTaps; }, ui::ControlEvents::TouchUpInside);
        // The second button counts both TouchDown and TouchUpInside, so either half of a leaked
        // press would show.
        second->addAction([&](ui::Control&) { ++secondTaps; }, ui::ControlEvents::TouchDown);

        stage.shown.backend->tap(place.center());
        // Two taps in immediate succession form the double-click.
        stage.shown.backend->tap(place.center());
        EXPECT_EQ(firstTaps, 1);
        EXPECT_EQ(secondTaps, 0) << "the double-click's second press reached the screen that came";
        // A click of its own, once the double-click is over, is the new screen's.
        settle(0.4);
        stage.shown.backend->tap(place.center());
        EXPECT_EQ(secondTaps, 2);
    }
}

TEST(TabBarControllerTests, SelectionMovesAppearanceAndTheBarHides)
{
    HeadlessWindow shown{{400, 300}};
    auto journal = std::make_shared<Journal>();
    auto first = recording("A", journal);
    auto second = recording("B", journal);
    auto tabs = std::make_shared<ui::TabBarController>();
    auto nav = ui::NavigationController::make(first);
    tabs->setViewControllers({nav, second});
    shown.window->setRootViewController(tabs);
    EXPECT_EQ(*journal, (Journal{"A.load", "A.willAppear", "A.didAppear"}));
    EXPECT_EQ(first->tabBarController(), tabs);
    // The tab bar is 49 high at the bottom of the 300-high window: 300 minus 49 gives 251.
    EXPECT_EQ(tabs->tabBar()->frame(), cg::Rect(0, 251, 400, 49));
    journal->clear();
    // (300, 280) lies in the right half of the bar and selects B; the appearance order matches an
    // unanimated push.
    shown.backend->tap({300, 280});
    EXPECT_EQ(tabs->selectedViewController(), second);
    EXPECT_EQ(*journal, (Journal{"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    tabs->tabBar()->setHidden(true);
    // (100, 280) would select the first tab, but the hidden bar ignores it.
    shown.backend->tap({100, 280});
    EXPECT_EQ(tabs->selectedViewController(), second) << "a hidden bar takes no taps";
}
