/*
 * Handles the keys left over once the responder chain has passed on them. Tab moves focus through
 * the key view loop, and Escape dismisses a popover presented in front. The scroll keys go to a
 * scroll view found in up to three tries: from the focus, then from the view under the pointer
 * inside the front screen, then from the front screen's first visible scroll view. Each try walks
 * out through superviews, so a scroll view at its edge hands the key to the one around it.
 */
#include "platform/ui/StandardKeys.h"

#include "platform/ui/KeyViewLoop.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <deque>

namespace ui {

namespace {

bool isScrollKey(KeyCode code)
{
    switch (code) {
    case KeyCode::PageUp:
    case KeyCode::PageDown:
    case KeyCode::Home:
    case KeyCode::End:
    case KeyCode::UpArrow:
    case KeyCode::DownArrow:
    case KeyCode::LeftArrow:
    case KeyCode::RightArrow:
        return true;
    default:
        return false;
    }
}

// The first scroll view from `view` outward that the key moves.
bool scrollOutward(std::shared_ptr<View> view, KeyCode code)
{
    // Every scroll view on the way is offered the key. One that cannot move that way returns
    // false, and the walk goes on to its superview.
    for (; view; view = view->superview())
        if (auto scroll = std::dynamic_pointer_cast<ScrollView>(view); scroll && scroll->scrollByKey(code))
            return true;
    return false;
}

// The front screen's own scroll view: the first one, breadth first.
std::shared_ptr<ScrollView> firstScrollView(const std::shared_ptr<View>& screen)
{
    std::deque<std::shared_ptr<View>> queue{screen};
    while (!queue.empty()) {
        auto view = queue.front();
        queue.pop_front();
        // A hidden view is skipped together with all its subviews, because they are never queued.
        if (view->isHidden())
            continue;
        if (auto scroll = std::dynamic_pointer_cast<ScrollView>(view))
            return scroll;
        // Children are queued behind the current level, so a shallower scroll view wins over one
        // nested deeper.
        queue.insert(queue.end(), view->subviews().begin(), view->subviews().end());
    }
    return nullptr;
}

bool scroll(Window& window, KeyCode code)
{
    auto screen = KeyViewLoop::frontScreen(window);
    if (auto focus = std::dynamic_pointer_cast<View>(window.firstResponder()); focus && scrollOutward(focus, code))
        return true;
    if (auto pointer = window.pointerLocation(); pointer && window.bounds().contains(*pointer)) {
        Event probe(Event::Type::Scroll, 0);
        // Only what the front screen shows: a sheet's surround is no way to the screen behind.
        auto under = window.hitTest(*pointer, &probe);
        if (under && under->isDescendantOfView(screen.get()) && scrollOutward(under, code))
            return true;
    }
    auto own = firstScrollView(screen);
    return own && scrollOutward(own, code);
}

}

bool StandardKeys::keyDown(Window& window, const Key& key)
{
    // Command, Control or Alternate switch off Tab and the scroll keys, but Shift does not, so
    // Shift-Tab still moves backwards. Escape ignores modifiers.
    bool modified = hasFlag(key.modifierFlags, KeyModifierFlags::Command) || hasFlag(key.modifierFlags, KeyModifierFlags::Control)
        || hasFlag(key.modifierFlags, KeyModifierFlags::Alternate);
    if (key.keyCode == KeyCode::Tab && !modified) {
        auto focus = std::dynamic_pointer_cast<View>(window.firstResponder());
        return KeyViewLoop::selectNext(window, focus.get(), hasFlag(key.modifierFlags, KeyModifierFlags::Shift));
    }
    if (key.keyCode == KeyCode::Escape) {
        auto root = window.rootViewController();
        auto front = root;
        while (front && front->presentedViewController() && front->presentedViewController() != front)
            front = front->presentedViewController();
        // Only a popover above the root is closed, and not one already being dismissed, so Escape
        // pressed during its closing animation goes unhandled.
        if (front && front != root && front->modalPresentationStyle() == ModalPresentationStyle::Popover && !front->isBeingDismissed()) {
            front->dismissViewControllerAnimated(true);
            return true;
        }
        return false;
    }
    if (isScrollKey(key.keyCode) && !modified)
        return scroll(window, key.keyCode);
    return false;
}

}
