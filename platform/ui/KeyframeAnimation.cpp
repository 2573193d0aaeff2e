/*
 * Computes a keyframe animation's value at a given progress by linear interpolation between
 * neighbouring values.
 */
#include "platform/ui/KeyframeAnimation.h"

#include "platform/ui/MainThread.h"

namespace ui {

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::make(std::string keyPath)
{
    return detail::makeShared<KeyframeAnimation>(std::move(keyPath));
}

double KeyframeAnimation::interpolate(double progress) const
{
    if (m_values.empty())
        return 0;
    if (m_values.size() == 1)
        return m_values.front();
    size_t n = m_values.size();
    auto timeOf = [&](size_t i) {
        // Key times are used only when there is one for each value; otherwise values are evenly
        // spaced from 0 to 1.
        return m_keyTimes.size() == n ? m_keyTimes[i] : double(i) / double(n - 1);
    };
    if (progress <= timeOf(0))
        return m_values.front();
    for (size_t i = 1; i < n; ++i) {
        double t0 = timeOf(i - 1), t1 = timeOf(i);
        // Values 0, 10 and 20 at progress 0.75 give times 0, 0.5 and 1, so the second segment
        // applies with f = 0.5, which gives 15.
        if (progress <= t1) {
            // Two equal times jump straight to the later value.
            double f = t1 > t0 ? (progress - t0) / (t1 - t0) : 1;
            return m_values[i - 1] + (m_values[i] - m_values[i - 1]) * f;
        }
    }
    // Progress past the last key time holds the last value.
    return m_values.back();
}

}
