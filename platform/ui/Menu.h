#pragma once
// A menu of the menu bar: a title, an identifier, options (display inline: its entries show
// directly in the parent menu, between separators) and children that are key commands or
// menus. Plain shared values. Main thread only.

#include "platform/ui/KeyCommand.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace ui {

class Menu;
using MenuElement = std::variant<std::shared_ptr<KeyCommand>, std::shared_ptr<Menu>>;

// The standard menus' identifiers.
inline const std::string MenuIdentifierApplication = "ui.menu.application";
inline const std::string MenuIdentifierFile = "ui.menu.file";
inline const std::string MenuIdentifierEdit = "ui.menu.edit";
inline const std::string MenuIdentifierHelp = "ui.menu.help";

enum class MenuOptions : unsigned { None = 0, DisplayInline = 1, Destructive = 2, SingleSelection = 32 };

class Menu {
public:
    static std::shared_ptr<Menu> menuWithTitle(std::string title, std::shared_ptr<cg::Image> image, std::string identifier,
        MenuOptions options, std::vector<MenuElement> children)
    {
        auto menu = std::make_shared<Menu>();
        menu->m_title = std::move(title);
        menu->m_identifier = std::move(identifier);
        menu->m_options = options;
        menu->m_children = std::move(children);
        return menu;
    }
    const std::string& title() const { return m_title; }
    const std::string& identifier() const { return m_identifier; }
    MenuOptions options() const { return m_options; }
    bool displaysInline() const { return (unsigned(m_options) & unsigned(MenuOptions::DisplayInline)) != 0; }
    const std::vector<MenuElement>& children() const { return m_children; }
    std::vector<MenuElement>& children() { return m_children; }

private:
    std::string m_title;
    std::string m_identifier;
    MenuOptions m_options = MenuOptions::None;
    std::vector<MenuElement> m_children;
};

}
