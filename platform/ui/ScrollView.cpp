/*
 * Implements a scrolling view whose content offset is its bounds' origin. The offset is moved by a
 * pan gesture, the wheel, keys, zooming or a timed slide. minimumContentOffset and
 * maximumContentOffset come from the content size, the content inset and the safe-area adjustment.
 * keepOffsetInsideContent re-applies the far limit whenever one of these or the view's size
 * changes. The delegate hears of drags, scrolls, slide ends and zooms, with a run of wheel steps
 * reported as one drag. Scroll indicators are drawn only for a short time after each movement.
 */
#include "platform/ui/ScrollView.h"

#include "platform/foundation/Timer.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Context.h"
#include "platform/ui/Animator.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/PanGestureRecognizer.h"

#include <algorithm>
#include <limits>
#include <cmath>

namespace ui {

namespace {
constexpr double indicatorSeconds = 0.8;
constexpr double indicatorThickness = 3;
constexpr double indicatorMargin = 2;
constexpr double slideSeconds = 0.3;
constexpr double wheelDragQuietSeconds = 0.3;
}

std::shared_ptr<ScrollView> ScrollView::make(const cg::Rect& frame)
{
    // Wiring the recognizer uses the view's shared pointer, so it happens after makeShared has
    // created one.
    auto view = detail::makeShared<ScrollView>(frame);
    view->installPanRecognizer();
    return view;
}

void ScrollView::installPanRecognizer()
{
    addGestureRecognizer(m_pan);
    m_pan->setDelegate(std::dynamic_pointer_cast<ScrollView>(sharedView()));
    std::weak_ptr<View> weak = sharedView();
    // The action captures only a weak pointer, so the recognizer the view owns does not keep the
    // view alive; once the view is gone the action does nothing.
    m_pan->addAction([weak](GestureRecognizer& recognizer) {
        if (auto self = std::static_pointer_cast<ScrollView>(weak.lock()))
            self->pan(recognizer);
    });
}

ScrollView::ScrollView(const cg::Rect& frame)
    : View(frame), m_pan(PanGestureRecognizer::make())
{
    setClipsToBounds(true);
}

ScrollView::~ScrollView()
{
    stopAnimation();
}

void ScrollView::setContentSize(cg::Size size)
{
    m_contentSize = size;
    keepOffsetInsideContent();
    setNeedsDisplay();
}

void ScrollView::setContentInset(const cg::EdgeInsets& inset)
{
    m_contentInset = inset;
    keepOffsetInsideContent();
    setNeedsDisplay();
}

void ScrollView::setFrame(const cg::Rect& frame)
{
    const cg::Size old = bounds().size;
    View::setFrame(frame);
    // The offset is re-limited only when the size really changed, since only then can the maximum
    // offset move.
    if (bounds().size != old)
        keepOffsetInsideContent();
}

void ScrollView::setBounds(const cg::Rect& bounds)
{
    const cg::Size old = this->bounds().size;
    View::setBounds(bounds);
    if (this->bounds().size != old)
        keepOffsetInsideContent();
}

void ScrollView::keepOffsetInsideContent()
{
    // A drag keeps its own offset inside. Only the far edge moves with the content: an offset
    // above the top (a refresh control showing) stays.
    if (m_dragging)
        return;
    const cg::Point offset = contentOffset(), max = maximumContentOffset();
    // E.g. content 1000 tall in a 600-tall view with no insets gives max.y = 400; shrinking the
    // content to 700 makes max.y 100, so an offset of 300 becomes 100.
    const cg::Point inside(std::min(offset.x, max.x), std::min(offset.y, max.y));
    if (inside == offset)
        return;
    // A slide still heading for the old, now unreachable offset is stopped first, or its next tick
    // would move the view back out.
    stopAnimation();
    setContentOffset(inside);
}

cg::EdgeInsets ScrollView::adjustedContentInset() const
{
    // The safe-area adjustment is added to the content inset on each side. E.g. a top inset of 60
    // plus 44 under a bar gives 104, and minimumContentOffset.y becomes -104.
    return {m_contentInset.top + m_safeAreaAdjustment.top, m_contentInset.left + m_safeAreaAdjustment.left,
        m_contentInset.bottom + m_safeAreaAdjustment.bottom, m_contentInset.right + m_safeAreaAdjustment.right};
}

void ScrollView::safeAreaInsetsMayHaveChanged()
{
    const cg::EdgeInsets now = safeAreaInsets();
    if (now == m_safeAreaAdjustment)
        return;
    // The old minimum is read before the adjustment changes, to tell whether the view was resting
    // at its edge.
    const cg::Point offset = contentOffset(), oldMin = minimumContentOffset();
    m_safeAreaAdjustment = now;
    // Resting at the top or the left edge, the view stays there: the first row then starts
    // below the bar instead of under it. Elsewhere the user's place is kept.
    const cg::Point min = minimumContentOffset();
    cg::Point target = offset;
    if (offset.y == oldMin.y)
        target.y = min.y;
    if (offset.x == oldMin.x)
        target.x = min.x;
    setContentOffset(target);
    // The far limit may have moved as well, so it is checked after the edge is set.
    keepOffsetInsideContent();
    setNeedsLayout();
    setNeedsDisplay();
}

cg::Point ScrollView::minimumContentOffset() const
{
    const cg::EdgeInsets inset = adjustedContentInset();
    return {-inset.left, -inset.top};
}

cg::Point ScrollView::maximumContentOffset() const
{
    cg::Size size = bounds().size;
    cg::Point min = minimumContentOffset();
    const cg::EdgeInsets inset = adjustedContentInset();
    // The maximum never falls below the minimum, so content smaller than the view cannot scroll.
    // E.g. a 600-tall view with 1000 of content and a bottom inset of 20 gives max.y = 1000 + 20 -
    // 600 = 420.
    return {std::max(min.x, m_contentSize.width + inset.right - size.width),
        std::max(min.y, m_contentSize.height + inset.bottom - size.height)};
}

cg::Point ScrollView::clamped(cg::Point offset) const
{
    cg::Point min = minimumContentOffset(), max = maximumContentOffset();
    return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

void ScrollView::setContentOffset(cg::Point offset)
{
    cg::Rect b = bounds();
    // An unchanged offset returns here, so the delegate hears of no scroll.
    if (b.origin == offset)
        return;
    b.origin = offset;
    // The size is unchanged, so this class's setBounds does not re-limit. The offset is therefore
    // not clamped here; callers that need limits pass it through clamped first.
    setBounds(b);
    contentOffsetDidChange();
    if (auto d = delegate())
        d->scrollViewDidScroll(*this);
}

void ScrollView::stopAnimation()
{
    if (m_animation)
        m_animation->invalidate();
    m_animation.reset();
}

void ScrollView::setContentOffset(cg::Point offset, bool animated)
{
    stopAnimation();
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    cg::Point from = contentOffset();
    // Each tick, 60 a second, sets the offset from the time elapsed since start rather than adding
    // a step, so late ticks do not stretch the slide.
    double start = Animator::shared().now();
    std::weak_ptr<View> weak = sharedView();
    m_animation = ns::Timer::scheduled(1.0 / 60, true, [weak, from, offset, start](ns::Timer& timer) {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        // If the view is gone, the repeating timer stops itself.
        if (!self) {
            timer.invalidate();
            return;
        }
        double t = std::min(1.0, (Animator::shared().now() - start) / slideSeconds);
        // This smoothstep starts and ends at zero speed. E.g. t = 0.25 gives 0.15625 and t = 0.5
        // gives 0.5.
        double eased = t * t * (3 - 2 * t);
        self->setContentOffset({from.x + (offset.x - from.x) * eased, from.y + (offset.y - from.y) * eased});
        if (t >= 1) {
            // The timer is stopped before the delegate hears of the end, so a new slide started
            // from that callback is not cancelled by this one.
            self->stopAnimation();
            if (auto d = self->delegate())
                d->scrollViewDidEndScrollingAnimation(*self);
        }
    });
}

void ScrollView::setScrollEnabled(bool enabled)
{
    m_scrollEnabled = enabled;
    // Disabling the recognizer stops drags; scrollBy checks the flag for the wheel and keys.
    m_pan->setEnabled(enabled);
}

bool ScrollView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer)
{
    // Only the view's own pan is limited; any other recognizer may begin.
    if (&recognizer != m_pan.get())
        return true;
    cg::Point min = minimumContentOffset(), max = maximumContentOffset();
    // The pan begins only when the content can move on some axis, unless dragsWhenContentFits
    // allows it anyway.
    return dragsWhenContentFits() || max.x > min.x || max.y > min.y;
}

void ScrollView::pan(GestureRecognizer& recognizer)
{
    auto self = sharedView();
    auto d = delegate();
    if (recognizer.state() == GestureRecognizer::State::Began) {
        // The drag's starting point is the current location less the translation so far. From it
        // and the movement, takesDrag decides whether the whole drag goes to dragMoved and
        // dragEnded instead of scrolling.
        cg::Point moved = m_pan->translationInView(this), now = m_pan->locationInView(this);
        m_dragTaken = takesDrag({now.x - moved.x, now.y - moved.y}, moved);
    }
    if (m_dragTaken) {
        if (recognizer.state() == GestureRecognizer::State::Began || recognizer.state() == GestureRecognizer::State::Changed) {
            dragMoved(m_pan->translationInView(this));
        } else if (recognizer.state() == GestureRecognizer::State::Ended || recognizer.state() == GestureRecognizer::State::Cancelled) {
            m_dragTaken = false;
            dragEnded();
        }
        // A taken drag never reaches the scrolling below, so m_dragging stays false and the
        // delegate hears nothing of it.
        return;
    }
    switch (recognizer.state()) {
    case GestureRecognizer::State::Began:
        stopAnimation();
        m_dragging = true;
        m_panStartOffset = contentOffset();
        if (d)
            d->scrollViewWillBeginDragging(*this);
        // Began falls through, so the first movement is applied at once.
        [[fallthrough]];
    case GestureRecognizer::State::Changed: {
        // Translation in the superview's terms: the content moves with the pointer.
        cg::Point moved = m_pan->translationInView(superview().get());
        // The new offset is the start offset less the translation, clamped. E.g. a start y of 100
        // with the pointer moved down 30 gives 70.
        setContentOffset(clamped({m_panStartOffset.x - moved.x, m_panStartOffset.y - moved.y}));
        flashIndicators();
        break;
    }
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled:
        // Clearing m_dragging lets keepOffsetInsideContent act again.
        m_dragging = false;
        if (d)
            d->scrollViewDidEndDragging(*this, false);
        flashIndicators();
        break;
    default:
        break;
    }
}

bool ScrollView::scrollByWheel(double dx, double dy)
{
    return scrollBy(dx, dy, true);
}

bool ScrollView::scrollBy(double dx, double dy, bool byWheel)
{
    if (!m_scrollEnabled)
        return false;
    cg::Point target = clamped({contentOffset().x + dx, contentOffset().y + dy});
    if (target == contentOffset())
        return false; // at an edge: an outer scroll view may have it
    stopAnimation();
    // Only wheel steps begin a drag for the delegate; key scrolls do not.
    if (byWheel)
        wheelDragMoved();
    setContentOffset(target);
    flashIndicators();
    return true;
}

void ScrollView::wheelDragMoved()
{
    // A run of wheel steps is one drag for the delegate, as on the desktop platform: it begins
    // with the first step that moves the content and ends once the wheel has been still a while.
    const unsigned step = ++m_wheelSteps;
    if (!m_wheelDragging) {
        m_wheelDragging = true;
        if (auto d = delegate())
            d->scrollViewWillBeginDragging(*this);
    }
    std::weak_ptr<View> weak = sharedView();
    ns::RunLoop::main().postAfter(wheelDragQuietSeconds, [weak, step] {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!self || self->m_wheelSteps != step || !self->m_wheelDragging)
            return;
        self->m_wheelDragging = false;
        if (auto d = self->delegate())
            d->scrollViewDidEndDragging(*self, false);
    });
}

