/*
 * A top-level view that acts as its own window. It keeps a weak registry of all windows and a
 * single key window, and the main screen follows the key window's size and backend scale. Redraws
 * are merged into one run-loop post that lays out and then asks the backend to display. `render`
 * draws the layer tree through cairo. A pointer press becomes one touch: it goes first to the
 * enabled gesture recognizers from the hit view up through its superviews, then to the hit view
 * unless a gesture cancelled it. Keys and text go to the first responder, or to the window itself,
 * and scrolls climb from the hit view until one view uses them.
 */
#include "platform/ui/Window.h"

#include "platform/foundation/Text.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Animator.h"
#include "platform/ui/EditMenu.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/KeyViewLoop.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WindowBackend.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace ui {

namespace {

std::vector<std::weak_ptr<Window>>& allWindows()
{
    // The registry is allocated and never freed, so windows destroyed late at exit still find it.
    // Its weak pointers do not keep any window alive.
    static auto* windows = new std::vector<std::weak_ptr<Window>>;
    return *windows;
}

std::weak_ptr<Window>& theKeyWindow()
{
    static auto* key = new std::weak_ptr<Window>;
    return *key;
}

// Presses closer than this in time and space count as one multi-tap.
constexpr double multiTapInterval = 0.35;
constexpr double multiTapDistance = 8;

}

std::shared_ptr<Window> Window::make(const cg::Rect& frame)
{
    auto window = detail::makeShared<Window>(frame);
    // Windows are listed in creation order, and `windows()` returns them in that order.
    allWindows().push_back(window);
    return window;
}

Window::Window(const cg::Rect& frame)
    : View(frame)
{
    // A window counts as its own window for view code that looks up `m_window`.
    m_window = this;
    setBackgroundColor(cg::Color::whiteColor());
}

Window::~Window()
{
    // While the destructor runs, this window's own weak entry has already expired, so the prune
    // removes it along with any others that have died.
    Screen::mainScreen().windowWillClose(this);
    auto& list = allWindows();
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& w) { return w.expired(); }), list.end());
}

std::vector<std::shared_ptr<Window>> Window::windows()
{
    std::vector<std::shared_ptr<Window>> result;
    for (auto& weak : allWindows())
        if (auto window = weak.lock())
            result.push_back(window);
    return result;
}

std::shared_ptr<Window> Window::keyWindow()
{
    return theKeyWindow().lock();
}

void Window::makeKeyWindow()
{
    UI_ASSERT_MAIN_THREAD();
    // Only one window is key. Making this one key replaces the previous one, and the screen then
    // follows this window before the backend hears of it.
    theKeyWindow() = std::static_pointer_cast<Window>(shared_from_this());
    updateMainScreen();
    if (m_backend)
        m_backend->windowDidBecomeKey(*this);
}

void Window::updateMainScreen()
{
    if (isKeyWindow())
        Screen::mainScreen().follow(this, bounds().size, m_backend ? m_backend->scale() : 1);
}

void Window::makeKeyAndVisible()
{
    // The window is unhidden and made key first so the screen has this window's size by the time
    // the root controller's view is shown.
    setHidden(false);
    makeKeyWindow();
    showRootViewController();
    scheduleUpdate();
}

bool Window::isKeyWindow() const
{
    return theKeyWindow().lock().get() == this;
}

void Window::setRootView(const std::shared_ptr<View>& view)
{
    // Setting the same view again is a no-op. Null only removes the old view.
    if (m_rootView == view)
        return;
    if (m_rootView)
        m_rootView->removeFromSuperview();
    m_rootView = view;
    if (!view)
        return;
    view->setFrame(bounds());
    view->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
    // Index 0 keeps the root view below every other subview the window holds.
    insertSubview(view, 0);
}

void Window::setMinimumSize(cg::Size size)
{
    m_minimumSize = size;
    if (m_backend)
        m_backend->windowMinimumSizeDidChange(*this);
}

void Window::setFrame(const cg::Rect& frame)
{
    resize(frame.size, [&] { View::setFrame(frame); });
}

void Window::setBounds(const cg::Rect& bounds)
{
    resize(bounds.size, [&] { View::setBounds(bounds); });
}

void Window::resize(cg::Size size, const std::function<void()>& apply)
{
    cg::Size old = bounds().size;
    // The screen follows first, so whatever lays itself out by the screen while the tree is
    // resized sees the new size.
    if (size != old && isKeyWindow())
        Screen::mainScreen().follow(this, size, m_backend ? m_backend->scale() : 1);
    apply();
    if (bounds().size != old) {
        updateMainScreen();
        if (m_backend)
            m_backend->windowDidResize(*this);
    }
}

std::shared_ptr<Responder> Window::nextResponder() const
{
    return View::nextResponder(); // the application, once it sets itself as the owner
}

