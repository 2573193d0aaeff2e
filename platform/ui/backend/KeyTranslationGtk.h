#pragma once
// GDK's key values and modifier states as the window's keys: Ctrl as Control, Super/Meta as
// Command; Page Up, Page Down, Home and End also from the keypad; a letter's characters and its
// lower-case form (what a shortcut matches).

#include "platform/ui/Event.h"
#include "platform/ui/Press.h"

namespace ui {

class KeyTranslationGtk {
public:
    // `state` is a GdkModifierType, `keyval` a GDK key value.
    static KeyModifierFlags modifierFlags(unsigned state);
    static Key key(unsigned keyval, unsigned state);
};

}
