/*
 * Runs a GTK native open dialog for a FileChooserRequest and hands the chosen local paths to a
 * completion. The request's patterns and MIME types become one filter. The dialog keeps itself
 * alive until it answers, when its response handler releases it, and a weak reference clears
 * m_dialog when GTK frees it, so dialog() reports the chooser on screen or none.
 */
#include "platform/ui/backend/FileChooserGtk.h"

#include <gtk/gtk.h>

#include <memory>

namespace ui {

namespace {
// Forgets the chooser once GTK has freed it.
void clearSlot(gpointer slot, GObject*) { *static_cast<GtkNativeDialog**>(slot) = nullptr; }
}

// Drops the weak reference so a dialog freed after this object cannot write into it.
FileChooserGtk::~FileChooserGtk()
{
    if (m_dialog)
        g_object_weak_unref(G_OBJECT(m_dialog), clearSlot, &m_dialog);
}

GtkFileFilter* FileChooserGtk::filter(const FileChooserRequest& request)
{
    // No patterns and no types means no filter: every file is offered.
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
        // The filter's shown name lists everything in order: patterns "*.png", "*.jpg" and type
        // "image/gif" give "*.png, *.jpg, image/gif".
        name += (name.empty() ? "" : ", ") + pattern;
    }
    for (auto& type : request.mimeTypes) {
        gtk_file_filter_add_mime_type(filter, type.c_str());
        name += (name.empty() ? "" : ", ") + type;
    }
    gtk_file_filter_set_name(filter, name.c_str());
    return filter;
}

void FileChooserGtk::choose(const FileChooserRequest& request, std::function<void(std::vector<std::string>)> completion)
{
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    auto chooser = gtk_file_chooser_native_new(request.title.c_str(), m_parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), request.multiple);
    // The only filter, so the dialog offers no way round it.
    if (auto made = filter(request)) {
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), made);
        gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), made);
        g_object_unref(made);
    }
    // A newer dialog takes the slot; the older one is no longer watched, so its freeing cannot
    // clear the new pointer.
    if (m_dialog)
        g_object_weak_unref(G_OBJECT(m_dialog), clearSlot, &m_dialog);
    m_dialog = GTK_NATIVE_DIALOG(chooser);
    using Completion = std::function<void(std::vector<std::string>)>;
    auto keep = new Completion(std::move(completion));
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
        std::unique_ptr<Completion> done(static_cast<Completion*>(data));
        std::vector<std::string> paths;
        if (response == GTK_RESPONSE_ACCEPT) {
            auto files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
            for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
                auto file = G_FILE(g_list_model_get_item(files, i));
                // Files with no local path are left out; a cancel or close gives an empty list.
                if (char* path = g_file_get_path(file)) {
                    paths.push_back(path);
                    g_free(path);
                }
                g_object_unref(file);
            }
            g_object_unref(files);
        }
        // An empty completion is skipped, but the dialog is still released.
        if (*done)
            (*done)(paths);
        g_object_unref(dialog);
    }), keep);
    g_object_weak_ref(G_OBJECT(chooser), clearSlot, &m_dialog);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    G_GNUC_END_IGNORE_DEPRECATIONS
}

}
