/*
 * Defines a bare GTK widget type that does no drawing or sizing of its own: its snapshot and
 * size-allocate handlers only forward to the client's function pointers with the client's data,
 * and detach empties the client so nothing more is forwarded.
 */
#include "platform/ui/backend/CanvasWidgetGtk.h"

#include <gtk/gtk.h>

struct PelkCanvas {
    GtkWidget parent;
    ui::CanvasWidgetGtk::Client client;
    int width, height;
};
struct PelkCanvasClass {
    GtkWidgetClass parent;
};
G_DEFINE_TYPE(PelkCanvas, pelk_canvas, GTK_TYPE_WIDGET)

static void pelk_canvas_snapshot(GtkWidget* widget, GtkSnapshot* snapshot)
{
    auto* canvas = reinterpret_cast<PelkCanvas*>(widget);
    if (canvas->client.snapshot)
        canvas->client.snapshot(snapshot, canvas->client.data);
}

static void pelk_canvas_size_allocate(GtkWidget* widget, int width, int height, int)
{
    auto* canvas = reinterpret_cast<PelkCanvas*>(widget);
    // Reports a size only when it changes; the -1 start makes the first allocation, even 0 by 0,
    // always count.
    if (width == canvas->width && height == canvas->height)
        return;
    canvas->width = width;
    canvas->height = height;
    if (canvas->client.resized)
        canvas->client.resized(width, height, canvas->client.data);
}

static void pelk_canvas_class_init(PelkCanvasClass* klass)
{
    GTK_WIDGET_CLASS(klass)->snapshot = pelk_canvas_snapshot;
    GTK_WIDGET_CLASS(klass)->size_allocate = pelk_canvas_size_allocate;
}

static void pelk_canvas_init(PelkCanvas* canvas)
{
    canvas->client = {};
    canvas->width = -1;
    canvas->height = -1;
}

namespace ui {

GtkWidget* CanvasWidgetGtk::create(const Client& client)
{
    // Init leaves the client empty, so the widget forwards nothing until it is given one here.
    auto* canvas = static_cast<PelkCanvas*>(g_object_new(pelk_canvas_get_type(), nullptr));
    canvas->client = client;
    return GTK_WIDGET(canvas);
}

void CanvasWidgetGtk::detach(GtkWidget* widget)
{
    reinterpret_cast<PelkCanvas*>(widget)->client = {};
}

}
