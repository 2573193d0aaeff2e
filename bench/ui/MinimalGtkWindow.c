/* The floor of the window figures: a GTK 4 window with an empty drawing area, nothing else. */
#include <gtk/gtk.h>

/* Paints the whole area white; the size and data arguments are not used. */
static void draw(GtkDrawingArea* area, cairo_t* cr, int width, int height, gpointer data)
{
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
}

/* Runs on the application's "activate" signal and presents a 1024 x 720 window whose only child is
   the drawing area. */
static void activate(GtkApplication* app, gpointer data)
{
    GtkWidget* window = gtk_application_window_new(app);
    gtk_window_set_title(GTK_WINDOW(window), "Minimal GTK window");
    gtk_window_set_default_size(GTK_WINDOW(window), 1024, 720);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(area), draw, NULL, NULL);
    gtk_window_set_child(GTK_WINDOW(window), area);
    gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char** argv)
{
    /* NON_UNIQUE: each launch is its own instance instead of handing off to one that is already
       running. */
    GtkApplication* app = gtk_application_new("org.pelk.MinimalWindow", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(activate), NULL);
    int status = g_application_run(G_APPLICATION(app), argc, argv);
    g_object_unref(app);
    return status;
}
