#pragma once
// A property walked through a list of values, evenly spaced over each cycle unless key times
// (fractions 0..1, one per value) are given; e.g. a repeating "transform.rotation" shake.

#include "platform/ui/Animation.h"

#include <vector>

namespace ui {

class KeyframeAnimation : public Animation {
public:
    static std::shared_ptr<KeyframeAnimation> make(std::string keyPath);

    const std::vector<double>& values() const { return m_values; }
    void setValues(std::vector<double> values) { m_values = std::move(values); }
    // Ignored unless it holds one time per value.
    void setKeyTimes(std::vector<double> keyTimes) { m_keyTimes = std::move(keyTimes); }

protected:
    explicit KeyframeAnimation(std::string keyPath) : Animation(std::move(keyPath)) {}
    double interpolate(double progress) const override;

private:
    std::vector<double> m_values;
    std::vector<double> m_keyTimes;
};

}
