// The desktop window under Xvfb: a small screen clicked and typed into with xdotool, then a
// screenshot. Without a display the test starts itself again inside xvfb-run.
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendGtk.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cstdlib>
#include <filesystem>
#include <gtk/gtk.h>

namespace {

// The root view controller: viewDidLoad places a field at (20,20,220,30) and a button at
// (20,70,120,40), and taps counts the button's TouchUpInside events.
class SmallScreen : public ui::ViewController {
public:
    void viewDidLoad() override
    {
        view()->setBackgroundColor(cg::Color(0.9, 0.93, 1, 1));
        field = ui::TextField::make({20, 20, 220, 30});
        field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
        view()->addSubview(field);
        button = ui::Button::make({20, 70, 120, 40}, ui::ButtonType::System);
        button->setTitle("Send", ui::ControlState::Normal);
        button->setBackgroundColor(cg::Color(0.8, 0.85, 0.95, 1));
        // Captures this; the action is held by the button, which the screen keeps.
        button->addAction([this](ui::Control&) { ++taps; }, ui::ControlEvents::TouchUpInside);
        view()->addSubview(button);
    }
    std::shared_ptr<ui::TextField> field;
    std::shared_ptr<ui::Button> button;
    int taps = 0;
};

// True only when the shell reports exit status 0.
bool run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

}

TEST(GtkWindowSmoke, ClicksAndTypingReachTheScreen)
{
    // Without a display, the test starts its own binary again under xvfb-run on an 800x600x24
    // screen, filtered to this test. PELK_XVFB_CHILD marks the child, so a child that still has no
    // display skips instead of starting yet another run. The parent passes or fails on the child's
    // exit status and then returns.
    if (!std::getenv("DISPLAY")) {
        if (std::getenv("PELK_XVFB_CHILD"))
            GTEST_SKIP() << "no display even under xvfb-run";
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        ASSERT_TRUE(run("PELK_XVFB_CHILD=1 xvfb-run -a -s '-screen 0 800x600x24' '" + self
            + "' --gtest_filter=GtkWindowSmoke.ClicksAndTypingReachTheScreen"));
        return;
    }
    auto window = ui::Window::make({0, 0, 400, 300});
    auto screen = std::make_shared<SmallScreen>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    auto backend = ui::WindowBackendGtk::attach(window);
    ASSERT_TRUE(backend) << "GTK found no display";
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return gtk_widget_get_mapped(backend->widget()); }, 10));
    ns::RunLoop::main().runFor(0.3);

    // The window is moved to (0,0). (80,90) lies inside the button, which spans x 20..140 and y
    // 70..110.
    ASSERT_TRUE(run("xdotool search --sync --name Marlowen windowmove 0 0 mousemove --window %1 80 90 click 1"));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return screen->taps == 1; }, 10)) << "the click reached the button";
    // (100,35) lies inside the field, which spans x 20..240 and y 20..50.
    ASSERT_TRUE(run("xdotool search --sync --name Marlowen mousemove --window %1 100 35 click 1"));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return screen->field->isFirstResponder(); }, 10));
    ASSERT_TRUE(run("xdotool type --delay 20 'hello'"));
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return screen->field->text() == "hello"; }, 10))
        << "typed: " << screen->field->text();

    // What the window shows, as it drew it.
    cg::Rect frame = window->frame();
    // The surface has the window's frame size; the window draws itself into it, and the result is
    // written as a PNG.
    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(frame.width()), int(frame.height()));
    auto* cr = cairo_create(surface);
    window->render(cr);
    EXPECT_EQ(cairo_surface_write_to_png(surface, uitest::snapshotPath("gtk-window").c_str()), CAIRO_STATUS_SUCCESS);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    EXPECT_EQ(frame.width(), 400) << "the window kept its size";
}
