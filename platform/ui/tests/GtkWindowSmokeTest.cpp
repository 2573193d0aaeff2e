// The desktop window under a virtual X display (the test is run by xvfb-run): a button clicked
// and a text field typed into through real X input from xdotool, then a screenshot of the
// window as GTK draws it.

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendGtk.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>

namespace {

bool xdotool(const std::string& arguments)
{
    std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(GtkWindowSmoke, ClickAndTypeIntoARealWindow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    auto window = ui::Window::make({0, 0, 320, 200});
    window->setBackgroundColor(cg::Color{1, 1, 1, 1});
    int clicks = 0;
    auto button = ui::Button::make({20, 20, 140, 40}, ui::ButtonType::Custom);
    button->setBackgroundColor(cg::Color{0.2, 0.4, 0.9, 1});
    button->setTitle("Press", ui::ControlState::Normal);
    button->addAction([&](ui::Control&) { ++clicks; }, ui::ControlEvents::TouchUpInside);
    window->addSubview(button);
    auto field = ui::TextField::make({20, 90, 240, 32});
    field->setBackgroundColor(cg::Color{0.9, 0.9, 0.9, 1});
    window->addSubview(field);

    auto backend = ui::WindowBackendGtk::attach(window, "PelkSmoke");
    ASSERT_TRUE(backend) << "GTK could not open the display";
    window->makeKeyAndVisible();
    auto& loop = ns::RunLoop::main();
    // The waits end as soon as what they wait for holds; their limit only catches a hang.
    const double hang = 30;
    ASSERT_TRUE(loop.runUntil([&] { return gtk_widget_get_mapped(backend->drawingArea()); }, hang));
    // GTK's first frame through to the X server and the window viewable there: a click before
    // that lands on the root window behind it.
    ASSERT_TRUE(loop.runUntil([&] { return backend->framesDrawn() > 0; }, hang)) << "GTK drew no frame";
    gdk_display_sync(gtk_widget_get_display(backend->gtkWindow()));

    ASSERT_TRUE(xdotool("search --sync --onlyvisible --name PelkSmoke mousemove --window %1 90 40 click 1"));
    ASSERT_TRUE(loop.runUntil([&] { return clicks == 1; }, hang)) << "the click did not reach the button";
    // Only the shown window: GDK's hidden leader window carries the program's name too.
    ASSERT_TRUE(xdotool("search --onlyvisible --name PelkSmoke mousemove --window %1 60 105 click 1"));
    ASSERT_TRUE(loop.runUntil([&] { return field->isFirstResponder(); }, hang)) << "the field did not take the focus";
    ASSERT_TRUE(xdotool("type --delay 20 hello"));
    ASSERT_TRUE(loop.runUntil([&] { return field->text() == "hello"; }, hang)) << "typed: \"" << field->text() << "\"";
    loop.runFor(0.2);

    // The window as GTK shows it.
    auto paintable = gtk_widget_paintable_new(backend->gtkWindow());
    auto snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, 320, 200);
    auto node = gtk_snapshot_free_to_node(snapshot);
    ASSERT_TRUE(node);
    auto renderer = gtk_native_get_renderer(GTK_NATIVE(backend->gtkWindow()));
    auto texture = gsk_renderer_render_texture(renderer, node, nullptr);
    auto dir = std::filesystem::path(PELK_BINARY_DIR) / "test-output" / "ui";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(gdk_texture_save_to_png(texture, (dir / "gtk-smoke.png").c_str()));
    g_object_unref(texture);
    gsk_render_node_unref(node);
    g_object_unref(paintable);
}

}
