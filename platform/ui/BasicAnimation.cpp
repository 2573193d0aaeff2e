/*
 * Creates linear tweens: interpolate maps progress 0 to the from value and 1 to the to value. For
 * example, from 10 to 20 at progress 0.25 gives 12.5.
 */
#include "platform/ui/BasicAnimation.h"

#include "platform/ui/MainThread.h"

namespace ui {

std::shared_ptr<BasicAnimation> BasicAnimation::make(std::string keyPath, double fromValue, double toValue)
{
    return detail::makeShared<BasicAnimation>(std::move(keyPath), fromValue, toValue);
}

BasicAnimation::BasicAnimation(std::string keyPath, double from, double to)
    : Animation(std::move(keyPath)), m_from(from), m_to(to)
{
}

}
