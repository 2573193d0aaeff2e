#pragma once
// What a text field and a text view share around their TextEditor: the text and selection as
// the views show them, the input traits, whether editing is on, the editing keys both answer
// alike, what a double- and triple-click select, and undo and redo of the user's edits. Each
// view brings its own change (through its delegate) and its own reaction to a moved selection.
// Main thread only, as the views that hold it.

#include "platform/graphics/Context.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TextEditor.h"
#include "platform/ui/TextInputTraits.h"
#include "platform/ui/TextUndoStack.h"

#include <memory>
#include <string>

namespace ui {

class Layer;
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
    // The caret's own layer (none before the first edit), over the text.
    const std::shared_ptr<Layer>& caretLayer() const { return m_caretLayer; }

protected:
    static constexpr double caretWidth = 1.5;

    virtual ~EditableText() = default;
    // Offers the change to the delegate, makes it (through `applyEdit`), and announces it;
    // false when refused.
    virtual bool userReplace(cg::TextRange range, const std::string& replacement) = 0;
    // The change itself, kept for undo as an edit of the kind the caller named (typing unless
    // told). A secure text keeps no history.
    void applyEdit(cg::TextRange range, const std::string& replacement);
    bool replaceAs(TextUndoStack::Kind kind, cg::TextRange range, const std::string& replacement);
    // A text set in code: the history goes.
    void setEditorText(std::string text);
    virtual void selectionChanged() = 0;
    virtual cg::Rect caretRect() const = 0;

    // Backspace while editing: the selection, else the character before the caret.
    void deleteBackwardWhileEditing();
    // The keys both views answer alike: the delete keys, Left and Right, by word too, the
    // text's start and end, line start and end (the field's whole line), select all, the
    // clipboard, undo and redo, next and previous field, keys to ignore. False for the others
    // (Return, Up, Down, keys passed on), which the view answers.
    bool answerEditingKey(const TextEditor::KeyCommand& command, View& view);
    // A click's caret at `index`; the second click of a double-click selects the word there, a
    // third the paragraph (in a secure text, a double-click selects it all).
    void selectForClick(size_t index, int tapCount);
    // The Edit menu's actions while editing: cut and copy need a selection and a text that is
    // not secure (a password never reaches the clipboard), paste needs text on the pasteboard,
    // select all a text, undo and redo a step to take back or make again. A paste arrives as
    // typed text (`view`'s insertText), one edit through the delegate; it lands on the
    // selection of the moment the pasteboard answers. Undo and redo go through the delegate
    // like any edit, and one it refuses stays where it was.
    bool canPerformEdit(EditAction action) const;
    void performEdit(EditAction action, View& view);
    // The caret while editing with nothing selected: a layer of its own over `host`'s text, so
    // that moving it, or showing and hiding it, redraws its rectangle and not the text. The views
    // place it whenever they draw, and when only the caret moved.
    void placeCaret(View& host, const cg::Color& tint);
    // Called by the views' drawing: a selection shown in the text needs the text drawn again
    // when it changes; a caret alone does not.
    void noteSelectionDrawn() { m_selectionDrawn = m_editing && m_editor.selectedRange().length > 0; }
    bool onlyTheCaretMoved() const { return !m_selectionDrawn && !(m_editing && m_editor.selectedRange().length > 0); }

    TextEditor m_editor;
    TextInputTraits m_traits;
    bool m_editing = false;
    TextUndoStack m_undo;

private:
    void moved();
    void undoOrRedo(bool redo);

    std::shared_ptr<Layer> m_caretLayer;
    bool m_selectionDrawn = false;
    TextUndoStack::Kind m_editKind = TextUndoStack::Kind::Typing;
    bool m_replaying = false; // an undo or redo under way records nothing
};

}
