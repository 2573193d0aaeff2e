/*
 * Recognizes a drag from its touch, with the press point kept in window coordinates. The state
 * goes from Possible to Began once the pointer has moved the minimum distance, then to Changed at
 * each later move and Ended at the release. A release before the threshold fails the gesture.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/View.h"

#include <cmath>

namespace ui {

std::shared_ptr<PanGestureRecognizer> PanGestureRecognizer::make()
{
    return detail::makeShared<PanGestureRecognizer>();
}

// There is no translation without a touch. The press point is converted from the window into
// `view`; a null view leaves both points in window coordinates.
cg::Point PanGestureRecognizer::translationInView(const View* view) const
{
    if (!touch())
        return {};
    cg::Point now = touch()->locationInView(view);
    cg::Point start = view ? view->convertPointFrom(m_start, nullptr) : m_start;
    return {now.x - start.x, now.y - start.y};
}

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event)
{
    GestureRecognizer::touchesBegan(touches, event);
    if (touch())
        m_start = touch()->locationInWindow();
}

void PanGestureRecognizer::touchesMoved(const TouchSet&, const Event&)
{
    if (!touch())
        return;
    if (state() == State::Possible) {
        cg::Point now = touch()->locationInWindow();
        // Straight-line distance: a move of (6, 8) gives 10, which just reaches the default
        // minimum.
        if (std::hypot(now.x - m_start.x, now.y - m_start.y) >= m_minimumDistance)
            setState(State::Began);
    } else if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet&, const Event&)
{
    if (state() == State::Began || state() == State::Changed)
        setState(State::Ended);
    else if (state() == State::Possible)
        setState(State::Failed);
}

}
