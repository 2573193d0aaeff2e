/*
 * Implements the view tree. Geometry lives in each view's layer, subviews sit in `m_subviews` with
 * their layers kept in the same order, and a raw window pointer is pushed down the tree by
 * `moveToWindow`. Size changes go through `sizeChanged` into autoresizing and a layout request.
 * Frame, bounds, centre and inset changes call `safeAreaInsetsMayHaveChanged`, which walks down
 * through views that pass the safe area on. Layout is lazy: `setNeedsLayout` marks the view and
 * asks the window for an update, and `layoutIfNeeded` then runs `layoutSubviews` depth-first.
 * Points convert through each layer's position, bounds and transform, up to the root and back
 * down.
 */
#include "platform/ui/View.h"

#include "platform/ui/BasicAnimation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cassert>

namespace ui {

std::shared_ptr<View> View::make(const cg::Rect& frame)
{
    return detail::makeShared<View>(frame);
}

View::View(const cg::Rect& frame)
    : m_layer(Layer::make())
{
    UI_ASSERT_MAIN_THREAD();
    // The layer's back-pointer is cleared again in the destructor.
    m_layer->m_view = this;
    m_layer->setFrame(frame);
}

View::~View()
{
    m_layer->m_view = nullptr;
    // Recognizers are detached so they do not keep pointing at this view.
    for (auto& recognizer : m_gestureRecognizers)
        recognizer->setView(nullptr);
    // Subviews held elsewhere outlive this view (a window, say): they must not point at it.
    std::function<void(View&)> forget = [&](View& view) {
        // Clears the window pointer through the whole subtree, not just the direct subviews.
        view.m_window = nullptr;
        for (auto& subview : view.m_subviews)
            forget(*subview);
    };
    for (auto& subview : m_subviews) {
        subview->m_superview.reset();
        forget(*subview);
    }
}

cg::Rect View::frame() const
{
    return m_layer->frame();
}

void View::setFrame(const cg::Rect& frame)
{
    // The old size is captured before the layer changes, so `sizeChanged` can compare the two.
    cg::Size oldSize = m_layer->bounds().size;
    cg::Rect oldFrame = m_layer->frame();
    m_layer->setFrame(frame);
    sizeChanged(oldSize);
    // The safe area is rechecked only if the frame actually changed.
    if (m_layer->frame() != oldFrame)
        safeAreaInsetsMayHaveChanged();
}

cg::Rect View::bounds() const
{
    return m_layer->bounds();
}

void View::setBounds(const cg::Rect& bounds)
{
    cg::Size oldSize = m_layer->bounds().size;
    m_layer->setBounds(bounds);
    sizeChanged(oldSize);
    if (m_layer->bounds().size != oldSize)
        safeAreaInsetsMayHaveChanged();
}

cg::Point View::center() const
{
    return m_layer->position();
}

void View::setCenter(cg::Point center)
{
    // An unchanged centre is ignored, including its safe-area walk.
    if (m_layer->position() == center)
        return;
    m_layer->setPosition(center);
    safeAreaInsetsMayHaveChanged();
}

cg::EdgeInsets View::safeAreaInsets() const
{
    cg::EdgeInsets insets = m_ownSafeAreaInsets;
    auto parent = superview();
    if (!parent || !parent->passesSafeAreaToSubviews())
        return insets;
    const cg::EdgeInsets outer = parent->safeAreaInsets();
    // All-zero outer insets leave the view's own insets as they are.
    if (outer == cg::EdgeInsets())
        return insets;
    // What of this view lies outside the superview's safe rectangle, edge by edge.
    const cg::Rect b = parent->bounds(), f = frame();
    // Each overlap is clamped to [0, size]. For example, with the parent's minY at 0, an outer top
    // of 44 and a frame minY of 20 and height 100, the top inset is 24. With the parent's maxY at
    // 800, an outer bottom of 34 and a frame maxY of 790, the bottom inset is 24.
    auto covered = [](double amount, double size) { return std::clamp(amount, 0.0, std::max(0.0, size)); };
    insets.top = std::max(insets.top, covered(b.minY() + outer.top - f.minY(), f.height()));
    insets.left = std::max(insets.left, covered(b.minX() + outer.left - f.minX(), f.width()));
    insets.bottom = std::max(insets.bottom, covered(f.maxY() - (b.maxY() - outer.bottom), f.height()));
    insets.right = std::max(insets.right, covered(f.maxX() - (b.maxX() - outer.right), f.width()));
    return insets;
}

void View::setOwnSafeAreaInsets(const cg::EdgeInsets& insets)
{
    if (m_ownSafeAreaInsets == insets)
        return;
    m_ownSafeAreaInsets = insets;
    safeAreaInsetsMayHaveChanged();
}

void View::safeAreaInsetsMayHaveChanged()
{
    // Views that do not pass the safe area on stop the walk here.
    if (!passesSafeAreaToSubviews())
        return;
    // Rows come and go as a table scrolls; under no bar at all there is nothing to pass on.
    const cg::EdgeInsets now = safeAreaInsets();
    // The descent is skipped only when the insets are zero both now and at the last pass. Moving
    // from non-zero to zero still notifies the subviews.
    const bool none = now == cg::EdgeInsets() && m_passedSafeArea == cg::EdgeInsets();
    m_passedSafeArea = now;
    if (none)
        return;
    // Walks a copy of the list, so subviews added or removed during the callbacks do not disturb
    // the loop.
    for (auto& subview : std::vector(m_subviews))
        subview->safeAreaInsetsMayHaveChanged();
}

cg::AffineTransform View::transform() const
{
    return m_layer->affineTransform();
}

void View::setTransform(const cg::AffineTransform& transform)
{
    m_layer->setAffineTransform(transform);
}

void View::sizeChanged(cg::Size oldSize)
{
    cg::Size newSize = m_layer->bounds().size;
    if (newSize == oldSize)
        return;
    // Each subview is resized against the superview's old size.
    if (m_autoresizesSubviews)
        for (auto subview : std::vector(m_subviews))
            subview->resizeWithOldSuperviewSize(oldSize);
    setNeedsLayout();
    // In Redraw mode, the view also redraws on every size change.
    if (m_contentMode == ContentMode::Redraw)
        setNeedsDisplay();
}

namespace {

// Shares `delta` among the flexible parts of one axis in proportion to their sizes, as the
// platform does; equal shares when all of them are zero.
void distribute(double delta, double& lead, double& size, double& trail, bool flexLead, bool flexSize, bool flexTrail)
{
    // For example, a delta of 40 shared by a flexible left margin of 10 and a flexible width of 30
    // (total 40) adds 10 and 30. If both parts are zero, each gets 20.
    double total = (flexLead ? lead : 0) + (flexSize ? size : 0) + (flexTrail ? trail : 0);
    int count = int(flexLead) + int(flexSize) + int(flexTrail);
    // With nothing flexible on this axis, the frame keeps it unchanged.
    if (count == 0)
        return;
    auto share = [&](bool flexible, double part) {
        if (!flexible)
            return 0.0;
        return total > 0 ? delta * part / total : delta / count;
    };
    double leadShare = share(flexLead, lead), sizeShare = share(flexSize, size), trailShare = share(flexTrail, trail);
    lead += leadShare;
    size += sizeShare;
    trail += trailShare;
}

}

void View::resizeWithOldSuperviewSize(cg::Size oldSize)
{
    auto super = superview();
    if (!super || m_autoresizingMask == AutoresizingMask::None)
        return;
    cg::Size newSize = super->bounds().size;
    cg::Rect f = frame();
    auto m = m_autoresizingMask;

    // The trailing margin comes from the old superview width. For example, old width 320, x 10 and
    // width 100 give a right margin of 210.
    double left = f.origin.x, width = f.size.width, right = oldSize.width - f.origin.x - f.size.width;
    distribute(newSize.width - oldSize.width, left, width, right, hasFlag(m, AutoresizingMask::FlexibleLeftMargin),
        hasFlag(m, AutoresizingMask::FlexibleWidth), hasFlag(m, AutoresizingMask::FlexibleRightMargin));
    double top = f.origin.y, height = f.size.height, bottom = oldSize.height - f.origin.y - f.size.height;
    distribute(newSize.height - oldSize.height, top, height, bottom, hasFlag(m, AutoresizingMask::FlexibleTopMargin),
        hasFlag(m, AutoresizingMask::FlexibleHeight), hasFlag(m, AutoresizingMask::FlexibleBottomMargin));

    // Negative sizes become zero. `setFrame` runs only on a real change, which in turn autoresizes
    // this view's own subviews.
    cg::Rect updated(left, top, std::max(0.0, width), std::max(0.0, height));
    if (updated != f)
        setFrame(updated);
}

double View::alpha() const
{
    return m_layer->opacity();
}

namespace {
// The duration of the innermost `View::animate` block running now, if any.
std::vector<double> animationDurations;
}

void View::setAlpha(double alpha)
{
    // The on-screen opacity is read before the model value changes, so the fade starts from what
    // is shown.
    double shown = m_layer->presentationOpacity();
    m_layer->setOpacity(alpha);
    // Fades only inside an `animate` block with a positive duration, and only when the value
    // really changes.
    if (!animationDurations.empty() && animationDurations.back() > 0 && shown != alpha) {
        auto fade = BasicAnimation::make("opacity", shown, alpha);
        fade->setDuration(animationDurations.back());
        fade->setTiming(Animation::Timing::EaseInEaseOut);
        m_layer->addAnimation(fade, "opacity");
    }
}

void View::animate(double duration, const std::function<void()>& animations, std::function<void(bool)> completion)
{
    UI_ASSERT_MAIN_THREAD();
    // A stack, so nested blocks work and `setAlpha` always reads the innermost duration.
    animationDurations.push_back(duration);
    if (animations)
        animations();
    animationDurations.pop_back();
    if (completion)
        ns::RunLoop::main().postAfter(std::max(0.0, duration), [completion = std::move(completion)] { completion(true); });
}

bool View::isHidden() const
{
    return m_layer->isHidden();
}

void View::setHidden(bool hidden)
{
    if (m_layer->isHidden() == hidden)
        return;
    m_layer->setHidden(hidden);
    hiddenDidChange();
}

std::optional<cg::Color> View::backgroundColor() const
{
    return m_layer->backgroundColor();
}

void View::setBackgroundColor(std::optional<cg::Color> color)
{
    m_layer->setBackgroundColor(color);
}

bool View::clipsToBounds() const
{
    return m_layer->masksToBounds();
}

void View::setClipsToBounds(bool clips)
{
    m_layer->setMasksToBounds(clips);
}

cg::Color View::tintColor() const
{
    // Walks up to the first view with its own tint. With none, the colour is system blue.
    for (const View* view = this; view; view = view->m_superview.lock().get())
        if (view->m_tintColor)
            return *view->m_tintColor;
    return cg::Color::systemBlueColor();
}

void View::setTintColor(std::optional<cg::Color> color)
{
    m_tintColor = color;
    std::function<void(View&)> tell = [&](View& view) {
        view.tintColorDidChange();
        view.setNeedsDisplay(); // every view that follows the tint draws with it
        // The walk does not descend into subviews that set their own tint, nor into anything below
        // them.
        for (auto& subview : view.m_subviews)
            if (!subview->m_tintColor)
                tell(*subview);
    };
    tell(*this);
    setNeedsDisplay();
}

void View::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    setNeedsDisplay();
}