bool ScrollView::scrollByKey(KeyCode key)
{
    constexpr double line = 40;
    const cg::EdgeInsets inset = adjustedContentInset();
    // A page is the visible height less the insets and one line of overlap, and at least one line.
    // E.g. a height of 600 with insets of 64 and 0 gives 600 - 64 - 40 = 496.
    const double page = std::max(line, bounds().size.height - inset.top - inset.bottom - line);
    const cg::Point at = contentOffset();
    switch (key) {
    case KeyCode::PageUp: return scrollBy(0, -page, false);
    // Page down and End go through scrollDownTo, which keeps going while the content grows as it
    // shows. End passes infinity, so it stops only at the real maximum.
    case KeyCode::PageDown: return scrollDownTo(at.y + page);
    // Home moves by the difference to the minimum, so it goes through scrollBy's checks and
    // returns false when already there.
    case KeyCode::Home: return scrollBy(0, minimumContentOffset().y - at.y, false);
    case KeyCode::End: return scrollDownTo(std::numeric_limits<double>::infinity());
    case KeyCode::UpArrow: return scrollBy(0, -line, false);
    case KeyCode::DownArrow: return scrollBy(0, line, false);
    case KeyCode::LeftArrow: return scrollBy(-line, 0, false);
    case KeyCode::RightArrow: return scrollBy(line, 0, false);
    default: return false;
    }
}

