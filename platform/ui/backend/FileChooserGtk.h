#pragma once
// The native file chooser of a GTK window (GtkFileChooserNative; GtkFileDialog needs 4.10):
// the request becomes its one filter, set as the current one, so the dialog shows only what
// the picker admits. Main thread.

#include "platform/ui/FileChooser.h"

#include <functional>
#include <string>
#include <vector>

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkFileFilter GtkFileFilter;
typedef struct _GtkNativeDialog GtkNativeDialog;

namespace ui {

class FileChooserGtk {
public:
    explicit FileChooserGtk(GtkWindow* parent) : m_parent(parent) { }
    ~FileChooserGtk();
    FileChooserGtk(const FileChooserGtk&) = delete;
    FileChooserGtk& operator=(const FileChooserGtk&) = delete;

    // `completion` gets the chosen paths (empty when cancelled).
    void choose(const FileChooserRequest& request, std::function<void(std::vector<std::string>)> completion);
    // The chooser's filter for the request (a new reference), none for any file.
    static GtkFileFilter* filter(const FileChooserRequest& request);
    // The chooser on screen, none when it is closed.
    GtkNativeDialog* dialog() const { return m_dialog; }

private:
    GtkWindow* m_parent;
    GtkNativeDialog* m_dialog = nullptr;
};

}
