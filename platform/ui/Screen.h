#pragma once
// The screen the application is shown on. On the desktop the application has one window, and
// that window is its screen: the bounds are the key window's content (the desktop window's
// drawing area, a headless window's size) and follow it when it is resized, so whatever is laid
// out by the screen fits the window. The scale is the window's backing scale. Without a key
// window (before launch, programs with no window) it is 1280 x 800 points at scale 1.
// Main thread only.

#include "platform/graphics/Rect.h"

namespace ui {

class Window;

class Screen {
public:
    static Screen& mainScreen();
    static constexpr cg::Rect defaultBounds{0, 0, 1280, 800};

    const cg::Rect& bounds() const { return m_bounds; }
    // Until the followed window changes size again (tests of one size use it).
    void setBounds(const cg::Rect& bounds) { m_bounds = bounds; }
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }

    // Windows keep the screen up to date: the key one hands in its size and scale; one that
    // goes away gives the screen back its default when it was the one followed.
    void follow(const Window* window, cg::Size size, double scale);
    void windowWillClose(const Window* window);

private:
    Screen() = default;
    cg::Rect m_bounds = defaultBounds;
    double m_scale = 1;
    const Window* m_followed = nullptr;
};

}
