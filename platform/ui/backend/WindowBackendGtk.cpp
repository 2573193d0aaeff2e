#include "platform/ui/backend/WindowBackendGtk.h"

#include "platform/ui/Application.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/KeyCommand.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/LayerNodeCache.h"

#include <gtk/gtk.h>

#include <cmath>
#include <variant>

// The window's content: a widget whose snapshot is the view tree's render nodes. A drawing area
// would hand GTK one cairo picture of the whole window for every change.
struct PelkCanvas {
    GtkWidget parent;
    void (*snapshot)(GtkSnapshot*, void*);
    void (*resized)(int, int, void*);
    void* backend;
    int width, height;
};
struct PelkCanvasClass {
    GtkWidgetClass parent;
};
G_DEFINE_TYPE(PelkCanvas, pelk_canvas, GTK_TYPE_WIDGET)

static void pelk_canvas_snapshot(GtkWidget* widget, GtkSnapshot* snapshot)
{
    auto* canvas = reinterpret_cast<PelkCanvas*>(widget);
    if (canvas->snapshot)
        canvas->snapshot(snapshot, canvas->backend);
}

static void pelk_canvas_size_allocate(GtkWidget* widget, int width, int height, int)
{
    auto* canvas = reinterpret_cast<PelkCanvas*>(widget);
    if (width == canvas->width && height == canvas->height)
        return;
    canvas->width = width;
    canvas->height = height;
    if (canvas->resized)
        canvas->resized(width, height, canvas->backend);
}

static void pelk_canvas_class_init(PelkCanvasClass* klass)
{
    GTK_WIDGET_CLASS(klass)->snapshot = pelk_canvas_snapshot;
    GTK_WIDGET_CLASS(klass)->size_allocate = pelk_canvas_size_allocate;
}

static void pelk_canvas_init(PelkCanvas* canvas)
{
    canvas->width = -1;
    canvas->height = -1;
}

namespace ui {

static KeyModifierFlags flagsFrom(GdkModifierType state)
{
    auto flags = KeyModifierFlags::None;
    if (state & GDK_SHIFT_MASK)
        flags = flags | KeyModifierFlags::Shift;
    if (state & GDK_CONTROL_MASK)
        flags = flags | KeyModifierFlags::Control;
    if (state & GDK_ALT_MASK)
        flags = flags | KeyModifierFlags::Alternate;
    if (state & (GDK_META_MASK | GDK_SUPER_MASK))
        flags = flags | KeyModifierFlags::Command;
    return flags;
}

static Key keyFrom(guint keyval, GdkModifierType state)
{
    Key key;
    key.modifierFlags = flagsFrom(state);
    switch (keyval) {
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: key.keyCode = KeyCode::ReturnOrEnter; key.characters = "\r"; break;
    case GDK_KEY_Escape: key.keyCode = KeyCode::Escape; key.characters = "\x1b"; break;
    case GDK_KEY_BackSpace: key.keyCode = KeyCode::DeleteOrBackspace; key.characters = "\x7f"; break;
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: key.keyCode = KeyCode::Tab; key.characters = "\t"; break;
    case GDK_KEY_Delete: key.keyCode = KeyCode::DeleteForward; break;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: key.keyCode = KeyCode::Home; break;
    case GDK_KEY_End: case GDK_KEY_KP_End: key.keyCode = KeyCode::End; break;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: key.keyCode = KeyCode::PageUp; break;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: key.keyCode = KeyCode::PageDown; break;
    case GDK_KEY_Left: key.keyCode = KeyCode::LeftArrow; break;
    case GDK_KEY_Right: key.keyCode = KeyCode::RightArrow; break;
    case GDK_KEY_Up: key.keyCode = KeyCode::UpArrow; break;
    case GDK_KEY_Down: key.keyCode = KeyCode::DownArrow; break;
    default:
        if (gunichar c = gdk_keyval_to_unicode(keyval)) {
            char buffer[8] = {};
            g_unichar_to_utf8(c, buffer);
            key.characters = buffer;
            if (gunichar lower = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval))) {
                char plain[8] = {};
                g_unichar_to_utf8(lower, plain);
                key.charactersIgnoringModifiers = plain;
            }
        }
    }
    if (key.charactersIgnoringModifiers.empty())
        key.charactersIgnoringModifiers = key.characters;
    return key;
}

