/*
 * Gives each controller a lazily loaded root view, a tree of child controllers, modal presentation
 * and dismissal with the appearance callbacks, and a place in the responder chain. Presentation
 * state lives on the presentation host, the root of the parent chain, so any controller in a tree
 * presents and dismisses through its root. A presented controller's view sits in a container view
 * added on top of the window. Appearance transitions begin first and end either at once or on the
 * next main run-loop turn. Dismissal removes the container, ends the transitions, gives focus back
 * to what lay behind, and runs the queued completions.
 */
#include "platform/ui/ViewController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

namespace {

// Only these two styles hide the presenter, so only they make the presenter disappear and later
// reappear; sheets, popovers and OverFullScreen leave it in the appeared state.
bool coversPresenter(ModalPresentationStyle style)
{
    return style == ModalPresentationStyle::FullScreen || style == ModalPresentationStyle::CurrentContext;
}

// Holds a presented controller's view above everything else in the window, dims what lies
// behind a sheet, and closes a popover when the user taps outside it.
class PresentationContainerView : public View {
public:
    // The presented controller is held weakly, so the container, which the window's tree and the
    // controller both own, does not keep the controller alive.
    PresentationContainerView(const cg::Rect& frame, ModalPresentationStyle style,
        std::weak_ptr<ViewController> presented)
        : View(frame), m_style(style), m_presented(std::move(presented))
    {
    }

    // Re-sizes the presented view by style on every layout, including after autoresizing follows a
    // window resize.
    void layoutSubviews() override
    {
        auto presented = m_presented.lock();
        if (!presented || !presented->isViewLoaded())
            return;
        auto view = presented->view();
        cg::Rect area = bounds();
        cg::Size preferred = presented->preferredContentSize();
        switch (m_style) {
        case ModalPresentationStyle::Popover: {
            // A preferred size with a zero or negative dimension falls back to 320 by 420; the
            // popover controller places the frame within the container's bounds.
            cg::Size size = preferred.width > 0 && preferred.height > 0 ? preferred : cg::Size{320, 420};
            auto popover = presented->popoverPresentationController();
            view->setFrame(popover->frameForContentSize(size, area));
            break;
        }
        case ModalPresentationStyle::PageSheet:
        case ModalPresentationStyle::FormSheet:
        case ModalPresentationStyle::Custom:
        case ModalPresentationStyle::Automatic: {
            // Sheets take the preferred size or 540 by 620, are clamped to leave 20 points on each
            // side, and are centred. In an 800 by 600 container with no preference, width is
            // min(540, 760) = 540 and height is min(620, 560) = 560, giving the frame (130, 20,
            // 540, 560).
            cg::Size size = preferred.width > 0 && preferred.height > 0 ? preferred : cg::Size{540, 620};
            double width = std::min(size.width, area.width() - 40);
            double height = std::min(size.height, area.height() - 40);
            view->setFrame(cg::Rect(area.midX() - width / 2, area.midY() - height / 2, width, height));
            break;
        }
        // The remaining styles, FullScreen, CurrentContext and OverFullScreen among them, fill the
        // container.
        default:
            view->setFrame(area);
        }
    }

    // A touch ending on the container itself dismisses a popover, unless a dismissal is already
    // under way.
    void touchesEnded(const TouchSet& touches, const Event& event) override
    {
        if (m_style != ModalPresentationStyle::Popover)
            return; // a sheet's dimmed surround swallows taps
        if (auto presented = m_presented.lock(); presented && !presented->isBeingDismissed())
            presented->dismissViewControllerAnimated(true);
    }
    // Empty: only the end of a touch on the container matters.
    void touchesBegan(const TouchSet&, const Event&) override {}

private:
    ModalPresentationStyle m_style;
    std::weak_ptr<ViewController> m_presented;
};

}

ViewController::ViewController() = default;
ViewController::~ViewController() = default;

// Loads the view at most once: if `loadView` leaves no view, a screen-sized one is made, and
// `viewDidLoad` follows either way. Later calls return the same view.
std::shared_ptr<View> ViewController::view()
{
    UI_ASSERT_MAIN_THREAD();
    if (!m_view) {
        loadView();
        if (!m_view)
            setView(View::make(Screen::mainScreen().bounds()));
        viewDidLoad();
    }
    return m_view;
}

