/*
 * Ties a Window to a GTK window. attach names the program and opens GTK, then builds a GtkWindow
 * around a vertical box holding the canvas, with the menu bar prepended by MenuBarGtk. It then
 * routes the pasteboard's system clipboard and the FileChooser handler to this backend. The
 * backend owns the menu bar, the file chooser, the clipboard watcher, the node cache, the input
 * method context and the last two frames handed to keepFrame. display queues a redraw and
 * refreshes which menu items are enabled, and windowDidBecomeKey installs the application's main
 * menu again.
 */
#include "platform/ui/backend/WindowBackendGtk.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/CanvasWidgetGtk.h"
#include "platform/ui/backend/ClipboardGtk.h"
#include "platform/ui/backend/FileChooserGtk.h"
#include "platform/ui/backend/LayerNodeCache.h"
#include "platform/ui/backend/MenuBarGtk.h"
#include "platform/ui/backend/WindowSignalsGtk.h"

#include <gtk/gtk.h>

#include <cmath>

namespace ui {

namespace {

// The desktop knows a program by two names: its application name, which GTK's recent files
// need before they keep a file chosen in the file chooser (its Recent), and its program name,
// the X window's class, which matches the window to marlowen.desktop. Before GTK opens the
// display, once.
void nameProgram(const std::string& fallback)
{
    // A program name set earlier wins, and the application name is then left untouched too.
    if (g_get_prgname())
        return;
    std::string name = fallback;
    // CFBundleName from the bundle's Info dictionary is used only when it is a non-empty string;
    // otherwise the title passed in is used.
    if (auto* value = ns::Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleName");
        value && value->is_string() && !value->get<std::string>().empty())
        name = value->get<std::string>();
    // The program name is the UTF-8 lower-case form and the application name keeps its case, so
    // "My App" gives the program name "my app".
    char* lower = g_utf8_strdown(name.c_str(), -1);
    g_set_prgname(lower);
    g_free(lower);
    g_set_application_name(name.c_str());
}

}

std::shared_ptr<WindowBackendGtk> WindowBackendGtk::attach(const std::shared_ptr<Window>& window, const std::string& title)
{
    nameProgram(title);
    // Without a display nothing is built or registered and the caller gets null, though the
    // program is already named.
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
    WindowBackendGtk* raw = backend.get();
    // Capturing the raw pointer relies on the backend owning m_clipboard and resetting it first in
    // the destructor.
    backend->m_clipboard = std::make_unique<ClipboardGtk>(backend->m_gtkWindow, [raw] { raw->updateMenuState(); });
    // The process-wide chooser holds the backend weakly. Once the backend is gone, every request
    // is answered at once with no choice.
    std::weak_ptr<WindowBackendGtk> weak = backend;
    FileChooser::setChooser([weak](const FileChooserRequest& request, FileChooser::Result result) {
        auto self = weak.lock();
        if (!self) {
            result(std::nullopt);
            return;
        }
        // An empty list of paths reaches the caller as no choice, the same as a cancel.
        self->chooseFiles(request, [result](std::vector<std::string> paths) {
            result(paths.empty() ? std::nullopt : std::optional(std::move(paths)));
        });
    });
    return backend;
}

void WindowBackendGtk::useForApplication()
{
    // Every window the application presents gets its own backend, with attach's default title.
    Application::setWindowPresenter([](const std::shared_ptr<Window>& window, Application&) { attach(window); });
}

WindowBackendGtk::WindowBackendGtk(const std::shared_ptr<Window>& window)
    : m_window(window), m_nodes(std::make_unique<LayerNodeCache>())
{
}

// Takes over the caller's reference to `node` and keeps the last two frames. The frame from two
// calls back is released, and a null `node` shifts the pair without adding one.
void WindowBackendGtk::keepFrame(GskRenderNode* node)
{
    if (m_previousFrame)
        gsk_render_node_unref(m_previousFrame);
    m_previousFrame = m_lastFrame;
    m_lastFrame = node;
}

void WindowBackendGtk::build(const std::string& title)
{
    // The window is expected alive here, since attach calls build while holding it.
    auto window = m_window.lock();
    m_gtkWindow = gtk_window_new();
    // The sunk reference lets the destructor destroy the window and then release it.
    g_object_ref_sink(m_gtkWindow);
    gtk_window_set_title(GTK_WINDOW(m_gtkWindow), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(m_gtkWindow), int(window->bounds().size.width), int(window->bounds().size.height));
    m_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_window_set_child(GTK_WINDOW(m_gtkWindow), m_box);
    m_area = WindowSignalsGtk::makeCanvas(*this);
    gtk_widget_set_hexpand(m_area, TRUE);
    gtk_widget_set_vexpand(m_area, TRUE);
    // The canvas must be focusable for windowDidBecomeKey to give it the keyboard.
    gtk_widget_set_focusable(m_area, TRUE);
    gtk_box_append(GTK_BOX(m_box), m_area);
    // Called only after the canvas exists, since the minimum size is applied to the canvas.
    windowMinimumSizeDidChange(*window);
    // The menu bar is made after the box exists, because it prepends its bar into that box.
    m_menuBar = std::make_unique<MenuBarGtk>(m_gtkWindow, m_box);
    m_fileChooser = std::make_unique<FileChooserGtk>(GTK_WINDOW(m_gtkWindow));
    WindowSignalsGtk::connect(*this);
}

WindowBackendGtk::~WindowBackendGtk()
{
    // The clipboard watcher goes first, since its callback calls back into this backend.
    m_clipboard.reset();
    m_menuBar.reset();
    m_fileChooser.reset();
    if (m_im) {
        // The input method context is detached from its widget before its last reference here is
        // dropped.
        gtk_im_context_set_client_widget(GTK_IM_CONTEXT(m_im), nullptr);
        g_object_unref(m_im);
    }
    if (m_gtkWindow) {
        CanvasWidgetGtk::detach(m_area);
        gtk_window_destroy(GTK_WINDOW(m_gtkWindow));
        g_object_unref(m_gtkWindow);
    }
    // Two calls release both kept frames: the first frees the older one, and the second frees the
    // one it moved down.
    keepFrame(nullptr);
    keepFrame(nullptr);
}

void WindowBackendGtk::display(Window&)
{
    gtk_widget_queue_draw(m_area);
    // What the user did that changed the drawing (focus, selection) may change what the menu can do.
    updateMenuState();
}

void WindowBackendGtk::setMenu(const MenuBuilder& builder)
{
    m_menuBar->set(builder);
}

void WindowBackendGtk::updateMenuState()
{
    if (m_menuBar)
        m_menuBar->updateState();
}

void WindowBackendGtk::windowDidResize(Window& window)
{
    window.setNeedsDisplayOfWindow();
    // While m_resizing is set, the default size is left alone; otherwise it follows the window's
    // bounds.
    if (!m_resizing)
        gtk_window_set_default_size(GTK_WINDOW(m_gtkWindow), int(window.bounds().size.width), int(window.bounds().size.height));
}

void WindowBackendGtk::windowMinimumSizeDidChange(Window& window)
{
    // The menu bar comes on top of the area, so the window's own minimum is the two together.
    const cg::Size minimum = window.minimumSize();
    // -1 clears the request for that side. A minimum of 320.4 points asks for 321, so the canvas
    // is never smaller than asked.
    gtk_widget_set_size_request(m_area, minimum.width > 0 ? int(std::ceil(minimum.width)) : -1,
        minimum.height > 0 ? int(std::ceil(minimum.height)) : -1);
}

double WindowBackendGtk::scale() const
{
    // GTK's scale factor is a whole number; before the canvas exists the scale is 1.
    return m_area ? gtk_widget_get_scale_factor(m_area) : 1;
}

void WindowBackendGtk::windowDidBecomeKey(Window&)
{
    // The menu is rebuilt each time the window becomes key, which is why MenuBarGtk removes its
    // earlier shortcut controller.
    if (auto application = Application::sharedApplication())
        setMenu(application->mainMenu());
    gtk_window_present(GTK_WINDOW(m_gtkWindow));
    gtk_widget_grab_focus(m_area);
}

GtkFileFilter* WindowBackendGtk::fileFilter(const FileChooserRequest& request)
{
    return FileChooserGtk::filter(request);
}

void WindowBackendGtk::chooseFiles(const FileChooserRequest& request, std::function<void(std::vector<std::string>)> completion)
{
    m_fileChooser->choose(request, std::move(completion));
}

GtkNativeDialog* WindowBackendGtk::fileChooser() const
{
    // Null once the file chooser has been released.
    return m_fileChooser ? m_fileChooser->dialog() : nullptr;
}

// These three are static, so attach can hand them to the pasteboard as plain function pointers.
void WindowBackendGtk::setClipboardText(const std::string& text)
{
    ClipboardGtk::setText(text);
}

void WindowBackendGtk::readClipboardText(std::function<void(std::optional<std::string>)> completion)
{
    ClipboardGtk::readText(std::move(completion));
}

bool WindowBackendGtk::clipboardHasText()
{
    return ClipboardGtk::hasText();
}

}
