#pragma once
// The screen the windows are shown on. Headless runs get a 1280 x 800 point screen at scale 1;
// a desktop backend sets the monitor's bounds. Main thread only.

#include "platform/graphics/Rect.h"

namespace ui {

class Screen {
public:
    static Screen& mainScreen();

    const cg::Rect& bounds() const { return m_bounds; }
    void setBounds(const cg::Rect& bounds) { m_bounds = bounds; }
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }

private:
    Screen() = default;
    cg::Rect m_bounds{0, 0, 1280, 800};
    double m_scale = 1;
};

}