// The old view's link to this controller is cleared, so it no longer names this controller as its
// owner. The new view gets a weak link, so the view does not keep its controller alive.
void ViewController::setView(std::shared_ptr<View> view)
{
    if (m_view)
        m_view->setOwningController({});
    m_view = std::move(view);
    if (m_view)
        m_view->setOwningController(weak_from_this());
}

void ViewController::loadView()
{
    cg::Rect frame = Screen::mainScreen().bounds(); // the key window's content
    setView(View::make(frame));
}

// The parent is told as well, so a container showing this child's title can update it.
void ViewController::setTitle(std::optional<std::string> title)
{
    m_title = std::move(title);
    titleDidChange();
    if (auto parent = parentViewController())
        parent->titleDidChange();
}

// A null child or this controller itself is ignored. A child that already has a parent, even this
// one, is detached first, so it sits in one list once and re-adding moves it to the end. No views
// or appearance calls are touched.
void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child)
{
    if (!child || child.get() == this)
        return;
    child->removeFromParentViewController();
    child->m_parent = sharedController();
    m_children.push_back(child);
}

void ViewController::removeFromParentViewController()
{
    auto parent = parentViewController();
    if (!parent)
        return;
    // `keep` holds this controller alive while it is erased from the parent's list, which may be
    // its last owner; otherwise `m_parent.reset()` would run on a destroyed object.
    auto keep = sharedController();
    auto& list = parent->m_children;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    m_parent.reset();
}

// Walks up from the parent and returns the nearest NavigationController ancestor, not this
// controller itself; null when there is none.
std::shared_ptr<NavigationController> ViewController::navigationController() const
{
    for (auto at = parentViewController(); at; at = at->parentViewController())
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(at))
            return nav;
    return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const
{
    for (auto at = parentViewController(); at; at = at->parentViewController())
        if (auto tabs = std::dynamic_pointer_cast<TabBarController>(at))
            return tabs;
    return nullptr;
}

void ViewController::setModalPresentationStyle(ModalPresentationStyle style)
{
    m_modalStyle = style;
}

std::shared_ptr<PopoverPresentationController> ViewController::popoverPresentationController()
{
    if (m_modalStyle != ModalPresentationStyle::Popover)
        return nullptr;
    if (!m_popover)
        m_popover = std::make_shared<PopoverPresentationController>();
    return m_popover;
}

// For a child in a navigation controller inside a tab controller, this is the tab controller.
ViewController& ViewController::presentationHost()
{
    ViewController* at = this;
    while (auto parent = at->parentViewController())
        at = parent.get();
    return *at;
}

