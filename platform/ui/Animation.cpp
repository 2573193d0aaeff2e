/*
 * Computes the value an animation shows at a given time since its start, from the duration, the
 * repeat count, the timing curve and the fill mode. Subclasses supply the actual values through
 * interpolate, and finish delivers the completion once.
 */
#include "platform/ui/Animation.h"

#include <cfloat>
#include <cmath>

namespace ui {

bool Animation::repeatsForever() const
{
    return m_repeatCount >= FLT_MAX || std::isinf(m_repeatCount);
}

bool Animation::isFinishedAtElapsed(double elapsed) const
{
    if (repeatsForever())
        return false;
    // A repeat count of 0 counts as one cycle; a duration of 0.25 with 2.5 repeats finishes at
    // 0.625 seconds.
    double cycles = m_repeatCount > 0 ? m_repeatCount : 1;
    return elapsed >= m_duration * cycles;
}

std::optional<double> Animation::valueAtElapsed(double elapsed) const
{
    if (elapsed < 0)
        return {};
    // With no positive duration, nothing shows while running; once finished, only a forward fill
    // shows the end value at progress 1.
    if (m_duration <= 0)
        return isFinishedAtElapsed(elapsed) && (m_fillMode == FillMode::Forwards || m_fillMode == FillMode::Both)
            ? std::optional(interpolate(1))
            : std::nullopt;
    if (isFinishedAtElapsed(elapsed)) {
        if (m_fillMode == FillMode::Forwards || m_fillMode == FillMode::Both) {
            double cycles = m_repeatCount > 0 ? m_repeatCount : 1;
            // The fraction of the last cycle: 2.5 repeats end halfway, at 0.5, while a whole count
            // ends at 1 rather than 0.
            double lastProgress = cycles - std::floor(cycles);
            return interpolate(applyTiming(lastProgress == 0 ? 1 : lastProgress));
        }
        return {};
    }
    double cycle = elapsed / m_duration;
    // Example: a duration of 1 at elapsed 2.3 gives progress 0.3 within the third cycle.
    return interpolate(applyTiming(cycle - std::floor(cycle)));
}

double Animation::applyTiming(double t) const
{
    // Each curve maps 0 to 0 and 1 to 1, and only changes the pace in between.
    switch (m_timing) {
    case Timing::Linear:
        return t;
    case Timing::EaseIn:
        return t * t;
    case Timing::EaseOut:
        return t * (2 - t);
    case Timing::EaseInEaseOut:
        return t * t * (3 - 2 * t);
    }
    return t;
}

void Animation::finish(bool finished)
{
    if (m_done)
        return;
    m_done = true;
    // Moved out first, so a repeat call finds it empty, and m_done already blocks re-entry.
    if (auto completion = std::move(m_completion))
        completion(finished);
}

}
