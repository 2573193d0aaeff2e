#pragma once
// The GTK window's signal table: the canvas's snapshot and size, the pointer, wheel, key and
// input-method controllers on the canvas, and the window's close, visibility and scale, each
// fed to the ui::Window (or the application) that the backend shows. Main thread.

typedef struct _GtkWidget GtkWidget;

namespace ui {

class WindowBackendGtk;

class WindowSignalsGtk {
public:
    // The canvas for the backend's window, its client the backend.
    static GtkWidget* makeCanvas(WindowBackendGtk& backend);
    // Connects the canvas's controllers and the window's signals to the backend.
    static void connect(WindowBackendGtk& backend);

private:
    struct Callbacks;
};

}
