#pragma once
// A one-shot or repeating timer on the run loop of the thread that scheduled it. The loop holds
// the timer until it fires for the last time or is invalidated; `invalidate` must be called on
// that same thread and stops every later firing, even one already due.

#include <functional>
#include <memory>

namespace ns {

class RunLoop;

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Action = std::function<void(Timer&)>;

    static std::shared_ptr<Timer> scheduled(double intervalSeconds, bool repeats, Action action);

    void invalidate();
    bool isValid() const { return m_sourceId != 0; }
    double interval() const { return m_interval; }
    bool repeats() const { return m_repeats; }

    ~Timer();

private:
    Timer(double interval, bool repeats, Action action);
    static int fire(void* data);
    double m_interval;
    bool m_repeats;
    Action m_action;
    unsigned m_sourceId = 0;
    bool m_firing = false;
    void* m_context = nullptr;
    std::shared_ptr<Timer> m_keepAlive; // the loop's hold while scheduled
};

} // namespace ns