// The C callbacks, each finding the window through the backend.
struct WindowBackendGtk::Signals {
    static std::shared_ptr<Window> window(gpointer self) { return static_cast<WindowBackendGtk*>(self)->m_window.lock(); }

    static void snapshot(GtkSnapshot* snapshot, void* self)
    {
        auto backend = static_cast<WindowBackendGtk*>(self);
        if (auto w = window(self)) {
            GskRenderNode* node = backend->m_nodes->frame(*w, gtk_widget_get_scale_factor(backend->m_area));
            if (node)
                gtk_snapshot_append_node(snapshot, node);
            backend->keepFrame(node);
        }
        if (backend->m_frames == 0)
            if (GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(backend->m_area)))
                g_log("pelk-ui", G_LOG_LEVEL_DEBUG, "renderer: %s", G_OBJECT_TYPE_NAME(renderer)); // G_MESSAGES_DEBUG=pelk-ui
        ++backend->m_frames;
    }
    static void resize(int width, int height, void* self)
    {
        auto backend = static_cast<WindowBackendGtk*>(self);
        if (auto w = window(self)) {
            backend->m_resizing = true;
            w->setFrame({w->frame().origin, {double(width), double(height)}});
            backend->m_resizing = false;
        }
    }
    static void scaleChanged(GObject*, GParamSpec*, gpointer self)
    {
        if (auto w = window(self))
            w->updateMainScreen();
    }
    // The X server's time of the input, so that a double-click is one however late it is handled.
    static double eventTime(GtkGestureClick* gesture)
    {
        return gtk_event_controller_get_current_event_time(GTK_EVENT_CONTROLLER(gesture)) / 1000.0;
    }
    static void pressed(GtkGestureClick* gesture, int, double x, double y, gpointer self)
    {
        gtk_widget_grab_focus(static_cast<WindowBackendGtk*>(self)->m_area);
        static_cast<WindowBackendGtk*>(self)->m_pointer = {x, y};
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
        gtk_widget_grab_focus(static_cast<WindowBackendGtk*>(self)->m_area);
        static_cast<WindowBackendGtk*>(self)->m_pointer = {x, y};
        if (auto w = window(self))
            w->sendSecondaryClick({x, y});
    }
    static void motion(GtkEventControllerMotion* controller, double x, double y, gpointer self)
    {
        // Scroll events carry no position on X11, so the wheel goes where the pointer was seen.
        static_cast<WindowBackendGtk*>(self)->m_pointer = {x, y};
        auto state = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
        auto w = window(self);
        if (!w)
            return;
        if (state & GDK_BUTTON1_MASK)
            w->sendPointerMoved({x, y});
        else
            w->sendPointerHover({x, y});
    }
    static void entered(GtkEventControllerMotion*, double x, double y, gpointer self)
    {
        static_cast<WindowBackendGtk*>(self)->m_pointer = {x, y};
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
        w->sendScroll(static_cast<WindowBackendGtk*>(self)->m_pointer, dx * step, dy * step, flagsFrom(state));
        return TRUE;
    }
    static gboolean keyPressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer self)
    {
        auto w = window(self);
        if (!w)
            return FALSE;
        w->sendKeyDown(keyFrom(keyval, state));
        return TRUE;
    }
    static void keyReleased(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer self)
    {
        if (auto w = window(self))
            w->sendKeyUp(keyFrom(keyval, state));
    }
    static void commit(GtkIMContext*, const char* text, gpointer self)
    {
        if (auto w = window(self))
            w->sendText(text);
    }
    static gboolean closeRequest(GtkWindow*, gpointer)
    {
        if (auto application = Application::sharedApplication())
            application->requestTermination();
        return FALSE;
    }
    static void clipboardChanged(GdkClipboard*, gpointer self) { static_cast<WindowBackendGtk*>(self)->updateMenuState(); }
    static void visibility(GObject* object, GParamSpec*, gpointer)
    {
        auto application = Application::sharedApplication();
        if (!application)
            return;
        bool visible = gtk_widget_get_visible(GTK_WIDGET(object));
        if (auto surface = gtk_native_get_surface(GTK_NATIVE(object)); surface && GDK_IS_TOPLEVEL(surface))
            visible = visible && !(gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED);
        if (visible)
            application->enterForeground();
        else
            application->enterBackground();
    }
    static void realized(GtkWidget* widget, gpointer self)
    {
        if (auto surface = gtk_native_get_surface(GTK_NATIVE(widget)))
            g_signal_connect_swapped(surface, "notify::state", G_CALLBACK(+[](GtkWidget* w, GParamSpec* p) { visibility(G_OBJECT(w), p, nullptr); }), widget);
        (void)self;
    }
};

