#pragma once
// A press held still for `minimumPressDuration` seconds (0.5 by default; 0 begins at once, which
// makes it a drag recogniser). It then reports Began, Changed at every move, and Ended at the
// release; moving more than `allowableMovement` points before it began makes it fail.

#include "platform/ui/GestureRecognizer.h"

namespace ns {
class Timer;
}

namespace ui {

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<LongPressGestureRecognizer> make();
    template <class T>
    static std::shared_ptr<LongPressGestureRecognizer> make(const std::shared_ptr<T>& target,
        void (T::*method)(GestureRecognizer&))
    {
        auto recognizer = make();
        recognizer->addTarget(target, method);
        return recognizer;
    }
    ~LongPressGestureRecognizer() override;

    double minimumPressDuration() const { return m_minimumPressDuration; }
    void setMinimumPressDuration(double seconds) { m_minimumPressDuration = seconds; }
    double allowableMovement() const { return m_allowableMovement; }
    void setAllowableMovement(double points) { m_allowableMovement = points; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

protected:
    LongPressGestureRecognizer() = default;

private:
    void stopTimer();
    double m_minimumPressDuration = 0.5;
    double m_allowableMovement = 10;
    cg::Point m_start;
    std::shared_ptr<ns::Timer> m_timer;
};

}