bool ScrollView::scrollDownTo(double y)
{
    // The result is false only when this first move changes nothing.
    if (!scrollBy(0, std::min(y, maximumContentOffset().y) - contentOffset().y, false))
        return false;
    // What now shows may make the content taller (a table measures the rows it shows, which
    // stood at an estimate): on until the real end, or `y`, is reached. Each step measures rows
    // not measured before, so this ends.
    for (int step = 0; step < 100000; ++step) {
        const double to = std::min(y, maximumContentOffset().y);
        const double from = contentOffset().y;
        if (to <= from)
            break;
        setContentOffset({contentOffset().x, to});
        // The loop stops when setting the offset did not move it; the step cap also bounds it.
        if (contentOffset().y == from)
            break;
    }
    return true;
}

void ScrollView::scrollRectToVisible(const cg::Rect& rect, bool animated)
{
    const cg::EdgeInsets inset = adjustedContentInset();
    const cg::Size size = bounds().size;
    cg::Point offset = contentOffset();
    // show moves `at` only as far as needed: first so the far edge fits, then so the near edge
    // does, so a rect taller than the visible span shows its start. E.g. a view 600 tall at offset
    // 0 with a rect from 700 to 750 moves to 150.
    auto show = [](double& at, double from, double to, double low, double high) {
        if (to > at + high)
            at = to - high;
        if (from < at + low)
            at = from - low;
    };
    show(offset.y, rect.origin.y, rect.maxY(), inset.top, size.height - inset.bottom);
    show(offset.x, rect.origin.x, rect.maxX(), inset.left, size.width - inset.right);
    // After clamping, nothing is moved and a running slide is left alone if the offset is already
    // in place.
    offset = clamped(offset);
    if (offset != contentOffset())
        setContentOffset(offset, animated);
}

