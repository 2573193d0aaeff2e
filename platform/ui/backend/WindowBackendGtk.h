#pragma once
// A window on the desktop (GTK 4): a drawing area that shows the window's tree, turns mouse
// presses, moves, the wheel, keys and typed text into the window's events, and follows its
// size (autoresizing does the rest). Hiding or closing the window sends the application to
// the background; closing then ends the run. The desktop file chooser serves the pickers.
// Library pelk_ui_gtk, so headless programs never link GTK. Main thread only.

#include "platform/ui/WindowBackend.h"

#include <memory>

typedef struct _GtkWidget GtkWidget;

namespace ui {

class Window;

class WindowBackendGtk : public WindowBackend {
public:
    // Makes the GTK window for `window` and installs the file chooser; false without a display.
    static std::shared_ptr<WindowBackendGtk> attach(const std::shared_ptr<Window>& window);
    // Lets Application::main show its window through GTK.
    static void installAsPresenter();
    ~WindowBackendGtk() override;

    void display(Window& window) override;
    void windowDidResize(Window& window) override;
    GtkWidget* widget() const { return m_window; }

    std::weak_ptr<Window> m_target;
    GtkWidget* m_window = nullptr;
    GtkWidget* m_area = nullptr;
    bool m_pressed = false;
    bool m_resizing = false;
};

}