std::shared_ptr<WindowBackendGtk> WindowBackendGtk::attach(const std::shared_ptr<Window>& window, const std::string& title)
{
    if (!gtk_init_check())
        return nullptr;
    std::shared_ptr<WindowBackendGtk> backend(new WindowBackendGtk(window));
    backend->build(title);
    window->setBackend(backend);
    // The pickers ask FileChooser; on the desktop this window's dialog answers (an empty
    // choice is a cancel).
    Pasteboard::generalPasteboard().setSystemClipboard(
        {&WindowBackendGtk::setClipboardText, &WindowBackendGtk::readClipboardText, &WindowBackendGtk::clipboardHasText});
    // Paste is enabled by what the clipboard holds, which other programs change.
    backend->m_clipboardHandler = g_signal_connect(gdk_display_get_clipboard(gtk_widget_get_display(backend->m_gtkWindow)),
        "changed", G_CALLBACK(Signals::clipboardChanged), backend.get());
    std::weak_ptr<WindowBackendGtk> weak = backend;
    FileChooser::setChooser([weak](const FileChooserRequest& request, FileChooser::Result result) {
        auto self = weak.lock();
        if (!self) {
            result(std::nullopt);
            return;
        }
        self->chooseFiles(request, [result](std::vector<std::string> paths) {
            result(paths.empty() ? std::nullopt : std::optional(std::move(paths)));
        });
    });
    return backend;
}

void WindowBackendGtk::useForApplication()
{
    Application::setWindowPresenter([](const std::shared_ptr<Window>& window, Application&) { attach(window); });
}

WindowBackendGtk::WindowBackendGtk(const std::shared_ptr<Window>& window)
    : m_window(window), m_nodes(std::make_unique<LayerNodeCache>())
{
}

void WindowBackendGtk::keepFrame(GskRenderNode* node)
{
    if (m_previousFrame)
        gsk_render_node_unref(m_previousFrame);
    m_previousFrame = m_lastFrame;
    m_lastFrame = node;
}