const ViewController& ViewController::presentationHost() const
{
    return const_cast<ViewController*>(this)->presentationHost();
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const
{
    return presentationHost().m_presented;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const
{
    return presentationHost().m_presenting.lock();
}

// Returns false, with a log line, for a null controller, a host already presenting, a controller
// already presented or contained, or a host whose view is not in a window.
bool ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
    std::function<void()> completion)
{
    UI_ASSERT_MAIN_THREAD();
    auto& host = presentationHost();
    if (!controller)
        return false;
    if (host.m_presented) {
        ns::logLine("Attempt to present a view controller on a view controller which is already presenting: refused");
        return false;
    }
    if (controller->m_presenting.lock() || controller->parentViewController()) {
        ns::logLine("Attempt to present a view controller that is already presented or contained: refused");
        return false;
    }
    auto window = host.isViewLoaded() ? host.m_view->window() : nullptr;
    if (!window) {
        ns::logLine("Attempt to present a view controller from one whose view is not in a window: refused");
        return false;
    }

    // What is edited behind the presented screen ends its editing, so keys go to the presented
    // screen; the dismissal gives it the focus back, which begins editing again (a secure field
    // empties).
    controller->m_focusBehind.reset();
    if (auto focused = window->firstResponder()) {
        controller->m_focusBehind = focused;
        focused->resignFirstResponder();
    }

    auto style = controller->m_modalStyle;
    host.m_presented = controller;
    controller->m_presenting = host.sharedController();
    controller->m_beingPresented = true;

    // The container covers the window and flexes with it. FullScreen gets opaque white and the
    // sheet styles a 30% black dim; Popover and OverFullScreen get no background.
    auto container = std::make_shared<PresentationContainerView>(window->bounds(), style, controller);
    container->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
    if (style == ModalPresentationStyle::FullScreen)
        container->setBackgroundColor(cg::Color::whiteColor());
    else if (style != ModalPresentationStyle::Popover && style != ModalPresentationStyle::OverFullScreen)
        container->setBackgroundColor(cg::Color(0, 0, 0, 0.3));
    controller->m_presentationContainer = container;

    // The transitions begin before the view enters the window, so `viewWillAppear` (after any
    // load) comes first; the presenter disappears only for covering styles.
    controller->beginAppearanceTransition(true, animated);
    if (coversPresenter(style))
        host.beginAppearanceTransition(false, animated);
    // The container is added to the window last, so it lies above every earlier subview. It is
    // laid out at once so the presented view has its frame before the first draw.
    container->addSubview(controller->view());
    window->addSubview(container);
    container->setNeedsLayout();
    container->layoutIfNeeded();

    if (!animated) {
        controller->finishPresentation(std::move(completion));
        return true;
    }
    // Animated presentations finish on the next main run-loop turn. The weak capture means a
    // controller released meanwhile is not kept alive, and then its completion never runs.
    std::weak_ptr<ViewController> weak = controller;
    ns::RunLoop::main().post([weak, completion = std::move(completion)]() mutable {
        if (auto presented = weak.lock())
            presented->finishPresentation(std::move(completion));
    });
    return true;
}

void ViewController::finishPresentation(std::function<void()> completion)
{
    // The flag makes this run once; a dismissal may finish the presentation early, and the posted
    // task then does nothing.
    if (!m_beingPresented)
        return;
    m_beingPresented = false;
    endAppearanceTransition();
    if (auto presenter = m_presenting.lock(); presenter && coversPresenter(m_modalStyle))
        presenter->endAppearanceTransition();
    if (completion)
        completion();
}

// When the host presents nothing but is itself presented, the call goes to its presenter, so a
// presented controller can dismiss itself.
void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    UI_ASSERT_MAIN_THREAD();
    auto& host = presentationHost();
    auto target = host.m_presented;
    if (!target) {
        if (auto presenter = host.m_presenting.lock()) {
            presenter->dismissViewControllerAnimated(animated, std::move(completion));
            return;
        }
        // Nothing to dismiss: the caller still goes on.
        if (completion)
            ns::RunLoop::main().post(std::move(completion));
        return;
    }
    // Completions queue on the target, so a second call during a dismissal only adds its
    // completion and each one runs once in `finishDismissal`.
    if (completion)
        target->m_dismissCompletions.push_back(std::move(completion));
    if (target->m_beingDismissed)
        return;
    // What the presented controller itself presents goes with it, at once.
    if (target->presentationHost().m_presented)
        target->dismissViewControllerAnimated(false);
    // Ends a presentation still in progress so `viewDidAppear` comes before `viewWillDisappear`.
    if (target->m_beingPresented)
        target->finishPresentation({});

    target->m_beingDismissed = true;
    target->beginAppearanceTransition(false, animated);
    if (coversPresenter(target->m_modalStyle))
        host.beginAppearanceTransition(true, animated);
    if (!animated) {
        target->finishDismissal();
        return;
    }
    std::weak_ptr<ViewController> weak = target;
    ns::RunLoop::main().post([weak] {
        if (auto dismissed = weak.lock())
            dismissed->finishDismissal();
    });
}

void ViewController::finishDismissal()
{
    // Resetting the presenter's `m_presented` may drop the last strong reference; `keep` holds
    // this controller until the method returns.
    auto keep = sharedController();
    auto presenter = m_presenting.lock();
    if (m_presentationContainer) {
        if (m_view)
            m_view->removeFromSuperview();
        m_presentationContainer->removeFromSuperview();
        m_presentationContainer.reset();
    }
    endAppearanceTransition();
    if (presenter) {
        if (coversPresenter(m_modalStyle))
            presenter->endAppearanceTransition();
        if (presenter->m_presented.get() == this)
            presenter->m_presented.reset();
    }
    m_presenting.reset();
    m_beingDismissed = false;
    // Focus returns only after the container is gone, so the first-responder and hidden checks see
    // the screen behind.
    restoreFocusBehind();
    // Completions are moved out before they run, so one that presents or dismisses again starts
    // from an empty list.
    auto completions = std::move(m_dismissCompletions);
    m_dismissCompletions.clear();
    for (auto& completion : completions)
        completion();
}

