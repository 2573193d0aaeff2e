#pragma once
// Shared bits of the view tests: a headless window, and where snapshots go.

#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendHeadless.h"

#include <filesystem>
#include <string>

namespace uitest {

// Snapshots are test output for people to look at, never compared.
inline std::string snapshotPath(const std::string& name)
{
    auto dir = std::filesystem::path(PELK_BINARY_DIR) / "test-output" / "ui";
    std::filesystem::create_directories(dir);
    return (dir / (name + ".png")).string();
}

struct HeadlessWindow {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::WindowBackendHeadless> backend;

    explicit HeadlessWindow(cg::Size size = {400, 300}, double scale = 1)
        : window(ui::Window::make(cg::Rect({0, 0}, size))), backend(ui::WindowBackendHeadless::attach(window, scale))
    {
        window->makeKeyAndVisible();
    }
};

inline bool near(const cg::Color& a, const cg::Color& b, double tolerance = 0.02)
{
    auto close = [&](double x, double y) { return std::abs(x - y) <= tolerance; };
    return close(a.red, b.red) && close(a.green, b.green) && close(a.blue, b.blue) && close(a.alpha, b.alpha);
}

}