std::shared_ptr<Window> Window::responderWindow() const
{
    return std::static_pointer_cast<Window>(std::const_pointer_cast<Responder>(shared_from_this()));
}

void Window::setFirstResponder(const std::shared_ptr<Responder>& responder)
{
    // This only stores the responder. It sends no resign or become calls.
    m_firstResponder = responder;
}

void Window::viewWillLeave(View* view)
{
    // A first responder inside the leaving subtree is asked to resign. If it stays first responder
    // anyway, the window drops it, because the view is about to leave the window.
    if (auto responder = firstResponder()) {
        auto* asView = dynamic_cast<View*>(responder.get());
        if (asView && asView->isDescendantOfView(view))
            responder->resignFirstResponder();
        if (firstResponder() == responder && asView && asView->isDescendantOfView(view))
            m_firstResponder.reset(); // it refused, but it cannot keep the focus outside the window
    }
    if (m_touch) {
        auto touchView = m_touch->view();
        if (touchView && touchView->isDescendantOfView(view))
            touchViewWillLeave(view);
    }
}

void Window::touchViewWillLeave(View* leaving)
{
    auto stays = [&](const std::shared_ptr<GestureRecognizer>& r) { return r->view() && !r->view()->isDescendantOfView(leaving); };
    // A gesture that a view staying in the window recognises goes on (a strip whose long press
    // reloads the tiles under it); only the part of the touch that the leaving views had ends.
    if (!std::any_of(m_recognizers.begin(), m_recognizers.end(), [&](auto& r) { return stays(r) && r->hasRecognized(); })) {
        sendPointerCancelled();
        return;
    }
    if (!m_viewTouchesCancelled)
        cancelViewTouches();
    // Recognizers on views that stay keep their order. Those on leaving views are removed, and
    // only the ones that had recognized get a cancel before every removed one is reset.
    auto part = std::stable_partition(m_recognizers.begin(), m_recognizers.end(), stays);
    std::vector<std::shared_ptr<GestureRecognizer>> gone(part, m_recognizers.end());
    m_recognizers.erase(part, m_recognizers.end());
    TouchSet touches{m_touch};
    Event event(Event::Type::Touches, timestamp());
    event.setTouches(touches);
    for (auto& recognizer : gone) {
        if (recognizer->hasRecognized())
            recognizer->touchesCancelled(touches, event);
        recognizer->reset();
    }
}

// Drawing.

void Window::setBackend(std::shared_ptr<WindowBackend> backend)
{
    m_backend = std::move(backend);
    updateMainScreen();
    setNeedsDisplayOfWindow();
}

void Window::scheduleUpdate()
{
    std::weak_ptr<Responder> weak = weak_from_this();
    // The weak pointer is empty during construction and destruction, so no update is posted then.
    // The flag merges any number of requests into one post until `updateIfNeeded` clears it.
    if (m_updateScheduled || weak.expired())
        return;
    m_updateScheduled = true;
    // The post holds only a weak pointer, so a pending update does not keep a closed window alive.
    ns::RunLoop::main().post([weak] {
        if (auto self = std::static_pointer_cast<Window>(weak.lock()))
            self->updateIfNeeded();
    });
}

void Window::setNeedsDisplayOfWindow()
{
    m_needsDisplay = true;
    scheduleUpdate();
}

void Window::updateIfNeeded()
{
    UI_ASSERT_MAIN_THREAD();
    m_updateScheduled = false;
    layoutIfNeeded();
    // Layout always runs. Without a backend the display flag stays set until one arrives.
    if (m_needsDisplay && m_backend) {
        m_needsDisplay = false;
        m_backend->display(*this);
    }
}

void Window::render(cairo_t* cr)
{
    UI_ASSERT_MAIN_THREAD();
    layoutIfNeeded();
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &scaleX, &scaleY);
    auto context = cg::Context::wrap(cr, scaleX);
    // Views that draw through the platform's current-context calls find this one.
    cg::pushContext(context);
    cairo_save(cr);
    // The window is drawn at its own origin, whatever its place on the screen.
    cg::Rect f = frame();
    // A window framed at (100, 50) draws its top-left corner at the cairo origin.
    cairo_translate(cr, -f.origin.x, -f.origin.y);
    Renderer renderer(cr, *context);
    renderer.renderLayer(*layer());
    cairo_restore(cr);
    cg::popContext();
}

// Events.

double Window::timestamp() const
{
    return Animator::shared().now();
}

