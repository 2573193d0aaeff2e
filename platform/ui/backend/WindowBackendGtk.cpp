#include "platform/ui/backend/WindowBackendGtk.h"

#include "platform/ui/Application.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/Window.h"

#include <gtk/gtk.h>

namespace ui {

namespace {

KeyModifierFlags modifiersOf(GdkModifierType state)
{
    unsigned flags = 0;
    // Control plays the part of Command on Linux.
    if (state & GDK_CONTROL_MASK)
        flags |= unsigned(KeyModifierFlags::Command);
    if (state & GDK_SHIFT_MASK)
        flags |= unsigned(KeyModifierFlags::Shift);
    if (state & GDK_ALT_MASK)
        flags |= unsigned(KeyModifierFlags::Alternate);
    return KeyModifierFlags(flags);
}

void draw(GtkDrawingArea*, cairo_t* cr, int, int, gpointer data)
{
    auto* self = static_cast<WindowBackendGtk*>(data);
    if (auto window = self->m_target.lock())
        window->render(cr);
}

void resized(GtkDrawingArea*, int width, int height, gpointer data)
{
    auto* self = static_cast<WindowBackendGtk*>(data);
    if (auto window = self->m_target.lock()) {
        self->m_resizing = true;
        window->setFrame(cg::Rect(0, 0, width, height));
        self->m_resizing = false;
        window->updateIfNeeded();
    }
}

void pressed(GtkGestureClick*, int, double x, double y, gpointer data)
{
    auto* self = static_cast<WindowBackendGtk*>(data);
    gtk_widget_grab_focus(self->m_area);
    self->m_pressed = true;
    if (auto window = self->m_target.lock())
        window->sendPointerDown({x, y});
}

void released(GtkGestureClick*, int, double x, double y, gpointer data)
{
    auto* self = static_cast<WindowBackendGtk*>(data);
    self->m_pressed = false;
    if (auto window = self->m_target.lock())
        window->sendPointerUp({x, y});
}

void moved(GtkEventControllerMotion*, double x, double y, gpointer data)
{
    auto* self = static_cast<WindowBackendGtk*>(data);
    if (!self->m_pressed)
        return;
    if (auto window = self->m_target.lock())
        window->sendPointerMoved({x, y});
}

gboolean scrolled(GtkEventControllerScroll* controller, double dx, double dy, gpointer data)
{
    auto* self = static_cast<WindowBackendGtk*>(data);
    auto window = self->m_target.lock();
    if (!window)
        return FALSE;
    double x = 0, y = 0;
    if (auto* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller)))
        gdk_event_get_position(event, &x, &y);
    // One wheel step moves about three lines.
    window->sendScroll({x, y}, dx * 40, dy * 40);
    return TRUE;
}

gboolean keyPressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer data)
{
    auto* self = static_cast<WindowBackendGtk*>(data);
    auto window = self->m_target.lock();
    if (!window)
        return FALSE;
    Key key;
    key.modifierFlags = modifiersOf(state);
    gunichar c = gdk_keyval_to_unicode(keyval);
    switch (keyval) {
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: key.keyCode = KeyCode::ReturnOrEnter; key.characters = "\r"; break;
    case GDK_KEY_Escape: key.keyCode = KeyCode::Escape; key.characters = "\x1b"; break;
    case GDK_KEY_BackSpace: key.keyCode = KeyCode::DeleteOrBackspace; key.characters = "\x7f"; break;
    case GDK_KEY_Tab: key.keyCode = KeyCode::Tab; key.characters = "\t"; break;
    case GDK_KEY_Left: key.keyCode = KeyCode::LeftArrow; break;
    case GDK_KEY_Right: key.keyCode = KeyCode::RightArrow; break;
    case GDK_KEY_Up: key.keyCode = KeyCode::UpArrow; break;
    case GDK_KEY_Down: key.keyCode = KeyCode::DownArrow; break;
    case GDK_KEY_Delete: key.keyCode = KeyCode::DeleteForward; break;
    default: break;
    }
    bool printable = c >= 0x20 && c != 0x7f && key.keyCode == KeyCode::Unknown;
    if (printable) {
        char utf8[8] = {};
        g_unichar_to_utf8(c, utf8);
        key.characters = utf8;
    }
    key.charactersIgnoringModifiers = key.characters;
    bool command = hasFlag(key.modifierFlags, KeyModifierFlags::Command) || hasFlag(key.modifierFlags, KeyModifierFlags::Alternate);
    if (printable && !command) {
        window->sendText(key.characters);
    } else {
        window->sendKeyDown(key);
        window->sendKeyUp(key);
    }
    window->updateIfNeeded();
    return TRUE;
}

