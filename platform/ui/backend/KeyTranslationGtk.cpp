/*
 * Turns a GDK key value and modifier state into the toolkit's Key: modifiers map to flags, editing
 * and navigation keys to key codes, and other keys to their text.
 */
#include "platform/ui/backend/KeyTranslationGtk.h"

#include <gtk/gtk.h>

namespace ui {

KeyModifierFlags KeyTranslationGtk::modifierFlags(unsigned state)
{
    auto flags = KeyModifierFlags::None;
    if (state & GDK_SHIFT_MASK)
        flags = flags | KeyModifierFlags::Shift;
    if (state & GDK_CONTROL_MASK)
        flags = flags | KeyModifierFlags::Control;
    if (state & GDK_ALT_MASK)
        flags = flags | KeyModifierFlags::Alternate;
    // Meta and Super both become Command.
    if (state & (GDK_META_MASK | GDK_SUPER_MASK))
        flags = flags | KeyModifierFlags::Command;
    return flags;
}

Key KeyTranslationGtk::key(unsigned keyval, unsigned state)
{
    Key key;
    key.modifierFlags = modifierFlags(state);
    switch (keyval) {
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: key.keyCode = KeyCode::ReturnOrEnter; key.characters = "\r"; break;
    case GDK_KEY_Escape: key.keyCode = KeyCode::Escape; key.characters = "\x1b"; break;
    case GDK_KEY_BackSpace: key.keyCode = KeyCode::DeleteOrBackspace; key.characters = "\x7f"; break;
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: key.keyCode = KeyCode::Tab; key.characters = "\t"; break;
    // Keys from here to the arrows carry a code but no characters, so both character fields stay
    // empty.
    case GDK_KEY_Delete: key.keyCode = KeyCode::DeleteForward; break;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: key.keyCode = KeyCode::Home; break;
    case GDK_KEY_End: case GDK_KEY_KP_End: key.keyCode = KeyCode::End; break;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: key.keyCode = KeyCode::PageUp; break;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: key.keyCode = KeyCode::PageDown; break;
    case GDK_KEY_Left: key.keyCode = KeyCode::LeftArrow; break;
    case GDK_KEY_Right: key.keyCode = KeyCode::RightArrow; break;
    case GDK_KEY_Up: key.keyCode = KeyCode::UpArrow; break;
    case GDK_KEY_Down: key.keyCode = KeyCode::DownArrow; break;
    default:
        // A key without Unicode, such as a function key, is left with no code and no characters.
        // Shift+A arrives as keyval A: characters "A", and its lowercase keyval gives "a" for
        // charactersIgnoringModifiers.
        if (gunichar c = gdk_keyval_to_unicode(keyval)) {
            // Zero-filled so the at most six UTF-8 bytes written are terminated.
            char buffer[8] = {};
            g_unichar_to_utf8(c, buffer);
            key.characters = buffer;
            if (gunichar lower = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval))) {
                char plain[8] = {};
                g_unichar_to_utf8(lower, plain);
                key.charactersIgnoringModifiers = plain;
            }
        }
    }
    // Otherwise both fields match, as for Return, whose characters are "\r".
    if (key.charactersIgnoringModifiers.empty())
        key.charactersIgnoringModifiers = key.characters;
    return key;
}

}