void Window::sendPointerDown(cg::Point location, std::optional<double> eventTime)
{
    UI_ASSERT_MAIN_THREAD();
    m_pointerLocation = location;
    if (m_touch)
        sendPointerCancelled();
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    Event probe(Event::Type::Touches, timestamp());
    auto hit = hitTest(location, &probe);
    // A press that hits no view does nothing and leaves the multi-tap state untouched.
    if (!hit)
        return;
    const double now = timestamp();
    const double pressTime = eventTime.value_or(now);
    // Example: the last release was at 1.00 at (10, 10) and the press comes at 1.20 at (13, 14).
    // The gap of 0.2 is under 0.35 and the distance of 5 is under 8, so the tap count rises to 2.
    bool again = m_lastTapTime >= 0 && pressTime >= m_lastTapTime && pressTime - m_lastTapTime < multiTapInterval
        && std::hypot(location.x - m_lastTapLocation.x, location.y - m_lastTapLocation.y) < multiTapDistance;
    m_tapCount = again ? m_tapCount + 1 : 1;
    // The swallowed press creates no touch, so its release is ignored and its time and place are
    // recorded here instead. The generation is left unchanged, so every later press in the same
    // sequence is swallowed as well.
    if (again && m_lastTapGeneration != m_contentGeneration) {
        // The first click changed what is under the pointer: the rest of that click sequence
        // is no new tap on the content that came.
        m_lastTapTime = pressTime;
        m_lastTapLocation = location;
        return;
    }
    // The touch takes the current clock time. The event's own time is used only to count taps.
    m_touch = std::make_shared<Touch>(self, hit, location, now, m_tapCount);
    m_viewTouchesCancelled = false;
    m_recognizers.clear();
    // Recognizers are collected nearest-first, from the hit view up through its superviews, and
    // only the enabled ones. The list is fixed for the length of the press.
    for (View* v = hit.get(); v; v = v->superview().get())
        for (auto& recognizer : v->gestureRecognizers())
            if (recognizer->isEnabled())
                m_recognizers.push_back(recognizer);
    deliverTouches(Touch::Phase::Began);
}

void Window::sendPointerMoved(cg::Point location)
{
    m_pointerLocation = location;
    if (!m_touch)
        return;
    m_touch->moveTo(location, timestamp(), Touch::Phase::Moved);
    deliverTouches(Touch::Phase::Moved);
}

void Window::sendPointerUp(cg::Point location, std::optional<double> eventTime)
{
    m_pointerLocation = location;
    if (!m_touch)
        return;
    m_touch->moveTo(location, timestamp(), Touch::Phase::Ended);
    // The release's time, place and content generation are recorded before delivery. The next
    // press measures against them.
    m_lastTapLocation = location;
    m_lastTapTime = eventTime.value_or(m_touch->timestamp());
    m_lastTapGeneration = m_contentGeneration;
    deliverTouches(Touch::Phase::Ended);
    endGesture();
}

void Window::sendPointerHover(cg::Point location)
{
    m_pointerLocation = location;
}

void Window::sendSecondaryClick(cg::Point location)
{
    UI_ASSERT_MAIN_THREAD();
    m_pointerLocation = location;
    // The edit menu opens only when no press is in progress.
    if (!m_touch)
        EditMenu::openForClick(*this, location);
}

void Window::sendPointerCancelled()
{
    if (!m_touch)
        return;
    m_touch->moveTo(m_touch->locationInWindow(), timestamp(), Touch::Phase::Cancelled);
    deliverTouches(Touch::Phase::Cancelled);
    endGesture();
}

void Window::deliverTouches(Touch::Phase phase)
{
    // Both the touch and the recognizer list are copied, because handlers can end the gesture,
    // fail other recognizers or remove recognizers while the loop runs.
    auto touch = m_touch; // a handler may end the gesture
    TouchSet touches{touch};
    Event event(Event::Type::Touches, touch->timestamp());
    event.setTouches(touches);
    for (auto& recognizer : std::vector(m_recognizers)) {
        if (recognizer->state() == GestureRecognizer::State::Failed)
            continue; // another one took the touch
        switch (phase) {
        case Touch::Phase::Began:
            recognizer->touchesBegan(touches, event);
            break;
        case Touch::Phase::Moved:
        case Touch::Phase::Stationary:
            recognizer->touchesMoved(touches, event);
            break;
        case Touch::Phase::Ended:
            recognizer->touchesEnded(touches, event);
            break;
        case Touch::Phase::Cancelled:
            recognizer->touchesCancelled(touches, event);
            break;
        }
    }
    // Once a gesture has cancelled the view's touches, the view gets no more phases of this touch.
    // The recognizers still get them.
    if (m_viewTouchesCancelled)
        return;
    auto view = touch->view();
    if (!view)
        return;
    switch (phase) {
    case Touch::Phase::Began:
        view->touchesBegan(touches, event);
        break;
    case Touch::Phase::Moved:
    case Touch::Phase::Stationary:
        view->touchesMoved(touches, event);
        break;
    case Touch::Phase::Ended:
        view->touchesEnded(touches, event);
        break;
    case Touch::Phase::Cancelled:
        view->touchesCancelled(touches, event);
        break;
    }
}

