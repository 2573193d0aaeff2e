/*
 * Keeps a control's enabled, highlighted and selected flags, folds them into a ControlState, and
 * turns one tracked press into control events. touchesBegan starts tracking and highlights;
 * touchesMoved follows whether the first touch is within a 70-point margin of the bounds;
 * touchesEnded or touchesCancelled stops tracking, clears the highlight and sends the closing
 * event. Actions are kept as action, events and owner entries, and run in the order they were
 * added.
 */
#include "platform/ui/Control.h"

#include "platform/ui/MainThread.h"

#include <algorithm>

namespace ui {

namespace {
// A press that wanders this far outside a control still counts as inside, as on the platform.
constexpr double trackingMargin = 70;
}

void Control::setEnabled(bool enabled)
{
    // Unchanged values return early with no relayout or redraw; disabling also ends any press in
    // progress.
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (!enabled) {
        m_tracking = false;
        m_highlighted = false;
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void Control::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    setNeedsLayout();
    setNeedsDisplay();
}

void Control::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    setNeedsLayout();
    setNeedsDisplay();
}

ControlState Control::state() const
{
    unsigned bits = 0;
    if (m_highlighted)
        bits |= unsigned(ControlState::Highlighted);
    if (!m_enabled)
        bits |= unsigned(ControlState::Disabled);
    if (m_selected)
        bits |= unsigned(ControlState::Selected);
    if (isFirstResponder())
        bits |= unsigned(ControlState::Focused);
    return ControlState(bits);
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment alignment)
{
    m_horizontalAlignment = alignment;
    setNeedsLayout();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment alignment)
{
    m_verticalAlignment = alignment;
    setNeedsLayout();
}

void Control::addAction(Action action, ControlEvents events, const void* owner)
{
    m_targets.push_back({std::move(action), events, owner});
}

void Control::removeTarget(const void* owner, ControlEvents events)
{
    // A null owner strips the events from every entry; entries left with no events are then
    // dropped, so removing all of a target's events removes the target.
    for (auto& target : m_targets)
        if (!owner || target.owner == owner)
            target.events = ControlEvents(unsigned(target.events) & ~unsigned(events));
    m_targets.erase(std::remove_if(m_targets.begin(), m_targets.end(), [](auto& t) { return unsigned(t.events) == 0; }),
        m_targets.end());
}

size_t Control::actionCount(ControlEvents events) const
{
    return size_t(std::count_if(m_targets.begin(), m_targets.end(), [&](auto& t) { return hasFlag(t.events, events); }));
}

void Control::sendActionsForControlEvents(ControlEvents events)
{
    UI_ASSERT_MAIN_THREAD();
    auto self = shared_from_this(); // an action may drop the last hold on this control
    // Actions run from a copy, so one that adds or removes targets does not disturb this loop.
    for (auto& target : std::vector(m_targets))
        if (hasFlag(target.events, events))
            target.action(*this);
}

std::shared_ptr<View> Control::hitTest(cg::Point point, const Event* event)
{
    // A disabled control takes no touches in hit testing.
    if (!m_enabled)
        return nullptr;
    return View::hitTest(point, event);
}

bool Control::isInsideForTracking(cg::Point point) const
{
    // Negative insets grow the bounds: a 100 by 44 control tracks from -70 to 170 across and from
    // -70 to 114 down.
    return bounds().insetBy(-trackingMargin, -trackingMargin).contains(point);
}

void Control::touchesBegan(const TouchSet& touches, const Event&)
{
    if (!m_enabled || touches.empty())
        return;
    m_tracking = true;
    m_touchInside = true;
    setHighlighted(true);
    // A second or later tap of a quick series also sends TouchDownRepeat.
    sendActionsForControlEvents(touches.front()->tapCount() > 1 ? ControlEvents::TouchDown | ControlEvents::TouchDownRepeat
                                                                 : ControlEvents::TouchDown);
}

void Control::touchesMoved(const TouchSet& touches, const Event&)
{
    if (!m_tracking || touches.empty())
        return;
    bool inside = isInsideForTracking(touches.front()->locationInView(this));
    bool was = m_touchInside;
    m_touchInside = inside;
    setHighlighted(inside);
    // Enter and exit go out only when the side changes; inside or outside goes out on every move.
    if (inside != was)
        sendActionsForControlEvents(inside ? ControlEvents::TouchDragEnter : ControlEvents::TouchDragExit);
    sendActionsForControlEvents(inside ? ControlEvents::TouchDragInside : ControlEvents::TouchDragOutside);
}

void Control::touchesEnded(const TouchSet& touches, const Event&)
{
    if (!m_tracking || touches.empty())
        return;
    m_tracking = false;
    bool inside = isInsideForTracking(touches.front()->locationInView(this));
    m_touchInside = false;
    setHighlighted(false);
    // Tracking and highlight are cleared before this check, so a press never ends highlighted.
    if (!m_enabled)
        return;
    if (inside)
        sendActionsForControlEvents(ControlEvents::TouchUpInside | ControlEvents::PrimaryActionTriggered);
    else
        sendActionsForControlEvents(ControlEvents::TouchUpOutside);
}

void Control::touchesCancelled(const TouchSet&, const Event&)
{
    // Only a tracked press is cancelled, and no touch-up event follows.
    if (!m_tracking)
        return;
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEvents::TouchCancel);
}

}