void WindowBackendGtk::build(const std::string& title)
{
    auto window = m_window.lock();
    m_gtkWindow = gtk_window_new();
    g_object_ref_sink(m_gtkWindow);
    gtk_window_set_title(GTK_WINDOW(m_gtkWindow), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(m_gtkWindow), int(window->bounds().size.width), int(window->bounds().size.height));
    m_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_window_set_child(GTK_WINDOW(m_gtkWindow), m_box);
    m_area = GTK_WIDGET(g_object_new(pelk_canvas_get_type(), nullptr));
    auto* canvas = reinterpret_cast<PelkCanvas*>(m_area);
    canvas->snapshot = Signals::snapshot;
    canvas->resized = Signals::resize;
    canvas->backend = this;
    gtk_widget_set_hexpand(m_area, TRUE);
    gtk_widget_set_vexpand(m_area, TRUE);
    gtk_widget_set_focusable(m_area, TRUE);
    gtk_box_append(GTK_BOX(m_box), m_area);
    windowMinimumSizeDidChange(*window);
    g_signal_connect(m_area, "notify::scale-factor", G_CALLBACK(Signals::scaleChanged), this);

    auto click = gtk_gesture_click_new();
    g_signal_connect(click, "pressed", G_CALLBACK(Signals::pressed), this);
    g_signal_connect(click, "released", G_CALLBACK(Signals::released), this);
    gtk_widget_add_controller(m_area, GTK_EVENT_CONTROLLER(click));
    // The right button opens a text's edit menu.
    auto secondary = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(secondary), GDK_BUTTON_SECONDARY);
    g_signal_connect(secondary, "pressed", G_CALLBACK(Signals::secondaryPressed), this);
    gtk_widget_add_controller(m_area, GTK_EVENT_CONTROLLER(secondary));
    auto motion = gtk_event_controller_motion_new();
    g_signal_connect(motion, "motion", G_CALLBACK(Signals::motion), this);
    g_signal_connect(motion, "enter", G_CALLBACK(Signals::entered), this);
    gtk_widget_add_controller(m_area, motion);
    auto scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    g_signal_connect(scroll, "scroll", G_CALLBACK(Signals::scroll), this);
    gtk_widget_add_controller(m_area, scroll);

    auto keys = gtk_event_controller_key_new();
    auto im = gtk_im_multicontext_new();
    m_im = im;
    gtk_im_context_set_client_widget(im, m_area);
    g_signal_connect(im, "commit", G_CALLBACK(Signals::commit), this);
    gtk_event_controller_key_set_im_context(GTK_EVENT_CONTROLLER_KEY(keys), im);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(Signals::keyPressed), this);
    g_signal_connect(keys, "key-released", G_CALLBACK(Signals::keyReleased), this);
    gtk_widget_add_controller(m_area, keys);

    g_signal_connect(m_gtkWindow, "close-request", G_CALLBACK(Signals::closeRequest), this);
    g_signal_connect(m_gtkWindow, "notify::visible", G_CALLBACK(Signals::visibility), this);
    g_signal_connect(m_gtkWindow, "realize", G_CALLBACK(Signals::realized), this);
}

namespace {
// Forgets the chooser once GTK has freed it.
void clearSlot(gpointer slot, GObject*) { *static_cast<GtkNativeDialog**>(slot) = nullptr; }
}

WindowBackendGtk::~WindowBackendGtk()
{
    if (m_clipboardHandler)
        g_signal_handler_disconnect(gdk_display_get_clipboard(gtk_widget_get_display(m_gtkWindow)), m_clipboardHandler);
    for (auto& [action, command] : m_menuActions)
        g_object_unref(action);
    if (m_fileChooser)
        g_object_weak_unref(G_OBJECT(m_fileChooser), clearSlot, &m_fileChooser);
    if (m_im) {
        gtk_im_context_set_client_widget(GTK_IM_CONTEXT(m_im), nullptr);
        g_object_unref(m_im);
    }
    if (m_gtkWindow) {
        auto* canvas = reinterpret_cast<PelkCanvas*>(m_area);
        canvas->snapshot = nullptr;
        canvas->resized = nullptr;
        gtk_window_destroy(GTK_WINDOW(m_gtkWindow));
        g_object_unref(m_gtkWindow);
    }
    keepFrame(nullptr);
    keepFrame(nullptr);
}

void WindowBackendGtk::display(Window&)
{
    gtk_widget_queue_draw(m_area);
    // What the user did that changed the drawing (focus, selection) may change what the menu can do.
    updateMenuState();
}

void WindowBackendGtk::updateMenuState()
{
    for (auto& [action, command] : m_menuActions)
        g_simple_action_set_enabled(G_SIMPLE_ACTION(action), command->isEnabled());
}

void WindowBackendGtk::windowDidResize(Window& window)
{
    window.setNeedsDisplayOfWindow();
    if (!m_resizing)
        gtk_window_set_default_size(GTK_WINDOW(m_gtkWindow), int(window.bounds().size.width), int(window.bounds().size.height));
}

void WindowBackendGtk::windowMinimumSizeDidChange(Window& window)
{
    // The menu bar comes on top of the area, so the window's own minimum is the two together.
    const cg::Size minimum = window.minimumSize();
    gtk_widget_set_size_request(m_area, minimum.width > 0 ? int(std::ceil(minimum.width)) : -1,
        minimum.height > 0 ? int(std::ceil(minimum.height)) : -1);
}

double WindowBackendGtk::scale() const
{
    return m_area ? gtk_widget_get_scale_factor(m_area) : 1;
}

