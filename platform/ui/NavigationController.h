#pragma once
// A stack of controllers under a navigation bar: push and pop (animated or not) with the
// appearance calls for the controller leaving and the one arriving, a bar that can hide, and
// the top controller's view laid out below an opaque bar or under a translucent one.
// Animated transitions finish on the next run-loop turn. Main thread only.

#include "platform/ui/ViewController.h"

namespace ui {

class NavigationBar;

class NavigationController : public ViewController {
public:
    static std::shared_ptr<NavigationController> make(const std::shared_ptr<ViewController>& root);
    NavigationController();

    std::vector<std::shared_ptr<ViewController>> viewControllers() const { return childViewControllers(); }
    std::shared_ptr<ViewController> topViewController() const;
    // What the top controller presents, else the top controller.
    std::shared_ptr<ViewController> visibleViewController() const;

    // A controller that is already somewhere in the stack is refused.
    void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    // None when only the root is left.
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);

    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated);

    void loadView() override;
    // Lays the bar and the top controller's view out in the view's bounds.
    void layoutContent();
    // The frame the top controller's view gets.
    cg::Rect contentFrame();

protected:
    std::vector<std::shared_ptr<ViewController>> visibleChildren() const override;
    void titleDidChange() override;

private:
    void transition(const std::shared_ptr<ViewController>& leaving, const std::shared_ptr<ViewController>& arriving,
        bool animated);
    void finishTransition();

    std::shared_ptr<NavigationBar> m_bar;
    std::vector<std::shared_ptr<ViewController>> m_popping;
    bool m_barHidden = false;
};

}
