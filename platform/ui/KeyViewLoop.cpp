/*
 * Moves the keyboard focus among the focusable views of the front screen. The tree is collected
 * each time: views that are hidden, nearly transparent or not interactive are pruned with their
 * subtrees. The rest are sorted by their window position, and the candidates are then tried in a
 * circle from the current field. The first one that accepts the focus is scrolled into view.
 */
#include "platform/ui/KeyViewLoop.h"

#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace ui {

std::shared_ptr<View> KeyViewLoop::frontScreen(Window& window)
{
    auto at = window.rootViewController();
    if (!at)
        return std::static_pointer_cast<View>(window.shared_from_this());
    // Walks down the chain of presented screens; it stops at one being dismissed, and the
    // self-check ends a controller that presents itself.
    for (auto presented = at->presentedViewController(); presented && presented != at && !presented->isBeingDismissed();
         presented = at->presentedViewController())
        at = presented;
    // An unloaded view, or one shown in another window, falls back to the window itself.
    if (at->isViewLoaded() && at->view()->window().get() == &window)
        return at->view();
    return std::static_pointer_cast<View>(window.shared_from_this());
}

namespace {

// What the user sees of the front screen that can take the focus, in reading order.
std::vector<View*> fieldsInReadingOrder(View& screen)
{
    std::vector<View*> fields;
    std::function<void(View*)> collect = [&](View* view) {
        if (view->isHidden() || view->alpha() <= 0.01 || !view->isUserInteractionEnabled())
            return;
        // A focusable view is still searched, since it may contain other fields.
        if (view->canBecomeFirstResponder())
            fields.push_back(view);
        for (auto& subview : view->subviews())
            collect(subview.get());
    };
    collect(&screen);
    auto place = [](View* view) {
        cg::Point corner = view->convertPointTo({0, 0}, nullptr);
        // The y value is floored, so views on one row whose tops differ by a fraction (10.2 and
        // 10.7) sort by x. Ties keep tree order through the stable sort.
        return std::pair{std::floor(corner.y), corner.x};
    };
    std::stable_sort(fields.begin(), fields.end(), [&](View* a, View* b) { return place(a) < place(b); });
    return fields;
}

void scrollIntoView(View& view)
{
    for (auto at = view.superview(); at; at = at->superview())
        if (auto scroll = std::dynamic_pointer_cast<ScrollView>(at))
            scroll->scrollRectToVisible(view.convertRectTo(view.bounds(), scroll.get()), false);
}

}

bool KeyViewLoop::selectNext(Window& window, const View* from, bool backwards)
{
    auto screen = frontScreen(window);
    auto fields = fieldsInReadingOrder(*screen);
    if (fields.empty())
        return false;
    const size_t count = fields.size();
    auto at = std::find(fields.begin(), fields.end(), from);
    // From no field (or one outside the front screen): the first, or the last going back.
    size_t start = at == fields.end() ? (backwards ? 0 : count - 1) : size_t(at - fields.begin());
    // From a field, every other field is tried once, and the current one is not retried.
    size_t steps = at == fields.end() ? count : count - 1;
    for (size_t step = 1; step <= steps; ++step) {
        View* candidate = fields[(start + (backwards ? count - step : step)) % count];
        auto keep = std::static_pointer_cast<View>(candidate->shared_from_this());
        // A field that refuses the focus is skipped, and the next one is tried.
        if (candidate->becomeFirstResponder()) {
            scrollIntoView(*keep);
            return true;
        }
    }
    return false;
}

}