void ViewController::restoreFocusBehind()
{
    auto focused = m_focusBehind.lock();
    m_focusBehind.reset();
    auto* view = dynamic_cast<View*>(focused.get());
    // Only to a field still shown, and only when nothing else took the focus meanwhile.
    auto window = view ? view->window() : nullptr;
    if (!window || window->firstResponder())
        return;
    for (const View* v = view; v; v = v->superview().get())
        if (v->isHidden())
            return;
    // The text is read before focusing. Example: a password field holding "abc" empties when it
    // regains the focus; "" differs from "abc", so "abc" is put back with the range {0, 3},
    // counted in UTF-16 units.
    auto field = std::dynamic_pointer_cast<TextField>(focused);
    const std::string held = field ? field->text() : std::string();
    if (!focused->becomeFirstResponder() || !field || field->text() == held)
        return;
    // Getting the focus back is no new edit: a field that empties when editing begins (a
    // password) keeps what it held, selected, so what the user types next replaces it; the
    // screen hears of the text as of a typed change and judges it again.
    field->setText(held);
    field->setSelectedRange({0, ns::utf16Length(held)});
    ns::NotificationCenter::defaultCenter().postNotificationName(TextFieldTextDidChangeNotification, field);
}

// Only children whose loaded views lie inside this controller's view; empty when this view is not
// loaded.
std::vector<std::shared_ptr<ViewController>> ViewController::visibleChildren() const
{
    std::vector<std::shared_ptr<ViewController>> result;
    if (!m_view)
        return result;
    for (auto& child : m_children)
        if (child->isViewLoaded() && child->m_view->isDescendantOfView(m_view.get()))
            result.push_back(child);
    return result;
}

// Repeated begins in the same direction return early. Appearing loads the view before
// `viewWillAppear`, and the animated flag is kept for the matching end. `keep` guards against a
// callback releasing this controller.
void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    auto keep = sharedController();
    // A screen coming or going puts other content under the pointer.
    // A screen about to be presented may have its view already, not yet in the window.
    auto shown = m_view ? m_view->window() : nullptr;
    if (!shown)
        shown = Window::keyWindow();
    if (shown)
        shown->contentDidChange();
    if (appearing) {
        if (m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared)
            return;
        view();
        m_appearance = Appearance::Appearing;
        m_appearanceAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappearing || m_appearance == Appearance::Disappeared)
            return;
        m_appearance = Appearance::Disappearing;
        m_appearanceAnimated = animated;
        viewWillDisappear(animated);
    }
    for (auto& child : visibleChildren())
        child->beginAppearanceTransition(appearing, animated);
}

// Only Appearing or Disappearing moves to its settled state; in any other state this neither calls
// back nor recurses. It recurses into every child, and a child in a settled state returns at once.
void ViewController::endAppearanceTransition()
{
    auto keep = sharedController();
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_appearanceAnimated);
    } else {
        return;
    }
    for (auto& child : m_children)
        child->endAppearanceTransition();
}

// The presenter comes first, so what a presented screen leaves unhandled goes to its presenter
// rather than the container. After that comes the view's superview, then the parent's view (or the
// parent when that is unloaded).
std::shared_ptr<Responder> ViewController::nextResponder() const
{
    if (auto presenter = m_presenting.lock())
        return presenter;
    if (m_view) {
        if (auto superview = m_view->superview())
            return superview;
    }
    if (auto parent = parentViewController())
        return parent->isViewLoaded() ? std::static_pointer_cast<Responder>(parent->m_view) : parent;
    return nullptr;
}

// Null when the view is not loaded or not in a window.
std::shared_ptr<Window> ViewController::responderWindow() const
{
    return m_view ? m_view->window() : nullptr;
}

}
