/*
 * Holds the state machine shared by every recogniser. Subclasses read the touches the window feeds
 * them and call setState. On Began, the delegate and the window may refuse, and otherwise the
 * window makes the other recognisers of the touch fail. reset returns the recogniser to Possible
 * for the next touch.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

void GestureRecognizer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Disabling while idle changes nothing; disabling mid-gesture reports Cancelled to the actions
    // if recognised, then resets.
    if (!enabled && m_state != State::Possible) {
        if (hasRecognized())
            setState(State::Cancelled);
        reset();
    }
}

void GestureRecognizer::setView(View* view)
{
    // Moving to another view drops any touch and state from the old one.
    if (view != m_view)
        reset();
    m_view = view;
}

cg::Point GestureRecognizer::locationInView(const View* view) const
{
    return m_touch ? m_touch->locationInView(view) : cg::Point();
}

void GestureRecognizer::touchesBegan(const TouchSet& touches, const Event&)
{
    // Only the first touch of the set is kept, and a later touchesBegan replaces it.
    if (!touches.empty())
        m_touch = touches.front();
}

void GestureRecognizer::touchesMoved(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesEnded(const TouchSet&, const Event&) {}

void GestureRecognizer::touchesCancelled(const TouchSet&, const Event&)
{
    // A recognised gesture reports Cancelled to its actions; one still waiting turns Failed
    // silently.
    if (hasRecognized())
        setState(State::Cancelled);
    else if (m_state == State::Possible)
        setState(State::Failed);
}

void GestureRecognizer::reset()
{
    m_state = State::Possible;
    m_touch.reset();
}

void GestureRecognizer::fail()
{
    // Sets the state directly, so no actions run and no delegate is asked.
    if (m_state == State::Possible)
        m_state = State::Failed;
}

bool GestureRecognizer::recognizeTogether(GestureRecognizer& a, GestureRecognizer& b)
{
    auto da = a.delegate(), db = b.delegate();
    return (da && da->shouldRecognizeSimultaneouslyWithGestureRecognizer(a, b))
        || (db && db->shouldRecognizeSimultaneouslyWithGestureRecognizer(b, a));
}

void GestureRecognizer::setState(State state)
{
    UI_ASSERT_MAIN_THREAD();
    auto self = shared_from_this(); // an action may remove the recogniser from its view
    auto window = m_view ? m_view->window() : nullptr;
    if (state == State::Began) {
        auto d = delegate();
        // The delegate is asked first, then the window; either refusal turns Began into Failed
        // with no actions run.
        if ((d && !d->gestureRecognizerShouldBegin(*this)) || (window && !window->gestureMayBegin(*this))) {
            m_state = State::Failed;
            return;
        }
    }
    m_state = state;
    // The others of the touch fail before the actions run, so that none of them acts on it.
    if (state == State::Began && window)
        window->gestureDidBegin(*this);
    if (state == State::Began || state == State::Changed || state == State::Ended || state == State::Cancelled)
        for (auto action : std::vector(m_actions))
            action(*this);
}

}
