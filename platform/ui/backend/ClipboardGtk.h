#pragma once
// The display's clipboard, which the general pasteboard uses, and a watch on its changes (other
// programs change it, and Paste is enabled by what it holds). Main thread.

#include <functional>
#include <optional>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace ui {

class ClipboardGtk {
public:
    // Calls `changed` whenever the clipboard of the widget's display changes, until destroyed.
    ClipboardGtk(GtkWidget* widget, std::function<void()> changed);
    ~ClipboardGtk();
    ClipboardGtk(const ClipboardGtk&) = delete;
    ClipboardGtk& operator=(const ClipboardGtk&) = delete;

    // None read when it holds no text.
    static void setText(const std::string& text);
    static void readText(std::function<void(std::optional<std::string>)> completion);
    static bool hasText();

private:
    void* m_clipboard; // GdkClipboard
    unsigned long m_handler = 0;
    std::function<void()> m_changed;
};

}
