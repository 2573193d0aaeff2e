/*
 * Recognises a long press. touchesBegan() records where the touch started and schedules a timer
 * that moves a still-possible gesture to Began. Moving past the allowed distance before that fails
 * it, and after it began every move reports Changed. Ending, cancelling, resetting and destruction
 * all stop the timer.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

#include "platform/foundation/Timer.h"
#include "platform/ui/MainThread.h"

#include <cmath>

namespace ui {

std::shared_ptr<LongPressGestureRecognizer> LongPressGestureRecognizer::make()
{
    return detail::makeShared<LongPressGestureRecognizer>();
}

LongPressGestureRecognizer::~LongPressGestureRecognizer()
{
    stopTimer();
}

void LongPressGestureRecognizer::stopTimer()
{
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
}

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event)
{
    GestureRecognizer::touchesBegan(touches, event);
    if (state() != State::Possible || !touch())
        return;
    m_start = touch()->locationInWindow();
    // A zero or negative duration begins at once, with no timer.
    if (m_minimumPressDuration <= 0) {
        setState(State::Began);
        return;
    }
    // The timer holds only a weak pointer and checks the state and touch again, so a freed or
    // already decided recogniser is left alone.
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    m_timer = ns::Timer::scheduled(m_minimumPressDuration, false, [weak](ns::Timer&) {
        auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
        if (self && self->state() == State::Possible && self->touch())
            self->setState(State::Began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&)
{
    if (!touch())
        return;
    if (state() == State::Possible) {
        cg::Point now = touch()->locationInWindow();
        // With the default 10 points, a move from (0, 0) to (6, 8) is exactly 10 and still
        // allowed, while (6, 9) fails.
        if (std::hypot(now.x - m_start.x, now.y - m_start.y) > m_allowableMovement) {
            stopTimer();
            setState(State::Failed);
        }
    } else if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet&, const Event&)
{
    stopTimer();
    if (state() == State::Began || state() == State::Changed)
        setState(State::Ended);
    else if (state() == State::Possible)
        setState(State::Failed);
}

void LongPressGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& event)
{
    stopTimer();
    GestureRecognizer::touchesCancelled(touches, event);
}

void LongPressGestureRecognizer::reset()
{
    stopTimer();
    GestureRecognizer::reset();
}

}