void ScrollView::setZoomScale(double scale)
{
    auto d = delegate();
    auto view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    // A maximum below the minimum is raised to it, so the scale is then held at the minimum.
    scale = std::clamp(scale, m_minimumZoomScale, std::max(m_minimumZoomScale, m_maximumZoomScale));
    if (!view) {
        m_zoomScale = scale;
        return;
    }
    m_zoomScale = scale;
    // The view is scaled about its centre, then centred at half its scaled size, so its top-left
    // sits at the content origin and the content size is the scaled size. E.g. a 400 x 300 view at
    // scale 2 is centred at (400, 300) in 800 x 600 of content.
    view->setTransform(cg::AffineTransform::makeScale(scale, scale));
    cg::Size size = view->bounds().size;
    cg::Size scaled(size.width * scale, size.height * scale);
    view->setCenter({scaled.width / 2, scaled.height / 2});
    setContentSize(scaled);
    if (d)
        d->scrollViewDidZoom(*this);
}

void ScrollView::setZoomScale(double scale, bool animated)
{
    // A zoom is shown at once; the delegate hears of its end as after an animated one.
    setZoomScale(scale);
    if (animated)
        if (auto d = delegate())
            d->scrollViewDidEndZooming(*this, d->viewForZoomingInScrollView(*this).get(), m_zoomScale);
}