std::shared_ptr<View> View::viewWithTag(long tag)
{
    // Searches pre-order and depth-first, so this view and earlier subviews win on duplicate tags.
    if (m_tag == tag)
        return sharedView();
    for (auto& subview : m_subviews)
        if (auto found = subview->viewWithTag(tag))
            return found;
    return nullptr;
}

std::shared_ptr<Window> View::window() const
{
    return m_window ? std::static_pointer_cast<Window>(m_window->shared_from_this()) : nullptr;
}

void View::addSubview(const std::shared_ptr<View>& view)
{
    insertSubview(view, m_subviews.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, size_t index)
{
    UI_ASSERT_MAIN_THREAD();
    assert(view && !isDescendantOfView(view.get()) && "a view cannot be added inside itself");
    // Holds a reference while the view is taken out of one list and put into another.
    auto keep = view;
    if (view->superview().get() == this) {
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        size_t old = size_t(it - m_subviews.begin());
        m_subviews.erase(it);
        // Erasing shifts later indexes down. For example, moving A in [A, B, C] to index 3 erases
        // it at 0, so the index becomes 2 and A lands at the end.
        if (index > old)
            --index;
        index = std::min(index, m_subviews.size());
        m_subviews.insert(m_subviews.begin() + long(index), keep);
    } else {
        // The window comparison is made before any move, so `willMoveToWindow` is sent only when
        // the window really changes.
        bool changesWindow = keep->m_window != m_window;
        keep->willMoveToSuperview(this);
        if (changesWindow)
            keep->willMoveToWindow(m_window);
        if (auto old = keep->superview())
            old->willRemoveSubview(keep.get());
        keep->detachFromSuperview();
        index = std::min(index, m_subviews.size());
        m_subviews.insert(m_subviews.begin() + long(index), keep);
        keep->m_superview = sharedView();
        keep->moveToWindow(m_window);
    }
    // Subview layers keep the subview order, with plain sublayers left where they were.
    const Layer* before = nullptr;
    // The subview's layer goes below the layer of the nearest subview above it. With no subview
    // above, it goes on top of every sublayer.
    for (size_t i = index + 1; i < m_subviews.size() && !before; ++i)
        before = m_subviews[i]->m_layer.get();
    if (before)
        m_layer->insertSublayerBelow(keep->m_layer, before);
    else
        m_layer->addSublayer(keep->m_layer);
    keep->didMoveToSuperview();
    didAddSubview(keep.get());
    // The safe area is checked after insertion, when the new superview and frame are in place.
    keep->safeAreaInsetsMayHaveChanged();
    setNeedsLayout();
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == sibling; });
    // An unknown sibling sends the view to the top here, and to the bottom (index 0) for
    // `insertSubviewBelow`.
    insertSubview(view, it == m_subviews.end() ? m_subviews.size() : size_t(it - m_subviews.begin()) + 1);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == sibling; });
    insertSubview(view, it == m_subviews.end() ? 0 : size_t(it - m_subviews.begin()));
}

