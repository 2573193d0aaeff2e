// How long the main thread works without coming back to its loop, counted in that thread's CPU
// time: a loaded machine stretches the wall-clock gaps between turns, not the work done in them,
// so a bound on a hold means the same at any load.
#pragma once

#include "platform/foundation/Timer.h"

#include <algorithm>
#include <memory>
#include <time.h>

namespace testsupport {

// CPU seconds the calling thread has used.
inline double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Made on the main thread; its timer turns with the main loop while the loop is free.
class MainThreadHolds {
public:
    explicit MainThreadHolds(double interval = 0.01)
        : m_last(threadCpuSeconds())
        , m_timer(ns::Timer::scheduled(interval, true, [this](ns::Timer&) { sample(); }))
    {
    }
    ~MainThreadHolds() { stop(); }
    MainThreadHolds(const MainThreadHolds&) = delete;
    MainThreadHolds& operator=(const MainThreadHolds&) = delete;

    // The longest hold so far, the one up to now included: a hold that ended the wait has had
    // no turn after it.
    double stop()
    {
        if (m_timer) {
            m_timer->invalidate();
            m_timer.reset();
            sample();
        }
        return m_longest;
    }

private:
    void sample()
    {
        const double now = threadCpuSeconds();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    double m_last;
    double m_longest = 0;
    std::shared_ptr<ns::Timer> m_timer;
};

}
