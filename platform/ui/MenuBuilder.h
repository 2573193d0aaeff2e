#pragma once
// The menu bar as the application delegate shapes it: the standard menus (Application, File,
// Edit, Help), into which menus can be inserted at the start or the end. Afterwards the
// application finds a key command by its shortcut here. Main thread only.

#include "platform/ui/Menu.h"

namespace ui {

class MenuBuilder {
public:
    MenuBuilder();

    // None when no menu has that identifier.
    std::shared_ptr<Menu> menuForIdentifier(const std::string& identifier) const;
    void insertChildMenu(const std::shared_ptr<Menu>& menu, const std::string& atStartOfMenuForIdentifier);
    void insertChildMenuAtEnd(const std::shared_ptr<Menu>& menu, const std::string& parentIdentifier);
    const std::vector<std::shared_ptr<Menu>>& menus() const { return m_menus; }

    // The first command, depth first, whose shortcut the key is.
    std::shared_ptr<KeyCommand> commandForKey(const Key& key) const;

private:
    std::vector<std::shared_ptr<Menu>> m_menus;
};

}