void View::detachFromSuperview()
{
    auto super = superview();
    if (!super)
        return;
    auto self = sharedView();
    m_layer->removeFromSuperlayer();
    auto& list = super->m_subviews;
    // Removes by identity, along with the layer.
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    m_superview.reset();
}

void View::removeFromSuperview()
{
    UI_ASSERT_MAIN_THREAD();
    auto super = superview();
    if (!super)
        return;
    auto self = sharedView(); // the superview's hold may be the last one
    // The callback order is `willMoveToSuperview`, then `willMoveToWindow` (only when in a
    // window), `willRemoveSubview`, the detach, `moveToWindow(nullptr)`, and finally
    // `didMoveToSuperview`.
    willMoveToSuperview(nullptr);
    if (m_window)
        willMoveToWindow(nullptr);
    super->willRemoveSubview(this);
    detachFromSuperview();
    moveToWindow(nullptr);
    didMoveToSuperview();
    safeAreaInsetsMayHaveChanged();
    super->setNeedsLayout();
}

void View::moveToWindow(Window* window)
{
    // An unchanged window returns at once, and the subviews are not visited.
    if (m_window == window)
        return;
    // The old window is told before the pointer changes.
    if (m_window)
        m_window->viewWillLeave(this);
    m_window = window;
    for (auto& subview : m_subviews) {
        // Each subview gets `willMoveToWindow` and then moves its own subtree. `didMoveToWindow`
        // on this view comes after the whole subtree has moved.
        subview->willMoveToWindow(window);
        subview->moveToWindow(window);
    }
    didMoveToWindow();
    if (m_window) {
        setNeedsLayout();
        setNeedsDisplay();
    }
}

