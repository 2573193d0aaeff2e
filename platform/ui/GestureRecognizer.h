#pragma once
// Watches the touches of the view it is attached to (and of that view's subviews) and reports a
// gesture through its actions at each change of state. It sees every touch before the view; once
// it recognises its gesture the view's touches are cancelled (unless `cancelsTouchesInView` is
// off). Actions run for Began, Changed, Ended and Cancelled. One touch is one gesture: the
// recogniser that begins first makes the other recognisers of that touch fail, unless a delegate
// lets them recognise together (GestureRecognizerDelegate). A recogniser added while a touch goes
// on sees the next touch. The view owns its recognisers; a recogniser's view pointer is cleared
// when the view goes. Main thread only.

#include "platform/graphics/Point.h"
#include "platform/ui/Event.h"
#include "platform/ui/GestureRecognizerDelegate.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class View;

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    enum class State { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4, Failed = 5 };
    using Action = std::function<void(GestureRecognizer&)>;

    virtual ~GestureRecognizer() = default;

    // Target-action: the target is weak, and a target that is gone is skipped.
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(GestureRecognizer&))
    {
        std::weak_ptr<T> weak = target;
        addAction([weak, method](GestureRecognizer& recognizer) {
            if (auto strong = weak.lock())
                ((*strong).*method)(recognizer);
        });
    }
    void addAction(Action action) { m_actions.push_back(std::move(action)); }

    State state() const { return m_state; }
    View* view() const { return m_view; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { m_delegate = std::move(delegate); }
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }
    // Where the touch is now, in `view`'s coordinates (the window's for null).
    cg::Point locationInView(const View* view) const;
    // True from Began until the gesture ends: the view's touches are then cancelled.
    bool hasRecognized() const { return m_state == State::Began || m_state == State::Changed || m_state == State::Ended; }

    // Fed by the window, before the view sees the same touches.
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
    // Back to Possible, forgetting the touch; called after the gesture is over.
    virtual void reset();
    // Another recogniser of the touch has begun: this one, still waiting, fails.
    void fail();
    // Whether the two may recognise the same touch together (either delegate says so).
    static bool recognizeTogether(GestureRecognizer& a, GestureRecognizer& b);

    void setView(View* view);

protected:
    GestureRecognizer() = default;
    // Enters `state` and runs the actions when the state is one that is reported.
    void setState(State state);
    std::shared_ptr<Touch> touch() const { return m_touch; }

private:
    std::vector<Action> m_actions;
    State m_state = State::Possible;
    View* m_view = nullptr;
    std::shared_ptr<Touch> m_touch;
    std::weak_ptr<GestureRecognizerDelegate> m_delegate;
    bool m_enabled = true;
    bool m_cancelsTouchesInView = true;
};

}