void WindowBackendGtk::windowDidBecomeKey(Window&)
{
    if (auto application = Application::sharedApplication())
        setMenu(application->mainMenu());
    gtk_window_present(GTK_WINDOW(m_gtkWindow));
    gtk_widget_grab_focus(m_area);
}

static std::string acceleratorFor(const KeyCommand& command)
{
    std::string accel;
    auto flags = command.modifierFlags();
    if (hasFlag(flags, KeyModifierFlags::Command) || hasFlag(flags, KeyModifierFlags::Control))
        accel += "<Control>";
    if (hasFlag(flags, KeyModifierFlags::Shift))
        accel += "<Shift>";
    if (hasFlag(flags, KeyModifierFlags::Alternate))
        accel += "<Alt>";
    std::string input = command.input();
    for (auto& c : input)
        c = char(g_ascii_tolower(c));
    return accel + input;
}

using MenuActions = std::vector<std::pair<void*, std::shared_ptr<KeyCommand>>>;

static void fillMenu(GMenu* target, const Menu& menu, GSimpleActionGroup* actions, GtkShortcutController* shortcuts,
    MenuActions& made, int& next)
{
    for (auto& child : menu.children()) {
        if (auto* held = std::get_if<std::shared_ptr<KeyCommand>>(&child)) {
            auto& command = *held;
            auto name = "item" + std::to_string(next++);
            auto action = g_simple_action_new(name.c_str(), nullptr);
            auto keep = new std::shared_ptr<KeyCommand>(command);
            g_signal_connect_data(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                (*static_cast<std::shared_ptr<KeyCommand>*>(data))->perform();
            }), keep, [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<KeyCommand>*>(data); }, GConnectFlags(0));
            g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(action));
            made.emplace_back(action, command); // keeps the reference g_simple_action_new gave
            auto item = g_menu_item_new(command->title().c_str(), ("menu." + name).c_str());
            if (!command->input().empty()) {
                auto accel = acceleratorFor(*command);
                g_menu_item_set_attribute(item, "accel", "s", accel.c_str());
                gtk_shortcut_controller_add_shortcut(shortcuts,
                    gtk_shortcut_new(gtk_shortcut_trigger_parse_string(accel.c_str()), gtk_named_action_new(("menu." + name).c_str())));
            }
            g_menu_append_item(target, item);
            g_object_unref(item);
        } else if (auto* sub = std::get_if<std::shared_ptr<Menu>>(&child); sub && *sub) {
            auto inner = g_menu_new();
            fillMenu(inner, **sub, actions, shortcuts, made, next);
            if ((*sub)->displaysInline())
                g_menu_append_section(target, nullptr, G_MENU_MODEL(inner));
            else
                g_menu_append_submenu(target, (*sub)->title().c_str(), G_MENU_MODEL(inner));
            g_object_unref(inner);
        }
    }
}

void WindowBackendGtk::setMenu(const MenuBuilder& builder)
{
    auto bar = g_menu_new();
    auto actions = g_simple_action_group_new();
    auto shortcuts = GTK_SHORTCUT_CONTROLLER(gtk_shortcut_controller_new());
    gtk_shortcut_controller_set_scope(shortcuts, GTK_SHORTCUT_SCOPE_GLOBAL);
    int next = 0;
    for (auto& [action, command] : m_menuActions)
        g_object_unref(action);
    m_menuActions.clear();
    for (auto& menu : builder.menus()) {
        if (menu->children().empty())
            continue;
        auto inner = g_menu_new();
        fillMenu(inner, *menu, actions, shortcuts, m_menuActions, next);
        g_menu_append_submenu(bar, menu->title().c_str(), G_MENU_MODEL(inner));
        g_object_unref(inner);
    }
    gtk_widget_insert_action_group(m_gtkWindow, "menu", G_ACTION_GROUP(actions));
    g_object_unref(actions);
    // Once more after the window became key again: the old shortcuts go, or each would fire twice.
    if (m_shortcuts)
        gtk_widget_remove_controller(m_gtkWindow, GTK_EVENT_CONTROLLER(m_shortcuts));
    m_shortcuts = shortcuts;
    gtk_widget_add_controller(m_gtkWindow, GTK_EVENT_CONTROLLER(shortcuts));
    if (m_menuBar)
        gtk_box_remove(GTK_BOX(m_box), m_menuBar);
    m_menuBar = gtk_popover_menu_bar_new_from_model(G_MENU_MODEL(bar));
    gtk_box_prepend(GTK_BOX(m_box), m_menuBar);
    g_object_unref(bar);
    updateMenuState();
}

