#pragma once
// The application's menu bar in a GTK window: the builder's menus as a GMenu with actions
// ("menu.itemN"), inline menus as sections, a command's Command key as the accelerator
// `<Control>`, and a window-wide shortcut controller that serves while a menu is open. Main
// thread.

#include <memory>
#include <utility>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace ui {

class KeyCommand;
class MenuBuilder;

class MenuBarGtk {
public:
    // The bar goes first into `box`; actions and shortcuts on `window`.
    MenuBarGtk(GtkWidget* window, GtkWidget* box);
    ~MenuBarGtk();
    MenuBarGtk(const MenuBarGtk&) = delete;
    MenuBarGtk& operator=(const MenuBarGtk&) = delete;

    // Replaces the bar, its actions and its shortcuts (so no key fires twice).
    void set(const MenuBuilder& builder);
    // Each entry enabled as its command says.
    void updateState();

private:
    GtkWidget* m_window;
    GtkWidget* m_box;
    GtkWidget* m_bar = nullptr;
    void* m_shortcuts = nullptr; // the shortcut controller on the window
    std::vector<std::pair<void*, std::shared_ptr<KeyCommand>>> m_actions; // GSimpleAction, held
};

}
