#pragma once
// What a text field and a text view share around their TextEditor: the text and selection as
// the views show them, the input traits, whether editing is on, and the editing keys both
// answer alike. Each view brings its own change (through its delegate) and its own reaction to
// a moved selection. Main thread only, as the views that hold it.

#include "platform/graphics/Context.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TextEditor.h"
#include "platform/ui/TextInputTraits.h"

#include <string>

namespace ui {

class View;

class EditableText {
public:
    const std::string& text() const { return m_editor.text(); }
    bool isEditing() const { return m_editing; }
    cg::TextRange selectedRange() const { return m_editor.selectedRange(); }
    void setSelectedRange(cg::TextRange range);

    TextInputTraits& traits() { return m_traits; }
    ReturnKeyType returnKeyType() const { return m_traits.returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_traits.returnKeyType = type; }
    KeyboardType keyboardType() const { return m_traits.keyboardType; }
    void setKeyboardType(KeyboardType type) { m_traits.keyboardType = type; }

protected:
    static constexpr double caretWidth = 1.5;

    virtual ~EditableText() = default;
    // Offers the change to the delegate, makes it, and announces it; false when refused.
    virtual bool userReplace(cg::TextRange range, const std::string& replacement) = 0;
    virtual void selectionChanged() = 0;
    virtual cg::Rect caretRect() const = 0;

    // Backspace while editing: the selection, else the character before the caret.
    void deleteBackwardWhileEditing();
    // The keys both views answer alike: the delete keys, Left and Right, line start and end,
    // select all, next and previous field, keys to ignore. False for the others (Return, Up,
    // Down, keys passed on), which the view answers.
    bool answerEditingKey(const TextEditor::KeyCommand& command, View& view);
    // The Edit menu's actions while editing: cut and copy need a selection and a text that is
    // not secure (a password never reaches the clipboard), paste needs text on the pasteboard,
    // select all a text. A paste arrives as typed text (`view`'s insertText), one edit through
    // the delegate; it lands on the selection of the moment the pasteboard answers.
    bool canPerformEdit(EditAction action) const;
    void performEdit(EditAction action, View& view);
    // The caret while editing with nothing selected.
    void drawCaret(cg::Context& context, const cg::Color& tint) const;

    TextEditor m_editor;
    TextInputTraits m_traits;
    bool m_editing = false;
};

}
