#pragma once
// What a responder is told alongside touches and presses: when, and which keys were held.

#include "platform/ui/Touch.h"

#include <cstdint>

namespace ui {

// Values as the platform numbers them; Command is 1 << 20.
enum class KeyModifierFlags : uint32_t {
    None = 0,
    AlphaShift = 1 << 16,
    Shift = 1 << 17,
    Control = 1 << 18,
    Alternate = 1 << 19,
    Command = 1 << 20,
    NumericPad = 1 << 21,
};

constexpr KeyModifierFlags operator|(KeyModifierFlags a, KeyModifierFlags b)
{
    return KeyModifierFlags(uint32_t(a) | uint32_t(b));
}
constexpr bool hasFlag(KeyModifierFlags set, KeyModifierFlags flag)
{
    return (uint32_t(set) & uint32_t(flag)) != 0;
}

class Event {
public:
    enum class Type { Touches = 0, Motion = 1, RemoteControl = 2, Presses = 3, Scroll = 10 };

    Event(Type type, double timestamp, KeyModifierFlags modifiers = KeyModifierFlags::None)
        : m_type(type), m_timestamp(timestamp), m_modifiers(modifiers) {}

    Type type() const { return m_type; }
    double timestamp() const { return m_timestamp; }
    KeyModifierFlags modifierFlags() const { return m_modifiers; }
    // Every touch of the gesture (there is one pointer, so at most one).
    const TouchSet& allTouches() const { return m_touches; }
    void setTouches(TouchSet touches) { m_touches = std::move(touches); }

private:
    Type m_type;
    double m_timestamp;
    KeyModifierFlags m_modifiers;
    TouchSet m_touches;
};

}
