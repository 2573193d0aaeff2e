#pragma once
// Children shown one at a time, chosen with the tab bar at the bottom. The selected child's
// view fills the whole view (the bar lies over its bottom), so a screen can place things just
// above `tabBar()->frame().minY()`, and their scroll views leave room for the bar through
// the safe area. The bar can be hidden. Main thread only.

#include "platform/ui/ViewController.h"

namespace ui {

class TabBar;

class TabBarController : public ViewController {
public:
    TabBarController();

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return childViewControllers(); }
    void setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers);
    size_t selectedIndex() const { return m_selected; }
    // Out of range is ignored.
    void setSelectedIndex(size_t index);
    std::shared_ptr<ViewController> selectedViewController() const;

    std::shared_ptr<TabBar> tabBar();
    void loadView() override;
    void layoutContent();
    // The bar was hidden or shown: the children's safe area follows.
    void tabBarVisibilityChanged();

protected:
    std::vector<std::shared_ptr<ViewController>> visibleChildren() const override;
    void titleDidChange() override;

private:
    std::shared_ptr<TabBar> m_tabBar;
    size_t m_selected = 0;
};

}
