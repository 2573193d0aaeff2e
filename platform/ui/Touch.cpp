/*
 * Holds a touch's window, view, locations and timestamp. `moveTo` shifts the current location into
 * the previous one, and the location queries convert window coordinates into a given view.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

Touch::Touch(std::shared_ptr<Window> window, std::shared_ptr<View> view, cg::Point location, double timestamp, int tapCount)
    : m_window(window), m_view(view), m_location(location), m_previousLocation(location), m_timestamp(timestamp),
      m_tapCount(tapCount)
{
}

void Touch::moveTo(cg::Point location, double timestamp, Phase phase)
{
    // The previous location must be saved before the new one overwrites it.
    m_previousLocation = m_location;
    m_location = location;
    m_timestamp = timestamp;
    m_phase = phase;
}

cg::Point Touch::locationInView(const View* view) const
{
    if (!view)
        return m_location;
    auto window = m_window.lock();
    // If the window is gone, the null pointer makes `convertPointFrom` skip the window conversion.
    return view->convertPointFrom(m_location, window.get());
}

cg::Point Touch::previousLocationInView(const View* view) const
{
    if (!view)
        return m_previousLocation;
    auto window = m_window.lock();
    return view->convertPointFrom(m_previousLocation, window.get());
}

}