void View::bringSubviewToFront(const View* view)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == view; });
    if (it == m_subviews.end())
        return;
    auto keep = *it;
    m_subviews.erase(it);
    m_subviews.push_back(keep);
    // `sendSubviewToBack` below mirrors this: its layer goes to index 0, under plain sublayers
    // too.
    m_layer->addSublayer(keep->m_layer); // above every sublayer, plain ones too
}

void View::sendSubviewToBack(const View* view)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == view; });
    if (it == m_subviews.end())
        return;
    auto keep = *it;
    m_subviews.erase(it);
    m_subviews.insert(m_subviews.begin(), keep);
    m_layer->insertSublayer(keep->m_layer, 0);
}

bool View::isDescendantOfView(const View* view) const
{
    // The walk starts at this view itself, so a view counts as its own descendant and the assert
    // in `insertSubview` rejects adding it to itself.
    for (const View* v = this; v; v = v->m_superview.lock().get())
        if (v == view)
            return true;
    return false;
}

void View::setNeedsLayout()
{
    m_needsLayout = true;
    // Without a window, only the flag is set.
    if (m_window)
        m_window->scheduleUpdate();
}

void View::layoutIfNeeded()
{
    UI_ASSERT_MAIN_THREAD();
    if (m_needsLayout) {
        // The flag is cleared before `layoutSubviews`, so a request made during layout stays
        // pending.
        m_needsLayout = false;
        layoutSubviews();
    }
    for (auto subview : std::vector(m_subviews))
        subview->layoutIfNeeded();
}