bool ScrollView::zoomByWheel(cg::Point point, double factor)
{
    auto d = delegate();
    // Returns false without a view to zoom, or when the minimum and maximum leave no range.
    if (!d || !d->viewForZoomingInScrollView(*this) || m_maximumZoomScale <= m_minimumZoomScale)
        return false;
    double old = m_zoomScale;
    setZoomScale(old * factor);
    // Keep the content under the pointer where it was.
    double ratio = m_zoomScale / old;
    // The ratio uses the scale actually set after clamping. `point` is in content coordinates, and
    // its distance from the visible corner is kept. E.g. point y 300 at offset 100 with a ratio of
    // 2 gives a new offset of 600 - 200 = 400.
    cg::Point offset = contentOffset();
    cg::Point inView(point.x - offset.x, point.y - offset.y);
    setContentOffset(clamped({point.x * ratio - inView.x, point.y * ratio - inView.y}));
    return true;
}

void ScrollView::flashIndicators()
{
    // draw shows the indicators until this time. The redraw posted 0.05 seconds after it finds
    // them expired and erases them.
    m_indicatorsUntil = Animator::shared().now() + indicatorSeconds;
    setNeedsDisplay();
    std::weak_ptr<View> weak = sharedView();
    ns::RunLoop::main().postAfter(indicatorSeconds + 0.05, [weak] {
        if (auto self = weak.lock())
            self->setNeedsDisplay();
    });
}

void ScrollView::draw(cg::Context& context, const cg::Rect&)
{
    if (Animator::shared().now() > m_indicatorsUntil)
        return;
    // The indicators run along the part that no bar covers.
    const cg::Rect b = bounds().insetBy(m_safeAreaAdjustment);
    const cg::Point offset = contentOffset();
    context.setFillColor(cg::Color(0, 0, 0, 0.35));
    const cg::EdgeInsets inset = m_contentInset;
    // The content extent counts the content inset but not the safe-area adjustment.
    double height = m_contentSize.height + inset.top + inset.bottom;
    if (m_showsVertical && height > b.size.height) {
        // The bar's length is the visible share of the track, at least 20. E.g. a 600 track over
        // 1500 of content gives length 240 and travel 360, so the bar starts 180 down at half
        // scrolled.
        double length = std::max(20.0, b.size.height * b.size.height / height);
        double travel = b.size.height - length;
        cg::Point min = minimumContentOffset(), max = maximumContentOffset();
        // f is how far through the scroll range the offset is, or 0 when there is no range;
        // clamping keeps an offset past either end from moving the bar off the track.
        double f = max.y > min.y ? (offset.y - min.y) / (max.y - min.y) : 0;
        cg::Rect bar(b.maxX() - indicatorThickness - indicatorMargin, b.origin.y + travel * std::clamp(f, 0.0, 1.0),
            indicatorThickness, length);
        context.beginPath();
        context.addPath(cg::BezierPath::bezierPathWithRoundedRect(bar, indicatorThickness / 2));
        context.fillPath();
    }
    // The horizontal bar is worked out the same way along the bottom edge.
    double width = m_contentSize.width + inset.left + inset.right;
    if (m_showsHorizontal && width > b.size.width) {
        double length = std::max(20.0, b.size.width * b.size.width / width);
        double travel = b.size.width - length;
        cg::Point min = minimumContentOffset(), max = maximumContentOffset();
        double f = max.x > min.x ? (offset.x - min.x) / (max.x - min.x) : 0;
        cg::Rect bar(b.origin.x + travel * std::clamp(f, 0.0, 1.0), b.maxY() - indicatorThickness - indicatorMargin,
            length, indicatorThickness);
        context.beginPath();
        context.addPath(cg::BezierPath::bezierPathWithRoundedRect(bar, indicatorThickness / 2));
        context.fillPath();
    }
}

}
