/*
 * Shows one child at a time: the selected child's view fills the container just below the tab bar
 * in z-order. The container calls layoutContent on each layout pass. Changing the children or the
 * selection removes the old child's view and lays out the new one. When the controller is on
 * screen, the switch is bracketed with appearance transitions. The bar's height is given to the
 * children as a bottom safe-area inset.
 */
#include "platform/ui/TabBarController.h"

#include "platform/ui/Screen.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

class TabContainerView : public View {
public:
    TabContainerView(const cg::Rect& frame, std::weak_ptr<TabBarController> owner)
        : View(frame), m_owner(std::move(owner))
    {
    }
    void layoutSubviews() override
    {
        // The owner is held weakly, so the container view does not keep its controller alive.
        if (auto owner = m_owner.lock())
            owner->layoutContent();
    }

private:
    std::weak_ptr<TabBarController> m_owner;
};

}

TabBarController::TabBarController() = default;

std::shared_ptr<TabBar> TabBarController::tabBar()
{
    if (!m_tabBar)
        m_tabBar = TabBar::make(std::static_pointer_cast<TabBarController>(sharedController()));
    return m_tabBar;
}

void TabBarController::setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers)
{
    auto old = selectedViewController();
    // Appearance transitions are sent only when the view is loaded and visible. Offscreen, the
    // change only swaps views.
    bool shown = isViewLoaded() && isVisible();
    if (old && shown)
        old->beginAppearanceTransition(false, false);
    if (old && old->isViewLoaded())
        old->view()->removeFromSuperview();
    // Removing from the back empties the list one controller at a time, rereading the current list
    // on each pass.
    while (!childViewControllers().empty())
        childViewControllers().back()->removeFromParentViewController();
    if (old)
        old->endAppearanceTransition();
    for (auto& controller : controllers)
        addChildViewController(controller);
    // The selection resets to the first child. With an empty list, index 0 is out of range, so
    // selectedViewController() returns none.
    m_selected = 0;
    auto now = selectedViewController();
    if (now && shown)
        now->beginAppearanceTransition(true, false);
    if (isViewLoaded())
        layoutContent();
    if (now && shown)
        now->endAppearanceTransition();
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const
{
    auto& children = childViewControllers();
    return m_selected < children.size() ? children[m_selected] : nullptr;
}

void TabBarController::setSelectedIndex(size_t index)
{
    if (index >= childViewControllers().size() || index == m_selected)
        return;
    auto old = selectedViewController();
    bool shown = isViewLoaded() && isVisible();
    auto now = childViewControllers()[index];
    if (shown) {
        // Calling view() loads the new child's view before its appearing transition begins.
        now->view();
        old->beginAppearanceTransition(false, false);
        now->beginAppearanceTransition(true, false);
    }
    m_selected = index;
    if (old->isViewLoaded())
        old->view()->removeFromSuperview();
    if (isViewLoaded())
        layoutContent();
    if (shown) {
        old->endAppearanceTransition();
        now->endAppearanceTransition();
    }
}

void TabBarController::loadView()
{
    cg::Rect frame = Screen::mainScreen().bounds(); // the key window's content
    setView(std::make_shared<TabContainerView>(frame, std::static_pointer_cast<TabBarController>(sharedController())));
    view()->addSubview(tabBar());
    layoutContent();
}

void TabBarController::layoutContent()
{
    if (!isViewLoaded())
        return;
    cg::Rect area = view()->bounds();
    if (auto selected = selectedViewController()) {
        auto child = selected->view();
        // Below the bar, which stays where it is: what others add over the whole view later
        // (a save's overlay) covers the bar too.
        if (child->superview() != view())
            view()->insertSubviewBelow(child, m_tabBar.get());
        child->setFrame(area);
    }
    // The bar sits along the bottom edge: in a 320 by 568 view, its frame is 0, 519, 320, 49.
    m_tabBar->setFrame(cg::Rect(area.minX(), area.maxY() - TabBar::height, area.width(), TabBar::height));
    // Every layout also refreshes the children's bottom safe area and redraws the titles.
    tabBarVisibilityChanged();
    m_tabBar->setNeedsDisplay();
}

void TabBarController::tabBarVisibilityChanged()
{
    // The children's content lies under the bar; their scroll views leave room for it.
    if (isViewLoaded() && m_tabBar)
        view()->setOwnSafeAreaInsets(cg::EdgeInsets(0, 0, m_tabBar->isHidden() ? 0 : TabBar::height, 0));
}

std::vector<std::shared_ptr<ViewController>> TabBarController::visibleChildren() const
{
    // Only the selected child is reported as visible.
    if (auto selected = selectedViewController())
        return {selected};
    return {};
}

void TabBarController::titleDidChange()
{
    // The bar reads the titles each time it draws, so a title change only needs a redraw. Nothing
    // happens before the bar exists.
    if (m_tabBar)
        m_tabBar->setNeedsDisplay();
}

}