gboolean closeRequested(GtkWindow*, gpointer)
{
    auto application = Application::sharedApplication();
    application->enterBackground();
    application->terminate();
    return FALSE;
}

void visibilityChanged(GObject* object, GParamSpec*, gpointer)
{
    auto application = Application::sharedApplication();
    if (gtk_widget_get_visible(GTK_WIDGET(object)))
        application->enterForeground();
    else
        application->enterBackground();
}

void chooseWithGtk(const FileChooserRequest& request, FileChooser::Result result)
{
    auto* chooser = gtk_file_chooser_native_new(request.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "Open", "Cancel");
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), request.multiple);
    if (!request.patterns.empty() || !request.mimeTypes.empty()) {
        auto* filter = gtk_file_filter_new();
        for (auto& pattern : request.patterns)
            gtk_file_filter_add_pattern(filter, pattern.c_str());
        for (auto& type : request.mimeTypes)
            gtk_file_filter_add_mime_type(filter, type.c_str());
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
        g_object_unref(filter);
    }
    auto* held = new FileChooser::Result(std::move(result));
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
        std::unique_ptr<FileChooser::Result> callback(static_cast<FileChooser::Result*>(data));
        std::optional<std::vector<std::string>> paths;
        if (response == GTK_RESPONSE_ACCEPT) {
            paths.emplace();
            GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
            for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
                auto* file = G_FILE(g_list_model_get_item(files, i));
                if (char* path = g_file_get_path(file)) {
                    paths->push_back(path);
                    g_free(path);
                }
                g_object_unref(file);
            }
            g_object_unref(files);
        }
        g_object_unref(dialog);
        (*callback)(std::move(paths));
    }), held);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}

std::shared_ptr<WindowBackendGtk> WindowBackendGtk::attach(const std::shared_ptr<Window>& window)
{
    if (!gtk_init_check())
        return nullptr;
    auto backend = std::make_shared<WindowBackendGtk>();
    backend->m_target = window;
    auto* self = backend.get();
    self->m_window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(self->m_window), "Marlowen");
    cg::Rect frame = window->frame();
    gtk_window_set_default_size(GTK_WINDOW(self->m_window), int(frame.width()), int(frame.height()));
    self->m_area = gtk_drawing_area_new();
    gtk_widget_set_focusable(self->m_area, TRUE);
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(self->m_area), draw, self, nullptr);
    g_signal_connect(self->m_area, "resize", G_CALLBACK(resized), self);

    auto* click = gtk_gesture_click_new();
    g_signal_connect(click, "pressed", G_CALLBACK(pressed), self);
    g_signal_connect(click, "released", G_CALLBACK(released), self);
    gtk_widget_add_controller(self->m_area, GTK_EVENT_CONTROLLER(click));
    auto* motion = gtk_event_controller_motion_new();
    g_signal_connect(motion, "motion", G_CALLBACK(moved), self);
    gtk_widget_add_controller(self->m_area, motion);
    auto* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    g_signal_connect(scroll, "scroll", G_CALLBACK(scrolled), self);
    gtk_widget_add_controller(self->m_area, scroll);
    auto* keys = gtk_event_controller_key_new();
    g_signal_connect(keys, "key-pressed", G_CALLBACK(keyPressed), self);
    gtk_widget_add_controller(self->m_window, keys);
    g_signal_connect(self->m_window, "close-request", G_CALLBACK(closeRequested), nullptr);
    g_signal_connect(self->m_window, "notify::visible", G_CALLBACK(visibilityChanged), nullptr);

    gtk_window_set_child(GTK_WINDOW(self->m_window), self->m_area);
    window->setBackend(backend);
    FileChooser::setChooser(chooseWithGtk);
    gtk_window_present(GTK_WINDOW(self->m_window));
    gtk_widget_grab_focus(self->m_area);
    return backend;
}

void WindowBackendGtk::installAsPresenter()
{
    Application::setWindowPresenter([](const std::shared_ptr<Window>& window, Application&) {
        static std::shared_ptr<WindowBackendGtk> kept;
        kept = attach(window);
    });
}

WindowBackendGtk::~WindowBackendGtk()
{
    if (m_window)
        gtk_window_destroy(GTK_WINDOW(m_window));
}

void WindowBackendGtk::display(Window&)
{
    if (m_area)
        gtk_widget_queue_draw(m_area);
}

void WindowBackendGtk::windowDidResize(Window& window)
{
    if (m_resizing || !m_window)
        return;
    gtk_window_set_default_size(GTK_WINDOW(m_window), int(window.frame().width()), int(window.frame().height()));
}

}
