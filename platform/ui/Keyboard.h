#pragma once
// The on-screen keyboard as the text inputs see it. When a text field or text view starts
// editing, the keyboard "will show" (notification with its end frame at the bottom of the main
// screen); when editing ends and no other input took the focus in the same turn, it "will hide".
// On the Mac idiom there is no on-screen keyboard and neither notification is ever posted.
// Main thread only.

#include "platform/graphics/Rect.h"

namespace ui {

extern const char* const KeyboardWillShowNotification;   // "UIKeyboardWillShowNotification"
extern const char* const KeyboardWillHideNotification;   // "UIKeyboardWillHideNotification"
extern const char* const KeyboardFrameEndUserInfoKey;     // "UIKeyboardFrameEndUserInfoKey", a cg::Rect

class Keyboard {
public:
    static Keyboard& shared();

    // The frame the keyboard takes when shown, in screen coordinates.
    cg::Rect frame() const;
    bool isVisible() const { return m_visible; }

    // Called by the text inputs.
    void textInputDidBeginEditing();
    void textInputDidEndEditing();

private:
    Keyboard() = default;
    bool m_visible = false;
    bool m_hideCheckPending = false;
};

}
