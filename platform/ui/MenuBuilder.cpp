/*
 * Keeps the menu bar's four standard top menus, inserts menus under any menu found by identifier,
 * and maps a key press to a key command. Both searches below walk depth first: a menu's own entry
 * is checked before its children, and a submenu is searched fully before its later siblings.
 * `KeyCommand::matches` decides whether one command takes a key. `commandForKey` runs the command
 * search twice, first demanding that Shift agree exactly, so the order of the menus and their
 * children decides which command wins.
 */
#include "platform/ui/MenuBuilder.h"


#include <algorithm>
#include <cctype>

namespace ui {

namespace {

// The lambda takes `unsigned char` so that bytes above 127 never reach `std::tolower` as negative
// values, which it does not accept.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A menu is compared before its children, so among menus sharing an identifier the first one met
// in this walk wins; key commands are skipped, and nullptr comes back when nothing matches.
std::shared_ptr<Menu> find(const std::vector<MenuElement>& elements, const std::string& identifier)
{
    for (auto& element : elements)
        if (auto* menu = std::get_if<std::shared_ptr<Menu>>(&element)) {
            if ((*menu)->identifier() == identifier)
                return *menu;
            if (auto inner = find((*menu)->children(), identifier))
                return inner;
        }
    return nullptr;
}

// With `exactShift`, only a command that asks for Shift exactly when it is held.
std::shared_ptr<KeyCommand> findCommand(const std::vector<MenuElement>& elements, const Key& key, bool exactShift)
{
    // A command is tested before later siblings; a submenu is searched whole before the next
    // sibling is looked at.
    for (auto& element : elements) {
        if (auto* command = std::get_if<std::shared_ptr<KeyCommand>>(&element)) {
            bool shiftAgrees = hasFlag((*command)->modifierFlags(), KeyModifierFlags::Shift) == hasFlag(key.modifierFlags, KeyModifierFlags::Shift);
            if ((*command)->matches(key) && (!exactShift || shiftAgrees))
                return *command;
        } else if (auto found = findCommand(std::get<std::shared_ptr<Menu>>(element)->children(), key, exactShift)) {
            return found;
        }
    }
    return nullptr;
}

}

// Example: a command for Control+S takes a key with Command+S, because both fold to Command.
// Alternate must agree both ways. Shift is required only when the command asks for it, so a
// command without Shift also takes a Shift key. Any other modifier bits are ignored.
bool KeyCommand::matches(const Key& key) const
{
    // Control and Command are one modifier here: the desktop's Control plays the platform's
    // Command, as the menu's accelerators show it.
    auto fold = [](KeyModifierFlags flags) {
        // When Control and Command are both set, the result has only Command, so Control+Command+S
        // compares like Command+S.
        uint32_t bits = uint32_t(flags);
        if (bits & uint32_t(KeyModifierFlags::Control))
            bits = (bits & ~uint32_t(KeyModifierFlags::Control)) | uint32_t(KeyModifierFlags::Command);
        return bits;
    };
    constexpr uint32_t significant = uint32_t(KeyModifierFlags::Command) | uint32_t(KeyModifierFlags::Alternate);
    uint32_t wanted = fold(m_modifiers);
    uint32_t held = fold(key.modifierFlags);
    // Example: a Command+Z command refuses a Command+Alternate+Z key, since the Alternate bit
    // differs.
    if ((wanted & significant) != (held & significant))
        return false;
    if ((wanted & uint32_t(KeyModifierFlags::Shift)) && !(held & uint32_t(KeyModifierFlags::Shift)))
        return false;
    // The unmodified characters are preferred; they fall back to `characters` only when empty. An
    // empty command input never matches anything.
    const std::string& typed = key.charactersIgnoringModifiers.empty() ? key.characters : key.charactersIgnoringModifiers;
    return !m_input.empty() && lower(typed) == lower(m_input);
}

MenuBuilder::MenuBuilder()
{
    // This order (Application, File, Edit, Help) is also the order in which both searches visit
    // the menus.
    m_menus = {
        Menu::menuWithTitle("Application", nullptr, MenuIdentifierApplication, MenuOptions::None, {}),
        Menu::menuWithTitle("File", nullptr, MenuIdentifierFile, MenuOptions::None, {}),
        Menu::menuWithTitle("Edit", nullptr, MenuIdentifierEdit, MenuOptions::None, {}),
        Menu::menuWithTitle("Help", nullptr, MenuIdentifierHelp, MenuOptions::None, {}),
    };
}

std::shared_ptr<Menu> MenuBuilder::menuForIdentifier(const std::string& identifier) const
{
    // The top menus are copied into elements so that the same recursive `find` serves them and
    // nested children alike.
    std::vector<MenuElement> top(m_menus.begin(), m_menus.end());
    return find(top, identifier);
}

void MenuBuilder::insertChildMenu(const std::shared_ptr<Menu>& menu, const std::string& parentIdentifier)
{
    // This inserts at the front. Nothing happens when no menu has the identifier or `menu` is
    // null. Nested menus can be parents too, and a menu inserted twice appears twice.
    if (auto parent = menuForIdentifier(parentIdentifier); parent && menu)
        parent->children().insert(parent->children().begin(), menu);
}

void MenuBuilder::insertChildMenuAtEnd(const std::shared_ptr<Menu>& menu, const std::string& parentIdentifier)
{
    if (auto parent = menuForIdentifier(parentIdentifier); parent && menu)
        parent->children().push_back(menu);
}

std::shared_ptr<KeyCommand> MenuBuilder::commandForKey(const Key& key) const
{
    // Example: with Undo on Command+Z and Redo on Command+Shift+Z, Command+Shift+Z finds Redo in
    // the first pass. Command+Z finds Undo in the first pass, because `matches` refuses Redo
    // without Shift. A Shift key that no command asks for falls to the second pass.
    std::vector<MenuElement> top(m_menus.begin(), m_menus.end());
    // Shift held picks Redo over Undo; a command that ignores Shift still takes the key else.
    if (auto exact = findCommand(top, key, true))
        return exact;
    return findCommand(top, key, false);
}

}
