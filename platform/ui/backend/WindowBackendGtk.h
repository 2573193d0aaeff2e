#pragma once
// A real desktop window on GTK 4 for a ui::Window: a canvas that the view tree is drawn into
// (CanvasWidgetGtk), pointer, scroll, key and input-method text events fed back through the
// window's send calls (WindowSignalsGtk, KeyTranslationGtk), resizing (autoresizing follows),
// the application's menu bar (MenuBarGtk), a native file chooser (FileChooserGtk) and the
// clipboard (ClipboardGtk). The canvas is the window's content and so the main screen
// (ui::Screen follows the window). Minimising, hiding or closing the window is told to the
// application. Main thread (GTK's, which is the main run loop's context). Needs a display:
// gtk_init_check failing gives none from attach.

#include "platform/graphics/Point.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/WindowBackend.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _GskRenderNode GskRenderNode;
typedef struct _GtkFileFilter GtkFileFilter;
typedef struct _GtkNativeDialog GtkNativeDialog;

namespace ui {

class ClipboardGtk;
class FileChooserGtk;
class LayerNodeCache;
class MenuBarGtk;
class MenuBuilder;
class Window;
class WindowSignalsGtk;

class WindowBackendGtk : public WindowBackend {
public:
    // None when no display can be opened.
    static std::shared_ptr<WindowBackendGtk> attach(const std::shared_ptr<Window>& window, const std::string& title = "Marlowen");
    // Has every window the application makes shown by GTK.
    static void useForApplication();
    ~WindowBackendGtk() override;

    void display(Window& window) override;
    void windowDidResize(Window& window) override;
    void windowDidBecomeKey(Window& window) override;
    void windowMinimumSizeDidChange(Window& window) override;
    double scale() const override;

    // The menu bar from the builder's menus; shortcuts are window-wide. Entries are enabled as
    // their commands say, checked again at every frame and clipboard change.
    void setMenu(const MenuBuilder& builder);
    void updateMenuState();

    // A file chooser that shows only what the request admits; `completion` gets the chosen
    // paths (empty when cancelled).
    void chooseFiles(const FileChooserRequest& request, std::function<void(std::vector<std::string>)> completion);
    // The chooser's filter for the request (a new reference), none for any file.
    static GtkFileFilter* fileFilter(const FileChooserRequest& request);
    // The chooser on screen, none when it is closed.
    GtkNativeDialog* fileChooser() const;

    // The display's clipboard, which the general pasteboard uses: none read when it holds no text.
    static void setClipboardText(const std::string& text);
    static void readClipboardText(std::function<void(std::optional<std::string>)> completion);
    static bool clipboardHasText();

    // Frames GTK had the view tree drawn into, for tests that wait for what is shown.
    int framesDrawn() const { return m_frames; }
    // The input the canvas had (keys released, modifiers left out; buttons released; scroll
    // events): a test that sent input waits for it to arrive before it looks at what it did,
    // or did not do.
    struct InputCounts {
        int keysReleased = 0;
        int buttonsReleased = 0;
        int scrolls = 0;
    };
    const InputCounts& inputCounts() const { return m_inputCounts; }
    // The render nodes of the last two frames (none before they exist), which GTK compares to
    // find what it must redraw, and what the last frame made anew.
    GskRenderNode* lastFrame() const { return m_lastFrame; }
    GskRenderNode* previousFrame() const { return m_previousFrame; }
    const LayerNodeCache& nodes() const { return *m_nodes; }
    GtkWidget* gtkWindow() const { return m_gtkWindow; }
    GtkWidget* drawingArea() const { return m_area; }

private:
    friend class WindowSignalsGtk;
    explicit WindowBackendGtk(const std::shared_ptr<Window>& window);
    void build(const std::string& title);
    void keepFrame(GskRenderNode* node);

    std::weak_ptr<Window> m_window;
    GtkWidget* m_gtkWindow = nullptr;
    GtkWidget* m_box = nullptr;
    GtkWidget* m_area = nullptr;
    std::unique_ptr<MenuBarGtk> m_menuBar;
    std::unique_ptr<ClipboardGtk> m_clipboard;
    std::unique_ptr<FileChooserGtk> m_fileChooser;
    void* m_im = nullptr;
    bool m_resizing = false;
    cg::Point m_pointer; // last seen over the drawing area
    int m_frames = 0;
    InputCounts m_inputCounts;
    std::unique_ptr<LayerNodeCache> m_nodes;
    GskRenderNode* m_lastFrame = nullptr;
    GskRenderNode* m_previousFrame = nullptr;
};

}
