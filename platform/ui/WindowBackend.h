#pragma once
// Where a window's tree is shown: the headless backend (an offscreen surface) or, later, a
// desktop window. The window tells its backend when a frame is due or its size changed; the
// backend feeds events back through the window's send calls. Main thread only.

namespace ui {

class Window;

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    // Draw the window's tree now (the window has just laid it out).
    virtual void display(Window& window) = 0;
    // The window's size changed (also by autoresizing or code).
    virtual void windowDidResize(Window& window) {}
    // The window's minimum size changed.
    virtual void windowMinimumSizeDidChange(Window& window) {}
    // The window became visible and key.
    virtual void windowDidBecomeKey(Window& window) {}
    // Device pixels per point of what it shows.
    virtual double scale() const { return 1; }
};

}
