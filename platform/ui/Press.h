#pragma once
// A physical key press, as the responder chain is given it: `key.characters` is what the key
// types ("f", "\r"), `charactersIgnoringModifiers` the same without Shift or Option applied.

#include "platform/ui/Event.h"

#include <string>
#include <vector>

namespace ui {

// Usage codes for the keys that have no character of their own.
enum class KeyCode : int {
    Unknown = 0,
    ReturnOrEnter = 0x28,
    Escape = 0x29,
    DeleteOrBackspace = 0x2A,
    Tab = 0x2B,
    Spacebar = 0x2C,
    DeleteForward = 0x4C,
    Home = 0x4A,
    PageUp = 0x4B,
    End = 0x4D,
    PageDown = 0x4E,
    RightArrow = 0x4F,
    LeftArrow = 0x50,
    DownArrow = 0x51,
    UpArrow = 0x52,
};

struct Key {
    std::string characters;
    std::string charactersIgnoringModifiers;
    KeyModifierFlags modifierFlags = KeyModifierFlags::None;
    KeyCode keyCode = KeyCode::Unknown;
};

class Press {
public:
    enum class Phase { Began = 0, Changed = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

    explicit Press(Key key, Phase phase = Phase::Began) : m_key(std::move(key)), m_phase(phase) {}
    const Key& key() const { return m_key; }
    Phase phase() const { return m_phase; }

private:
    Key m_key;
    Phase m_phase;
};

using PressSet = std::vector<Press>;

}
