/*
 * Keeps a stack of controllers in the child list, with the top one last. Push and pop change the
 * children and then call `transition`, which loads the arriving view, sends the begin-appearance
 * calls when the container is visible, inserts the view below the bar and lays it out.
 * `finishTransition` then removes every other subview and sends the end-appearance calls, either
 * at once or on the next main run-loop turn when animated and visible. Popped controllers stay in
 * `m_popping` until that finish. The bar is created on demand, and the container calls
 * `layoutContent` whenever it lays out.
 */
#include "platform/ui/NavigationController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

namespace {

// Lays the bar and the top controller's view out whenever its size changes.
class NavigationContainerView : public View {
public:
    // The owner is held weakly, so the view keeps no strong reference to its controller.
    NavigationContainerView(const cg::Rect& frame, std::weak_ptr<NavigationController> owner)
        : View(frame), m_owner(std::move(owner))
    {
    }
    void layoutSubviews() override
    {
        if (auto owner = m_owner.lock())
            owner->layoutContent();
    }

private:
    std::weak_ptr<NavigationController> m_owner;
};

}

std::shared_ptr<NavigationController> NavigationController::make(const std::shared_ptr<ViewController>& root)
{
    auto nav = std::make_shared<NavigationController>();
    // A null root leaves the stack empty; a push before the view loads finishes at once, without
    // appearance calls.
    if (root)
        nav->pushViewController(root, false);
    return nav;
}

NavigationController::NavigationController() = default;

