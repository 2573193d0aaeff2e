/*
 * Drives a ui::Window without a display. Each synthetic pointer, scroll, key or text action goes
 * to the window's send calls, and then flush runs the window's pending update. That update draws
 * into a Cairo ARGB32 image surface sized to the window's bounds times the scale. ensureSurface
 * makes or replaces the surface at each display. surface, colorAt and saveSnapshot read it back,
 * each flushing first.
 */
#include "platform/ui/backend/WindowBackendHeadless.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/Window.h"

#include <cairo.h>
#include <cmath>

namespace ui {

// The constructor is private, so the backend is made here with new and handed to the window, which
// keeps it; the caller gets a second reference.
std::shared_ptr<WindowBackendHeadless> WindowBackendHeadless::attach(const std::shared_ptr<Window>& window, double scale)
{
    std::shared_ptr<WindowBackendHeadless> backend(new WindowBackendHeadless(window, scale));
    window->setBackend(backend);
    return backend;
}

// A scale of zero or below falls back to 1.
WindowBackendHeadless::WindowBackendHeadless(const std::shared_ptr<Window>& window, double scale)
    : m_window(window), m_scale(scale > 0 ? scale : 1)
{
}

WindowBackendHeadless::~WindowBackendHeadless()
{
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

// Sizes the surface in device pixels, rounding up and never below one pixel: a 100.3 × 0-point
// window at scale 2 gives 201 × 1. A surface already that size is kept, so its old pixels remain
// until display clears them. The device scale lets drawing stay in window points.
void WindowBackendHeadless::ensureSurface()
{
    auto window = m_window.lock();
    if (!window)
        return;
    cg::Size size = window->bounds().size;
    int width = std::max(1, int(std::ceil(size.width * m_scale)));
    int height = std::max(1, int(std::ceil(size.height * m_scale)));
    if (m_surface && cairo_image_surface_get_width(m_surface) == width && cairo_image_surface_get_height(m_surface) == height)
        return;
    if (m_surface)
        cairo_surface_destroy(m_surface);
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_set_device_scale(m_surface, m_scale, m_scale);
}

// The surface is reused between frames, so it is first cleared to transparent with CLEAR; the
// operator then goes back to OVER so the window's drawing blends normally.
void WindowBackendHeadless::display(Window& window)
{
    UI_ASSERT_MAIN_THREAD();
    ensureSurface();
    cairo_t* cr = cairo_create(m_surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    window.render(cr);
    cairo_destroy(cr);
    cairo_surface_flush(m_surface);
    ++m_frames;
}

// Only asks for a full redisplay; the next display's ensureSurface gives the surface the new size.
void WindowBackendHeadless::windowDidResize(Window& window)
{
    window.setNeedsDisplayOfWindow();
}

// updateIfNeeded does whatever layout and drawing the window has pending. If no surface exists
// after that, one frame is drawn, so the readers always have a surface while the window lives.
void WindowBackendHeadless::flush()
{
    if (auto window = m_window.lock()) {
        window->updateIfNeeded();
        if (!m_surface)
            display(*window);
    }
}

// Keeps the frame's origin and changes only its size.
void WindowBackendHeadless::resize(cg::Size size)
{
    if (auto window = m_window.lock()) {
        cg::Rect f = window->frame();
        window->setFrame(cg::Rect(f.origin, size));
    }
    flush();
}

void WindowBackendHeadless::pointerDown(cg::Point location)
{
    if (auto window = m_window.lock())
        window->sendPointerDown(location);
    flush();
}

void WindowBackendHeadless::pointerMove(cg::Point location)
{
    if (auto window = m_window.lock())
        window->sendPointerMoved(location);
    flush();
}

void WindowBackendHeadless::pointerUp(cg::Point location)
{
    if (auto window = m_window.lock())
        window->sendPointerUp(location);
    flush();
}

void WindowBackendHeadless::hover(cg::Point location)
{
    if (auto window = m_window.lock())
        window->sendPointerHover(location);
    flush();
}

void WindowBackendHeadless::secondaryClick(cg::Point location)
{
    if (auto window = m_window.lock())
        window->sendSecondaryClick(location);
    flush();
}

void WindowBackendHeadless::tap(cg::Point location)
{
    pointerDown(location);
    pointerUp(location);
}

// Steps below 1 count as 1. Moves go to evenly spaced points ending exactly at `to`: from (0,0) to
// (80,0) in 8 steps, they land at x = 10, 20, … 80 before the release.
void WindowBackendHeadless::drag(cg::Point from, cg::Point to, int steps)
{
    pointerDown(from);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        double f = double(i) / steps;
        pointerMove({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
    }
    pointerUp(to);
}

void WindowBackendHeadless::scroll(cg::Point location, double dx, double dy, KeyModifierFlags modifiers)
{
    if (auto window = m_window.lock())
        window->sendScroll(location, dx, dy, modifiers);
    flush();
}

void WindowBackendHeadless::sendKey(const Key& key)
{
    if (auto window = m_window.lock()) {
        window->sendKeyDown(key);
        window->sendKeyUp(key);
    }
    flush();
}

// Both character fields get the same text, so modifiers don't change charactersIgnoringModifiers.
// A few control characters and the space also get their key code; any other string keeps the Key's
// default code.
void WindowBackendHeadless::pressKey(const std::string& characters, KeyModifierFlags modifiers)
{
    Key key;
    key.characters = characters;
    key.charactersIgnoringModifiers = characters;
    key.modifierFlags = modifiers;
    if (characters == "\r" || characters == "\n")
        key.keyCode = KeyCode::ReturnOrEnter;
    else if (characters == "\t")
        key.keyCode = KeyCode::Tab;
    else if (characters == "\x7f" || characters == "\b")
        key.keyCode = KeyCode::DeleteOrBackspace;
    else if (characters == "\x1b")
        key.keyCode = KeyCode::Escape;
    else if (characters == " ")
        key.keyCode = KeyCode::Spacebar;
    sendKey(key);
}

// A key that types nothing: its characters stay empty.
void WindowBackendHeadless::pressKey(KeyCode code, KeyModifierFlags modifiers)
{
    Key key;
    key.keyCode = code;
    key.modifierFlags = modifiers;
    sendKey(key);
}

void WindowBackendHeadless::typeText(const std::string& text)
{
    if (auto window = m_window.lock())
        window->sendText(text);
    flush();
}

cairo_surface_t* WindowBackendHeadless::surface()
{
    flush();
    return m_surface;
}

// Returns a default Color when nothing is drawn, when the point lies off the surface, or when the
// pixel is fully transparent.
cg::Color WindowBackendHeadless::colorAt(cg::Point location)
{
    flush();
    if (!m_surface)
        return {};
    // Points become device pixels by scaling and flooring: (10.7, 3.2) at scale 2 reads pixel (21,
    // 6).
    int x = int(std::floor(location.x * m_scale)), y = int(std::floor(location.y * m_scale));
    int width = cairo_image_surface_get_width(m_surface), height = cairo_image_surface_get_height(m_surface);
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {};
    // Rows are stride bytes apart, which can be more than width × 4.
    const unsigned char* row = cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
    // Cairo's ARGB32 keeps each pixel as a native-endian 32-bit word, with alpha in the top byte
    // and the colour premultiplied by alpha.
    uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
    double a = ((pixel >> 24) & 0xff) / 255.0;
    if (a == 0)
        return {};
    // Divides the premultiplication out: the word 0x80400000 has a = 128/255 ≈ 0.502, and red =
    // 64/255 ÷ 0.502 ≈ 0.5.
    auto channel = [&](int shift) { return ((pixel >> shift) & 0xff) / 255.0 / a; };
    return cg::Color(channel(16), channel(8), channel(0), a);
}

// False when there is no surface or when Cairo's PNG write reports any error.
bool WindowBackendHeadless::saveSnapshot(const std::string& path)
{
    flush();
    return m_surface && cairo_surface_write_to_png(m_surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}
