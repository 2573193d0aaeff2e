/*
 * Ties the GTK canvas and top-level window to the backend's ui::Window. makeCanvas gives the
 * canvas the snapshot and resize hooks. connect then adds a capture-phase counter and click,
 * secondary-click, motion, scroll and key controllers to the canvas, with keys passing through an
 * input-method context. It also adds close, visibility and realize handlers to the window. Every
 * handler gets the backend's address as user data and locks its weak window pointer, dropping the
 * event when the window is gone. The last pointer position is shared state: the click and motion
 * handlers write it, and the scroll handler reads it.
 */
#include "platform/ui/backend/WindowSignalsGtk.h"

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/CanvasWidgetGtk.h"
#include "platform/ui/backend/KeyTranslationGtk.h"
#include "platform/ui/backend/LayerNodeCache.h"
#include "platform/ui/backend/WindowBackendGtk.h"

#include <gtk/gtk.h>

namespace ui {

// The C callbacks, each finding the window through the backend.
struct WindowSignalsGtk::Callbacks {
    static WindowBackendGtk* backend(gpointer self) { return static_cast<WindowBackendGtk*>(self); }
    static std::shared_ptr<Window> window(gpointer self) { return backend(self)->m_window.lock(); }

    // Builds the frame's render node at the canvas's scale factor and appends it; keepFrame gets
    // the node even when it is null.
    static void snapshot(GtkSnapshot* snapshot, void* self)
    {
        auto b = backend(self);
        if (auto w = window(self)) {
            GskRenderNode* node = b->m_nodes->frame(*w, gtk_widget_get_scale_factor(b->m_area));
            if (node)
                gtk_snapshot_append_node(snapshot, node);
            b->keepFrame(node);
        }
        // Only the first frame logs the renderer GTK picked, at debug level; the frame count rises
        // even when there is no window.
        if (b->m_frames == 0)
            if (GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(b->m_area)))
                g_log("pelk-ui", G_LOG_LEVEL_DEBUG, "renderer: %s", G_OBJECT_TYPE_NAME(renderer)); // G_MESSAGES_DEBUG=pelk-ui
        ++b->m_frames;
    }
    // m_resizing is true only while setFrame runs, marking a frame change that came from GTK's own
    // size allocation.
    static void resize(int width, int height, void* self)
    {
        if (auto w = window(self)) {
            backend(self)->m_resizing = true;
            w->setFrame({w->frame().origin, {double(width), double(height)}});
            backend(self)->m_resizing = false;
        }
    }
    // A change in the canvas's scale factor makes the window recompute its main screen, which
    // follows the window.
    static void scaleChanged(GObject*, GParamSpec*, gpointer self)
    {
        if (auto w = window(self))
            w->updateMainScreen();
    }
    // The X server's time of the input, so that a double-click is one however late it is handled.
    static double eventTime(GtkGestureClick* gesture)
    {
        // GTK gives milliseconds and the window takes seconds: 123456 ms becomes 123.456.
        return gtk_event_controller_get_current_event_time(GTK_EVENT_CONTROLLER(gesture)) / 1000.0;
    }
    static void pressed(GtkGestureClick* gesture, int, double x, double y, gpointer self)
    {
        // Focus moves to the canvas so that its key controller gets the keys that follow.
        gtk_widget_grab_focus(backend(self)->m_area);
        backend(self)->m_pointer = {x, y};
        if (auto w = window(self))
            w->sendPointerDown({x, y}, eventTime(gesture));
    }
    static void released(GtkGestureClick* gesture, int, double x, double y, gpointer self)
    {
        if (auto w = window(self))
            w->sendPointerUp({x, y}, eventTime(gesture));
    }
    static void secondaryPressed(GtkGestureClick*, int, double x, double y, gpointer self)
    {
        gtk_widget_grab_focus(backend(self)->m_area);
        backend(self)->m_pointer = {x, y};
        if (auto w = window(self))
            w->sendSecondaryClick({x, y});
    }
    static void motion(GtkEventControllerMotion* controller, double x, double y, gpointer self)
    {
        // Scroll events carry no position on X11, so the wheel goes where the pointer was seen.
        backend(self)->m_pointer = {x, y};
        auto state = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
        auto w = window(self);
        if (!w)
            return;
        // Only the primary button counts as a drag; moves with any other button held, or none, are
        // hovers.
        if (state & GDK_BUTTON1_MASK)
            w->sendPointerMoved({x, y});
        else
            w->sendPointerHover({x, y});
    }
    static void entered(GtkEventControllerMotion*, double x, double y, gpointer self)
    {
        backend(self)->m_pointer = {x, y};
        if (auto w = window(self))
            w->sendPointerHover({x, y});
    }
    static gboolean scroll(GtkEventControllerScroll* controller, double dx, double dy, gpointer self)
    {
        auto w = window(self);
        if (!w)
            return FALSE;
        auto state = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
        // A wheel reports clicks, about three lines each; a touchpad reports pixels, taken as they come.
        double step = gtk_event_controller_scroll_get_unit(controller) == GDK_SCROLL_UNIT_WHEEL ? 30 : 1;
        // With the 30-point step, one wheel click down (dy = 1) scrolls 30 points, while a
        // touchpad's 4.5 pixels stay 4.5. Returning TRUE keeps the event from going further.
        w->sendScroll(backend(self)->m_pointer, dx * step, dy * step, KeyTranslationGtk::modifierFlags(state));
        return TRUE;
    }
    static gboolean keyPressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer self)
    {
        auto w = window(self);
        // Without a window, FALSE lets GTK handle the key. Otherwise every press is taken, so GTK
        // does not act on it as well.
        if (!w)
            return FALSE;
        w->sendKeyDown(KeyTranslationGtk::key(keyval, state));
        return TRUE;
    }
    static void keyReleased(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer self)
    {
        if (auto w = window(self))
            w->sendKeyUp(KeyTranslationGtk::key(keyval, state));
    }
    // The input method's finished text, which may be several characters or a composed one, goes to
    // the window as typed text.
    static void commit(GtkIMContext*, const char* text, gpointer self)
    {
        if (auto w = window(self))
            w->sendText(text);
    }
    // Seen before any other controller, whoever takes the event.
    static gboolean counted(GtkEventControllerLegacy*, GdkEvent* event, gpointer self)
    {
        auto& counts = backend(self)->m_inputCounts;
        switch (gdk_event_get_event_type(event)) {
        case GDK_KEY_RELEASE:
            // Releases of modifier keys on their own are not counted.
            if (!gdk_key_event_is_modifier(event))
                ++counts.keysReleased;
            break;
        case GDK_BUTTON_RELEASE: ++counts.buttonsReleased; break;
        case GDK_SCROLL: ++counts.scrolls; break;
        default: break;
        }
        // FALSE lets the event go on to the other controllers.
        return FALSE;
    }
    // The application is asked to terminate; returning FALSE lets GTK go on to close the window.
    static gboolean closeRequest(GtkWindow*, gpointer)
    {
        if (auto application = Application::sharedApplication())
            application->requestTermination();
        return FALSE;
    }
    static void visibility(GObject* object, GParamSpec*, gpointer)
    {
        auto application = Application::sharedApplication();
        if (!application)
            return;
        bool visible = gtk_widget_get_visible(GTK_WIDGET(object));
        // A minimised window counts as hidden even though its widget stays visible; the state is
        // read only when the surface is a toplevel.
        if (auto surface = gtk_native_get_surface(GTK_NATIVE(object)); surface && GDK_IS_TOPLEVEL(surface))
            visible = visible && !(gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED);
        if (visible)
            application->enterForeground();
        else
            application->enterBackground();
    }
    // The GDK surface exists only once the window is realized, so its state notification is
    // connected here. Because the connection is swapped, the handler gets the window as its first
    // argument; the + turns the lambda into a plain function pointer.
    static void realized(GtkWidget* widget, gpointer)
    {
        if (auto surface = gtk_native_get_surface(GTK_NATIVE(widget)))
            g_signal_connect_swapped(surface, "notify::state", G_CALLBACK(+[](GtkWidget* w, GParamSpec* p) { visibility(G_OBJECT(w), p, nullptr); }), widget);
    }
};