std::shared_ptr<ViewController> NavigationController::topViewController() const
{
    auto& stack = childViewControllers();
    return stack.empty() ? nullptr : stack.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const
{
    auto top = topViewController();
    // This is what this controller itself presents, if anything, not what the top controller
    // presents.
    if (auto presented = presentedViewController())
        return presented;
    return top;
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar()
{
    // The bar is created once, with this controller as its weak owner, and stretches with the
    // container's width.
    if (!m_bar) {
        m_bar = NavigationBar::make(std::static_pointer_cast<NavigationController>(sharedController()));
        m_bar->setAutoresizingMask(AutoresizingMask::FlexibleWidth);
    }
    return m_bar;
}

void NavigationController::loadView()
{
    cg::Rect frame = Screen::mainScreen().bounds(); // the key window's content
    auto container = std::make_shared<NavigationContainerView>(frame,
        std::static_pointer_cast<NavigationController>(sharedController()));
    container->setBackgroundColor(cg::Color::whiteColor());
    setView(container);
    container->addSubview(navigationBar());
    // The bar is added first and the top view goes in at index 0, so it lies beneath the bar.
    if (auto top = topViewController())
        container->insertSubview(top->view(), 0);
    layoutContent();
}

cg::Rect NavigationController::contentFrame()
{
    cg::Rect area = view()->bounds();
    // This uses `m_bar`, so it must not run before the bar exists. Example: with an opaque, shown
    // bar and bounds 480 high, content starts at 44 and is 436 high; bounds under 44 high give 0.
    if (m_barHidden || m_bar->isTranslucent())
        return area;
    return cg::Rect(area.minX(), area.minY() + NavigationBar::height, area.width(),
        std::max(0.0, area.height() - NavigationBar::height));
}

void NavigationController::layoutContent()
{
    // Nothing happens until the view is loaded; `loadView` and `transition` call this again once
    // it is.
    if (!isViewLoaded())
        return;
    cg::Rect area = view()->bounds();
    m_bar->setHidden(m_barHidden);
    m_bar->setFrame(cg::Rect(area.minX(), area.minY(), area.width(), NavigationBar::height));
    // The bar is brought to the front on every layout, so child views inserted since then stay
    // beneath it.
    view()->bringSubviewToFront(m_bar.get());
    // Content under a translucent bar learns of it through the safe area; content below an
    // opaque bar does not overlap it and is left as it is.
    view()->setOwnSafeAreaInsets(cg::EdgeInsets(m_barHidden ? 0 : NavigationBar::height, 0, 0, 0));
    cg::Rect content = contentFrame();
    // Only children whose views are in the container are resized; the others keep their frames.
    for (auto& child : childViewControllers())
        if (child->isViewLoaded() && child->view()->superview() == view())
            child->view()->setFrame(content);
    m_bar->itemsChanged();
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated)
{
    UI_ASSERT_MAIN_THREAD();
    // Null controllers, and ones that already have a parent or are presented, are only logged, so
    // a controller can be in the stack only once.
    if (!controller || controller->parentViewController() || controller->presentingViewController()) {
        ns::logLine("Pushing a view controller that already has a place: refused");
        return;
    }
    auto leaving = topViewController();
    addChildViewController(controller);
    std::weak_ptr<NavigationBar> bar = navigationBar();
    // The item's changes refresh the bar, which is held weakly; pop clears this hook.
    controller->navigationItem().setOnChange([bar] {
        if (auto strong = bar.lock())
            strong->itemsChanged();
    });
    transition(leaving, controller, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated)
{
    UI_ASSERT_MAIN_THREAD();
    // The stack is copied before the removal, so `stack[size - 2]` is still the controller that
    // becomes the top.
    auto stack = childViewControllers();
    if (stack.size() < 2)
        return nullptr;
    auto leaving = stack.back();
    leaving->removeFromParentViewController();
    leaving->navigationItem().setOnChange({});
    // Kept here so that `finishTransition` can still send its end-appearance call after it has
    // left the children.
    m_popping.push_back(leaving);
    transition(leaving, stack[stack.size() - 2], animated);
    return leaving;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated)
{
    // Example: from [A, B, C, D], B and C leave silently, D is popped with a transition to A, and
    // [B, C, D] is returned. From [A, B], only B is popped.
    auto stack = childViewControllers();
    std::vector<std::shared_ptr<ViewController>> popped;
    if (stack.size() < 2)
        return popped;
    // The ones in between never show again: they leave without appearance calls.
    for (size_t i = 1; i + 1 < stack.size(); ++i) {
        stack[i]->removeFromParentViewController();
        popped.push_back(stack[i]);
    }
    popped.push_back(popViewControllerAnimated(animated));
    return popped;
}

void NavigationController::transition(const std::shared_ptr<ViewController>& leaving,
    const std::shared_ptr<ViewController>& arriving, bool animated)
{
    // Appearance calls are sent only while the container is loaded and visible; otherwise the
    // transition just finishes.
    bool shown = isViewLoaded() && isVisible();
    if (isViewLoaded())
        arriving->view();
    if (shown) {
        if (leaving)
            leaving->beginAppearanceTransition(false, animated);
        arriving->beginAppearanceTransition(true, animated);
    }
    if (isViewLoaded()) {
        auto arrivingView = arriving->view();
        if (arrivingView->superview() != view())
            view()->insertSubviewBelow(arrivingView, m_bar.get());
        layoutContent();
    }
    if (!shown) {
        finishTransition();
        return;
    }
    if (!animated) {
        finishTransition();
        return;
    }
    std::weak_ptr<ViewController> weak = sharedController();
    // The controller is held weakly: if it is gone by the next turn, the finish never runs.
    ns::RunLoop::main().post([weak] {
        if (auto nav = std::static_pointer_cast<NavigationController>(weak.lock()))
            nav->finishTransition();
    });
}

void NavigationController::finishTransition()
{
    auto top = topViewController();
    // Views of controllers below the top, or popped, leave the container.
    if (isViewLoaded()) {
        // The subviews are copied because removing them changes the container's own list; every
        // view except the bar and the top's view is removed.
        auto subviews = view()->subviews();
        for (auto& subview : subviews) {
            if (subview == m_bar || (top && subview == top->view()))
                continue;
            subview->removeFromSuperview();
        }
    }
    // A popped controller is no child any more; it still hears that it disappeared.
    auto popping = std::move(m_popping);
    m_popping.clear();
    for (auto& popped : popping)
        popped->endAppearanceTransition();
    // Every remaining child gets the end call, not only the arriving one.
    for (auto& child : childViewControllers())
        child->endAppearanceTransition();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::visibleChildren() const
{
    auto top = topViewController();
    if (!top)
        return {};
    return {top};
}

// Before the bar exists there is nothing to refresh; the bar reads titles again once it is created
// and laid out.
void NavigationController::titleDidChange()
{
    if (m_bar)
        m_bar->itemsChanged();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    // The flag is applied by `layoutContent`, now when the view is loaded, otherwise when it
    // loads.
    m_barHidden = hidden;
    if (isViewLoaded())
        layoutContent();
}

}
