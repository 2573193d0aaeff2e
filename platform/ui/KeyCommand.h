#pragma once
// A menu entry with a keyboard shortcut: title, the key ("H") with its modifiers (Command is
// 1 << 20) and the action it runs, enabled unless its test says otherwise (a disabled entry
// shows dimmed and its key does nothing). Matching ignores the key's case; the desktop's
// Control key stands for Command. Main thread only.

#include "platform/foundation/Json.h"
#include "platform/ui/Event.h"
#include "platform/ui/Press.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cg {
class Image;
}

namespace ui {

class KeyCommand {
public:
    using Action = std::function<void()>;
    static std::shared_ptr<KeyCommand> commandWithTitle(std::string title, std::shared_ptr<cg::Image> image, Action action,
        std::string input, KeyModifierFlags modifierFlags, std::optional<ns::Json> propertyList)
    {
        auto command = std::shared_ptr<KeyCommand>(new KeyCommand);
        command->m_title = std::move(title);
        command->m_image = std::move(image);
        command->m_action = std::move(action);
        command->m_input = std::move(input);
        command->m_modifiers = modifierFlags;
        command->m_propertyList = std::move(propertyList);
        return command;
    }
    const std::string& title() const { return m_title; }
    const std::string& input() const { return m_input; }
    KeyModifierFlags modifierFlags() const { return m_modifiers; }
    const std::optional<ns::Json>& propertyList() const { return m_propertyList; }
    void perform() const
    {
        if (m_action && isEnabled())
            m_action();
    }
    // Asked whenever the entry is shown or its key pressed; none: always enabled.
    void setEnabledTest(std::function<bool()> test) { m_enabledTest = std::move(test); }
    bool isEnabled() const { return !m_enabledTest || m_enabledTest(); }
    // Same key, case aside, and the same Command (or Control) and Option keys held (Shift
    // counts only when the command asks for it).
    bool matches(const Key& key) const;

private:
    KeyCommand() = default;
    std::string m_title;
    std::shared_ptr<cg::Image> m_image;
    Action m_action;
    std::function<bool()> m_enabledTest;
    std::string m_input;
    KeyModifierFlags m_modifiers = KeyModifierFlags::None;
    std::optional<ns::Json> m_propertyList;
};

}