GtkWidget* WindowSignalsGtk::makeCanvas(WindowBackendGtk& backend)
{
    // The backend's address goes in as the canvas's client and is passed back to snapshot and
    // resize.
    return CanvasWidgetGtk::create({Callbacks::snapshot, Callbacks::resize, &backend});
}

void WindowSignalsGtk::connect(WindowBackendGtk& backend)
{
    GtkWidget* area = backend.m_area;
    void* self = &backend;
    g_signal_connect(area, "notify::scale-factor", G_CALLBACK(Callbacks::scaleChanged), self);

    // In the capture phase the counter sees each event before the canvas's other controllers,
    // whichever of them takes it.
    auto counter = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(counter, GTK_PHASE_CAPTURE);
    g_signal_connect(counter, "event", G_CALLBACK(Callbacks::counted), self);
    gtk_widget_add_controller(area, counter);

    auto click = gtk_gesture_click_new();
    g_signal_connect(click, "pressed", G_CALLBACK(Callbacks::pressed), self);
    g_signal_connect(click, "released", G_CALLBACK(Callbacks::released), self);
    gtk_widget_add_controller(area, GTK_EVENT_CONTROLLER(click));
    // The right button opens a text's edit menu.
    auto secondary = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(secondary), GDK_BUTTON_SECONDARY);
    g_signal_connect(secondary, "pressed", G_CALLBACK(Callbacks::secondaryPressed), self);
    gtk_widget_add_controller(area, GTK_EVENT_CONTROLLER(secondary));
    auto motion = gtk_event_controller_motion_new();
    g_signal_connect(motion, "motion", G_CALLBACK(Callbacks::motion), self);
    g_signal_connect(motion, "enter", G_CALLBACK(Callbacks::entered), self);
    gtk_widget_add_controller(area, motion);
    auto scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    g_signal_connect(scroll, "scroll", G_CALLBACK(Callbacks::scroll), self);
    gtk_widget_add_controller(area, scroll);

    auto keys = gtk_event_controller_key_new();
    // The key controller hands each key to this input-method context first. Text the context
    // finishes arrives through commit, and the context is kept in m_im.
    auto im = gtk_im_multicontext_new();
    backend.m_im = im;
    gtk_im_context_set_client_widget(im, area);
    g_signal_connect(im, "commit", G_CALLBACK(Callbacks::commit), self);
    gtk_event_controller_key_set_im_context(GTK_EVENT_CONTROLLER_KEY(keys), im);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(Callbacks::keyPressed), self);
    g_signal_connect(keys, "key-released", G_CALLBACK(Callbacks::keyReleased), self);
    gtk_widget_add_controller(area, keys);

    GtkWidget* window = backend.m_gtkWindow;
    // Window-level signals: closing, being shown or hidden (notify::visible), and realize, which
    // adds the minimise tracking.
    g_signal_connect(window, "close-request", G_CALLBACK(Callbacks::closeRequest), self);
    g_signal_connect(window, "notify::visible", G_CALLBACK(Callbacks::visibility), self);
    g_signal_connect(window, "realize", G_CALLBACK(Callbacks::realized), self);
}

}
