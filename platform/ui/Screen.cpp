/*
 * Keeps the single screen's bounds and scale in step with the window it follows, and returns them
 * to the defaults when that window closes.
 */
#include "platform/ui/Screen.h"

namespace ui {

Screen& Screen::mainScreen()
{
    static Screen* screen = new Screen; // one per process, never freed
    return *screen;
}

void Screen::follow(const Window* window, cg::Size size, double scale)
{
    m_followed = window;
    m_bounds = cg::Rect({0, 0}, size);
    m_scale = scale > 0 ? scale : 1;
}

void Screen::windowWillClose(const Window* window)
{
    if (!window || window != m_followed)
        return;
    m_followed = nullptr;
    m_bounds = defaultBounds;
    m_scale = 1;
}

}
