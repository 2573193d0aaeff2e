#pragma once
// A tween of one property from one value to another over the duration.

#include "platform/ui/Animation.h"

namespace ui {

class BasicAnimation : public Animation {
public:
    static std::shared_ptr<BasicAnimation> make(std::string keyPath, double fromValue, double toValue);

    double fromValue() const { return m_from; }
    double toValue() const { return m_to; }

protected:
    BasicAnimation(std::string keyPath, double from, double to);
    double interpolate(double progress) const override { return m_from + (m_to - m_from) * progress; }

private:
    double m_from;
    double m_to;
};

}