cg::Size View::sizeThatFits(cg::Size) const
{
    return bounds().size;
}

void View::sizeToFit()
{
    cg::Rect f = frame();
    f.size = sizeThatFits(f.size);
    setFrame(f);
}

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& constraint)
{
    m_constraints.push_back(constraint);
}

void View::removeConstraint(const LayoutConstraint* constraint)
{
    m_constraints.erase(std::remove_if(m_constraints.begin(), m_constraints.end(),
                            [&](auto& c) { return c.get() == constraint; }),
        m_constraints.end());
}

std::optional<double> View::heightFromConstraints()
{
    layoutIfNeeded();
    std::optional<double> equal;
    std::optional<double> atLeast;
    for (auto& constraint : m_constraints) {
        // Only active constraints whose first item is this view and that have a second-item value
        // count.
        if (!constraint->isActive() || constraint->firstItem().get() != this)
            continue;
        auto value = constraint->secondItemValue();
        if (!value)
            continue;
        if (constraint->relation() == LayoutConstraint::Relation::Equal)
            equal = std::max(equal.value_or(*value), *value);
        else if (constraint->relation() == LayoutConstraint::Relation::GreaterThanOrEqual)
            atLeast = std::max(atLeast.value_or(*value), *value);
    }
    if (equal && atLeast)
        return std::max(*equal, *atLeast);
    return equal ? equal : atLeast;
}

cg::Size View::systemLayoutSizeFittingSize(cg::Size target)
{
    if (auto height = heightFromConstraints())
        return {target.width, *height};
    // Without constraint heights, `sizeThatFits` decides. The width is always the target width.
    return {target.width, sizeThatFits(target).height};
}

void View::setNeedsDisplay()
{
    m_layer->setNeedsDisplay();
}

bool View::pointInside(cg::Point point, const Event*) const
{
    return bounds().contains(point);
}

