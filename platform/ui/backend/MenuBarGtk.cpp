/*
 * Turns a MenuBuilder's menus into a GTK menu bar whose items fire their commands. set builds a
 * new GMenu, action group and global shortcut controller, and fillMenu walks each menu depth
 * first. Every command gets an action "itemN" from one counter that runs across the whole bar. The
 * new bar, group and controller then replace the old ones. m_actions pairs each action with its
 * command so updateState can enable entries, and the destructor and the next set drop the actions'
 * references.
 */
#include "platform/ui/backend/MenuBarGtk.h"

#include "platform/ui/KeyCommand.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuBuilder.h"

#include <gtk/gtk.h>

#include <string>
#include <variant>

namespace ui {

namespace {

using MenuActions = std::vector<std::pair<void*, std::shared_ptr<KeyCommand>>>;

// Command and Control both become "<Control>", so a command with both yields it once. The input is
// lower-cased byte by byte in ASCII, so Command with Shift and input "S" gives
// "<Control><Shift>s".
std::string acceleratorFor(const KeyCommand& command)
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

// `next` is shared through the recursion and across the bar's top-level menus, so no two actions
// get the same name. A child that is neither a command nor a non-null submenu adds nothing.
void fillMenu(GMenu* target, const Menu& menu, GSimpleActionGroup* actions, GtkShortcutController* shortcuts,
    MenuActions& made, int& next)
{
    for (auto& child : menu.children()) {
        if (auto* held = std::get_if<std::shared_ptr<KeyCommand>>(&child)) {
            auto& command = *held;
            auto name = "item" + std::to_string(next++);
            auto action = g_simple_action_new(name.c_str(), nullptr);
            // This heap copy of the shared pointer belongs to the handler, and the destroy
            // callback deletes it when the handler goes. The command therefore lives as long as
            // its action can fire.
            auto keep = new std::shared_ptr<KeyCommand>(command);
            g_signal_connect_data(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                (*static_cast<std::shared_ptr<KeyCommand>*>(data))->perform();
            }), keep, [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<KeyCommand>*>(data); }, GConnectFlags(0));
            g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(action));
            made.emplace_back(action, command); // keeps the reference g_simple_action_new gave
            auto item = g_menu_item_new(command->title().c_str(), ("menu." + name).c_str());
            // A command without input gets neither a key label nor a shortcut. The "accel"
            // attribute only shows the keys in the menu; the controller's shortcut is what fires
            // the action from the keyboard.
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
            // An inline menu becomes an untitled section of its parent, any other a titled
            // submenu. The parent then holds the model, so the local reference is dropped.
            if ((*sub)->displaysInline())
                g_menu_append_section(target, nullptr, G_MENU_MODEL(inner));
            else
                g_menu_append_submenu(target, (*sub)->title().c_str(), G_MENU_MODEL(inner));
            g_object_unref(inner);
        }
    }
}

}

MenuBarGtk::MenuBarGtk(GtkWidget* window, GtkWidget* box)
    : m_window(window), m_box(box)
{
}

MenuBarGtk::~MenuBarGtk()
{
    for (auto& [action, command] : m_actions)
        g_object_unref(action);
}

void MenuBarGtk::set(const MenuBuilder& builder)
{
    auto bar = g_menu_new();
    auto actions = g_simple_action_group_new();
    auto shortcuts = GTK_SHORTCUT_CONTROLLER(gtk_shortcut_controller_new());
    gtk_shortcut_controller_set_scope(shortcuts, GTK_SHORTCUT_SCOPE_GLOBAL);
    int next = 0;
    for (auto& [action, command] : m_actions)
        g_object_unref(action);
    m_actions.clear();
    for (auto& menu : builder.menus()) {
        if (menu->children().empty())
            continue;
        auto inner = g_menu_new();
        fillMenu(inner, *menu, actions, shortcuts, m_actions, next);
        g_menu_append_submenu(bar, menu->title().c_str(), G_MENU_MODEL(inner));
        g_object_unref(inner);
    }
    // Inserting under the same "menu" prefix replaces the group from the previous call. The window
    // then holds the new group.
    gtk_widget_insert_action_group(m_window, "menu", G_ACTION_GROUP(actions));
    g_object_unref(actions);
    // Once more after the window became key again: the old shortcuts go, or each would fire twice.
    if (m_shortcuts)
        gtk_widget_remove_controller(m_window, GTK_EVENT_CONTROLLER(m_shortcuts));
    m_shortcuts = shortcuts;
    gtk_widget_add_controller(m_window, GTK_EVENT_CONTROLLER(shortcuts));
    if (m_bar)
        gtk_box_remove(GTK_BOX(m_box), m_bar);
    // The old bar is removed and the new one prepended, so the bar stays above the canvas that
    // build appends.
    m_bar = gtk_popover_menu_bar_new_from_model(G_MENU_MODEL(bar));
    gtk_box_prepend(GTK_BOX(m_box), m_bar);
    g_object_unref(bar);
    // New actions start enabled, so their state is taken from the commands at once.
    updateState();
}

void MenuBarGtk::updateState()
{
    for (auto& [action, command] : m_actions)
        g_simple_action_set_enabled(G_SIMPLE_ACTION(action), command->isEnabled());
}

}
