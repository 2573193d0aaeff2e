/*
 * Wraps the GDK clipboard: an instance watches the clipboard of the widget's display and calls its
 * callback on each change, disconnecting in its destructor. The static calls act on the default
 * display's clipboard, and without a display they do nothing or report no text.
 */
#include "platform/ui/backend/ClipboardGtk.h"

#include <gtk/gtk.h>

#include <memory>

namespace ui {

ClipboardGtk::ClipboardGtk(GtkWidget* widget, std::function<void()> changed)
    : m_clipboard(gdk_display_get_clipboard(gtk_widget_get_display(widget))), m_changed(std::move(changed))
{
    // The handler holds `this`; the destructor's disconnect is what stops calls into a destroyed
    // object.
    m_handler = g_signal_connect_swapped(m_clipboard, "changed", G_CALLBACK(+[](ClipboardGtk* self) { self->m_changed(); }), this);
}

ClipboardGtk::~ClipboardGtk()
{
    g_signal_handler_disconnect(m_clipboard, m_handler);
}

void ClipboardGtk::setText(const std::string& text)
{
    if (auto display = gdk_display_get_default())
        gdk_clipboard_set_text(gdk_display_get_clipboard(display), text.c_str());
}

void ClipboardGtk::readText(std::function<void(std::optional<std::string>)> completion)
{
    auto display = gdk_display_get_default();
    if (!display) {
        completion(std::nullopt);
        return;
    }
    using Completion = std::function<void(std::optional<std::string>)>;
    // The completion is moved to the heap for the asynchronous read; the callback takes it back
    // into a unique_ptr, so it is freed after its single call.
    auto keep = new Completion(std::move(completion));
    gdk_clipboard_read_text_async(gdk_display_get_clipboard(display), nullptr, +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Completion> done(static_cast<Completion*>(data));
        char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr);
        (*done)(text ? std::optional<std::string>(text) : std::nullopt);
        g_free(text);
    }, keep);
}

bool ClipboardGtk::hasText()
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