std::shared_ptr<View> View::hitTest(cg::Point point, const Event* event)
{
    // A hidden or non-interactive view, or one with alpha below 0.01, is never hit, and neither is
    // anything inside it.
    if (isHidden() || !m_userInteractionEnabled || alpha() < 0.01)
        return nullptr;
    if (!pointInside(point, event))
        return nullptr;
    // The front-most subview, the last in the list, is tested first.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        auto subview = *it;
        if (auto hit = subview->hitTest(subview->pointFromSuperview(point), event))
            return hit;
    }
    return sharedView();
}

cg::Point View::pointToSuperview(cg::Point point) const
{
    const cg::Rect& b = m_layer->bounds();
    // Measured from the bounds centre. For example, bounds (0, 0, 100, 50) and point (10, 10) give
    // (−40, −15); the transform and then the position are applied to that.
    cg::Point fromCenter(point.x - b.origin.x - b.size.width / 2, point.y - b.origin.y - b.size.height / 2);
    cg::Point turned = m_layer->affineTransform().apply(fromCenter);
    cg::Point position = m_layer->position();
    return {position.x + turned.x, position.y + turned.y};
}

cg::Point View::pointFromSuperview(cg::Point point) const
{
    const cg::Rect& b = m_layer->bounds();
    cg::Point position = m_layer->position();
    cg::Point fromCenter(point.x - position.x, point.y - position.y);
    // The inverse transform undoes `pointToSuperview`.
    cg::Point unturned = m_layer->affineTransform().inverted().apply(fromCenter);
    return {unturned.x + b.origin.x + b.size.width / 2, unturned.y + b.origin.y + b.size.height / 2};
}

cg::Point View::convertPointTo(cg::Point point, const View* view) const
{
    // Up to the root's coordinates, then down to the other view's.
    const View* v = this;
    while (auto super = v->superview()) {
        point = v->pointToSuperview(point);
        v = super.get();
    }
    // A null target returns the root's coordinates.
    return view ? view->convertPointFrom(point, nullptr) : point;
}

cg::Point View::convertPointFrom(cg::Point point, const View* view) const
{
    if (view)
        point = view->convertPointTo(point, nullptr);
    std::vector<const View*> chain;
    // The chain stops below the root, whose coordinates the point is already in.
    for (const View* v = this; v->superview(); v = v->superview().get())
        chain.push_back(v);
    // Applied from the root-most view down to this one.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        point = (*it)->pointFromSuperview(point);
    return point;
}

cg::Rect View::convertRectTo(const cg::Rect& rect, const View* view) const
{
    cg::Point a = convertPointTo(rect.origin, view);
    cg::Point b = convertPointTo({rect.maxX(), rect.maxY()}, view);
    // Only the origin and the opposite corner are converted. `min` and `abs` give a positive size
    // even when the conversion flips an axis.
    return cg::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

cg::Rect View::convertRectFrom(const cg::Rect& rect, const View* view) const
{
    cg::Point a = convertPointFrom(rect.origin, view);
    cg::Point b = convertPointFrom({rect.maxX(), rect.maxY()}, view);
    return cg::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer)
{
    // A recognizer already on another view is taken off it first.
    if (auto old = recognizer->view())
        old->removeGestureRecognizer(recognizer.get());
    m_gestureRecognizers.push_back(recognizer);
    recognizer->setView(this);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer)
{
    auto it = std::find_if(m_gestureRecognizers.begin(), m_gestureRecognizers.end(),
        [&](auto& r) { return r.get() == recognizer; });
    if (it == m_gestureRecognizers.end())
        return;
    auto keep = *it;
    m_gestureRecognizers.erase(it);
    keep->setView(nullptr);
}

std::shared_ptr<Responder> View::nextResponder() const
{
    // The controller, when there is one, comes before the superview in the responder chain.
    if (auto controller = m_controller.lock())
        return controller;
    return superview();
}

}
