#pragma once
// A screen: it owns a view made on first use (`loadView`, then `viewDidLoad`), is told when it
// will and did appear and disappear, keeps its child controllers, and presents other
// controllers modally (full screen, form sheet, over full screen, popover). A controller that
// already presents something refuses a second presentation (logged, its completion never
// runs); dismissal completions run once the presented view has left the window. Transitions
// are instant; animated ones finish on the next run-loop turn, so "did" calls and completions
// come after the caller returns. The controller is the responder after its view. Main thread.

#include "platform/graphics/Rect.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Responder.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class NavigationController;
class PopoverPresentationController;
class TabBarController;
class View;

enum class ModalPresentationStyle {
    Automatic = -2, None = -1, FullScreen = 0, PageSheet = 1, FormSheet = 2, CurrentContext = 3,
    Custom = 4, OverFullScreen = 5, OverCurrentContext = 6, Popover = 7,
};

class ViewController : public Responder {
public:
    ViewController();
    ~ViewController() override;

    // The view, loaded on first use.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return m_view != nullptr; }
    void setView(std::shared_ptr<View> view);
    // Makes the view; the default is a plain view of the key window's (else the screen's) size.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void viewWillTransitionToSize(cg::Size size) {}
    // Appeared and not yet told to disappear.
    bool isVisible() const { return m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing; }

    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title);
    NavigationItem& navigationItem() { return m_navigationItem; }
    cg::Size preferredContentSize() const { return m_preferredContentSize; }
    void setPreferredContentSize(cg::Size size) { m_preferredContentSize = size; }

    // Containment.
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return m_children; }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    std::shared_ptr<ViewController> parentViewController() const { return m_parent.lock(); }
    // The nearest ancestor (or this) of that kind.
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<TabBarController> tabBarController() const;

    // Presentation. The presentation is held by the outermost parent, which is the
    // `presentingViewController` of what it presents.
    ModalPresentationStyle modalPresentationStyle() const { return m_modalStyle; }
    void setModalPresentationStyle(ModalPresentationStyle style);
    // Made for the popover style (none otherwise); says where the popover points.
    std::shared_ptr<PopoverPresentationController> popoverPresentationController();
    // False (and nothing happens) when this controller already presents, `controller` is
    // already presented or in a container, or this controller's view is in no window. The
    // window's first responder resigns: nothing behind the presented screen stays in editing.
    bool presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
        std::function<void()> completion = {});
    // Dismisses what this controller presents, or else this controller from its presenter.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const;
    std::shared_ptr<ViewController> presentingViewController() const;
    bool isBeingPresented() const { return m_beingPresented; }
    bool isBeingDismissed() const { return m_beingDismissed; }

    // Appearance, as containers drive it for their visible children.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // The responder after the view: the view's superview, else the parent's view.
    std::shared_ptr<Responder> nextResponder() const override;
    std::shared_ptr<Window> responderWindow() const override;

protected:
    // The children whose views show now and so take part in appearance calls.
    virtual std::vector<std::shared_ptr<ViewController>> visibleChildren() const;
    virtual void titleDidChange() {}
    std::shared_ptr<ViewController> sharedController()
    {
        return std::static_pointer_cast<ViewController>(shared_from_this());
    }

private:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    void finishPresentation(std::function<void()> completion);
    void finishDismissal();
    void restoreFocusBehind();
    ViewController& presentationHost();
    const ViewController& presentationHost() const;

    std::shared_ptr<View> m_view;
    std::optional<std::string> m_title;
    NavigationItem m_navigationItem;
    std::vector<std::shared_ptr<ViewController>> m_children;
    std::weak_ptr<ViewController> m_parent;
    std::shared_ptr<ViewController> m_presented;
    std::weak_ptr<ViewController> m_presenting;
    std::shared_ptr<View> m_presentationContainer;
    std::shared_ptr<PopoverPresentationController> m_popover;
    ModalPresentationStyle m_modalStyle = ModalPresentationStyle::Automatic;
    cg::Size m_preferredContentSize;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_appearanceAnimated = false;
    bool m_beingPresented = false;
    bool m_beingDismissed = false;
    std::vector<std::function<void()>> m_dismissCompletions;
    // The responder that had the focus when this controller was presented.
    std::weak_ptr<Responder> m_focusBehind;
};

}
