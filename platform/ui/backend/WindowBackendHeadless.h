#pragma once
// The headless backend: shows a window in an offscreen Cairo image surface of the window's size
// (times `scale`), takes synthetic taps, drags, key presses and typed text, and saves PNG
// snapshots. Events go through the same window calls a desktop backend uses, and each action
// ends with the window's pending layout and drawing done, so a test can look at once.
// The window holds its backend; the backend holds the window weakly. Main thread only.

#include "platform/graphics/Color.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Size.h"
#include "platform/ui/Press.h"
#include "platform/ui/WindowBackend.h"

#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace ui {

class Window;

class WindowBackendHeadless : public WindowBackend {
public:
    static std::shared_ptr<WindowBackendHeadless> attach(const std::shared_ptr<Window>& window, double scale = 1);
    ~WindowBackendHeadless() override;

    void display(Window& window) override;
    void windowDidResize(Window& window) override;

    // Driving the window, in window points.
    void resize(cg::Size size);
    void tap(cg::Point location);
    void pointerDown(cg::Point location);
    void pointerMove(cg::Point location);
    void pointerUp(cg::Point location);
    // The pointer moved there with no button held; a click of the secondary (right) button.
    void hover(cg::Point location);
    void secondaryClick(cg::Point location);
    // Press at `from`, `steps` moves to `to`, release there.
    void drag(cg::Point from, cg::Point to, int steps = 8);
    void scroll(cg::Point location, double dx, double dy, KeyModifierFlags modifiers = KeyModifierFlags::None);
    // A key down and up: the characters it types ("a", "\r", "\t", "\x7f" for backspace) or a key
    // without a character.
    void pressKey(const std::string& characters, KeyModifierFlags modifiers = KeyModifierFlags::None);
    void pressKey(KeyCode code, KeyModifierFlags modifiers = KeyModifierFlags::None);
    void typeText(const std::string& text);

    // What is shown: lays out and draws whatever is pending, then reads the surface.
    void flush();
    cairo_surface_t* surface();
    // Straight-alpha colour at a point of the window (its device pixel's top-left corner).
    cg::Color colorAt(cg::Point location);
    // Writes the surface as PNG; false when the file cannot be written.
    bool saveSnapshot(const std::string& path);
    int framesDrawn() const { return m_frames; }
    double scale() const override { return m_scale; }

private:
    WindowBackendHeadless(const std::shared_ptr<Window>& window, double scale);
    void ensureSurface();
    void sendKey(const Key& key);

    std::weak_ptr<Window> m_window;
    double m_scale;
    cairo_surface_t* m_surface = nullptr;
    int m_frames = 0;
};

}