GtkFileFilter* WindowBackendGtk::fileFilter(const FileChooserRequest& request)
{
    if (request.patterns.empty() && request.mimeTypes.empty())
        return nullptr;
    auto filter = gtk_file_filter_new();
    std::string name;
    for (auto& pattern : request.patterns) {
        // GTK matches a suffix without regard to case, as admits does.
        if (auto suffix = patternSuffix(pattern))
            gtk_file_filter_add_suffix(filter, suffix->c_str());
        else
            gtk_file_filter_add_pattern(filter, pattern.c_str());
        name += (name.empty() ? "" : ", ") + pattern;
    }
    for (auto& type : request.mimeTypes) {
        gtk_file_filter_add_mime_type(filter, type.c_str());
        name += (name.empty() ? "" : ", ") + type;
    }
    gtk_file_filter_set_name(filter, name.c_str());
    return filter;
}

void WindowBackendGtk::chooseFiles(const FileChooserRequest& request, std::function<void(std::vector<std::string>)> completion)
{
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    auto chooser = gtk_file_chooser_native_new(request.title.c_str(), GTK_WINDOW(m_gtkWindow), GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), request.multiple);
    // The only filter, so the dialog offers no way round it.
    if (auto filter = fileFilter(request)) {
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
        gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), filter);
        g_object_unref(filter);
    }
    if (m_fileChooser)
        g_object_weak_unref(G_OBJECT(m_fileChooser), clearSlot, &m_fileChooser);
    m_fileChooser = GTK_NATIVE_DIALOG(chooser);
    auto keep = new std::function<void(std::vector<std::string>)>(std::move(completion));
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
        std::unique_ptr<std::function<void(std::vector<std::string>)>> done(static_cast<std::function<void(std::vector<std::string>)>*>(data));
        std::vector<std::string> paths;
        if (response == GTK_RESPONSE_ACCEPT) {
            auto files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
            for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
                auto file = G_FILE(g_list_model_get_item(files, i));
                if (char* path = g_file_get_path(file)) {
                    paths.push_back(path);
                    g_free(path);
                }
                g_object_unref(file);
            }
            g_object_unref(files);
        }
        if (*done)
            (*done)(paths);
        g_object_unref(dialog);
    }), keep);
    g_object_weak_ref(G_OBJECT(chooser), clearSlot, &m_fileChooser);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void WindowBackendGtk::setClipboardText(const std::string& text)
{
    if (auto display = gdk_display_get_default())
        gdk_clipboard_set_text(gdk_display_get_clipboard(display), text.c_str());
}

void WindowBackendGtk::readClipboardText(std::function<void(std::optional<std::string>)> completion)
{
    auto display = gdk_display_get_default();
    if (!display) {
        completion(std::nullopt);
        return;
    }
    using Completion = std::function<void(std::optional<std::string>)>;
    auto keep = new Completion(std::move(completion));
    gdk_clipboard_read_text_async(gdk_display_get_clipboard(display), nullptr, +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Completion> done(static_cast<Completion*>(data));
        char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr);
        (*done)(text ? std::optional<std::string>(text) : std::nullopt);
        g_free(text);
    }, keep);
}

bool WindowBackendGtk::clipboardHasText()
{
    auto display = gdk_display_get_default();
    if (!display)
        return false;
    // Another program's clipboard lists MIME types; the text deserializers say which give a string.
    auto formats = gdk_content_formats_union_deserialize_gtypes(
        gdk_content_formats_ref(gdk_clipboard_get_formats(gdk_display_get_clipboard(display))));
    bool text = gdk_content_formats_contain_gtype(formats, G_TYPE_STRING);
    gdk_content_formats_unref(formats);
    return text;
}

}