bool Window::gestureMayBegin(GestureRecognizer& recognizer) const
{
    // A recognizer may begin only if every other one that has already recognized allows the two to
    // recognize together.
    for (auto& other : m_recognizers)
        if (other.get() != &recognizer && other->hasRecognized() && !GestureRecognizer::recognizeTogether(recognizer, *other))
            return false;
    return true;
}

void Window::gestureDidBegin(GestureRecognizer& recognizer)
{
    bool ours = std::any_of(m_recognizers.begin(), m_recognizers.end(), [&](auto& r) { return r.get() == &recognizer; });
    // A recognizer from a press that has ended, or one not in the current list, is ignored.
    if (!m_touch || !ours)
        return;
    for (auto& other : std::vector(m_recognizers))
        if (other.get() != &recognizer && !GestureRecognizer::recognizeTogether(recognizer, *other))
            other->fail();
    if (recognizer.cancelsTouchesInView() && !m_viewTouchesCancelled)
        cancelViewTouches();
}

void Window::cancelViewTouches()
{
    // The flag is set before the view check, so later deliveries skip the view even when it is
    // already gone.
    m_viewTouchesCancelled = true;
    auto view = m_touch->view();
    if (!view)
        return;
    TouchSet touches{m_touch};
    Event event(Event::Type::Touches, timestamp());
    event.setTouches(touches);
    view->touchesCancelled(touches, event);
}

void Window::endGesture()
{
    // The list is moved out and the touch is cleared before the resets, so anything a reset
    // triggers sees no gesture in progress.
    auto recognizers = std::move(m_recognizers);
    m_recognizers.clear();
    m_touch.reset();
    for (auto& recognizer : recognizers)
        recognizer->reset();
}

void Window::sendKeyDown(const Key& key)
{
    UI_ASSERT_MAIN_THREAD();
    // An open edit menu takes every key press before any responder sees it.
    if (auto menu = EditMenu::openIn(*this)) {
        menu->keyDown(key);
        return;
    }
    std::shared_ptr<Responder> target = firstResponder();
    // With no first responder, the window itself receives the press.
    if (!target)
        target = shared_from_this();
    Event event(Event::Type::Presses, timestamp(), key.modifierFlags);
    target->pressesBegan({Press(key, Press::Phase::Began)}, event);
}

void Window::sendKeyUp(const Key& key)
{
    std::shared_ptr<Responder> target = firstResponder();
    if (!target)
        target = shared_from_this();
    Event event(Event::Type::Presses, timestamp(), key.modifierFlags);
    target->pressesEnded({Press(key, Press::Phase::Ended)}, event);
}

void Window::sendText(const std::string& text)
{
    UI_ASSERT_MAIN_THREAD();
    if (EditMenu::openIn(*this))
        return; // the open menu drops typing
    auto target = firstResponder();
    // A text-input responder takes the whole string in one call.
    if (target && target->isTextInput()) {
        target->insertText(text);
        return;
    }
    // An input method commits plain letters as text even when no field has the focus; they are
    // key presses then, for the key handling along the chain (a list's refresh key).
    for (size_t at = 0; at < text.size();) {
        // Otherwise each UTF-8 sequence becomes its own key down and up. For "Ab" that is two
        // presses, the first with characters "A" and charactersIgnoringModifiers "a".
        const size_t length = ns::sequenceLength(static_cast<unsigned char>(text[at]));
        Key key;
        key.characters = text.substr(at, length);
        key.charactersIgnoringModifiers = ns::lowercaseString(key.characters);
        at += length;
        sendKeyDown(key);
        sendKeyUp(key);
    }
}

void Window::sendScroll(cg::Point location, double dx, double dy, KeyModifierFlags modifiers)
{
    UI_ASSERT_MAIN_THREAD();
    m_pointerLocation = location;
    Event probe(Event::Type::Scroll, timestamp(), modifiers);
    bool zoom = hasFlag(modifiers, KeyModifierFlags::Control);
    // One wheel step of 10 points zooms by about a tenth.
    double factor = std::pow(1.1, -dy / 10);
    // With Control held, the scroll zooms around the pointer instead of scrolling. The event
    // climbs from the hit view through its superviews until one view uses it. If none does, it is
    // dropped.
    for (auto view = hitTest(location, &probe); view; view = view->superview()) {
        bool used = zoom ? view->zoomByWheel(view->convertPointFrom(location, nullptr), factor) : view->scrollByWheel(dx, dy);
        if (used)
            return;
    }
}

}

namespace ui {

bool Window::selectNextKeyView(const View* from, bool backwards)
{
    return KeyViewLoop::selectNext(*this, from, backwards);
}

}
