#pragma once
// The GTK window's content: a widget of our own whose snapshot is the view tree's render nodes.
// A drawing area would hand GTK one cairo picture of the whole window for every change.
// Main thread.

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkSnapshot GdkSnapshot;

namespace ui {

class CanvasWidgetGtk {
public:
    // What the widget asks of its owner: its snapshot, and its new size (only when it changed).
    struct Client {
        void (*snapshot)(GdkSnapshot*, void* data) = nullptr;
        void (*resized)(int width, int height, void* data) = nullptr;
        void* data = nullptr;
    };

    // A new, floating widget.
    static GtkWidget* create(const Client& client);
    // No more calls reach the client (the widget may outlive it until GTK frees it).
    static void detach(GtkWidget* canvas);
};

}
