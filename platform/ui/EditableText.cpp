/*
 * Shared editing behavior for the text field and text view, built around a TextEditor, the input
 * traits, an editing flag and an undo stack. Every user edit goes through the view's
 * `userReplace`, which calls back into `applyEdit` to make the change and record it. `replaceAs`
 * tags the recorded step with a kind for that one call. Undo and redo replay a step through the
 * same `userReplace` with `m_replaying` set, so the replay records nothing new. Moves of the caret
 * close the current undo group before the view hears of the new selection.
 */
#include "platform/ui/EditableText.h"

#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

#include "platform/foundation/Text.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Window.h"

namespace ui {

using Kind = TextUndoStack::Kind;

void EditableText::setSelectedRange(cg::TextRange range)
{
    // Unlike a caret move, this leaves the open undo group as it is.
    m_editor.setSelectedRange(range);
    selectionChanged();
}

void EditableText::setEditorText(std::string text)
{
    m_editor.setText(std::move(text));
    // The recorded steps locate their text in the old string, so they are dropped with it.
    m_undo.clear();
}

void EditableText::applyEdit(cg::TextRange range, const std::string& replacement)
{
    TextUndoStack::Step step;
    // Taken before the replacement, so that an undo can put the selection back where it was.
    step.selectionBefore = m_editor.selectedRange();
    // Clamped first, so that the location and the removed text record what is actually replaced.
    range = m_editor.clampedRange(range);
    step.location = range.location;
    step.removed = m_editor.substring(range);
    step.inserted = replacement;
    step.kind = m_editKind;
    m_editor.replace(range, replacement);
    step.selectionAfter = m_editor.selectedRange();
    // One secure edit drops the whole history, earlier steps included.
    if (m_traits.secureTextEntry)
        m_undo.clear();
    else if (!m_replaying)
        m_undo.record(std::move(step));
}

bool EditableText::replaceAs(Kind kind, cg::TextRange range, const std::string& replacement)
{
    // `applyEdit` reads the kind when `userReplace` reaches it; the kind goes back to typing
    // whatever the delegate decides.
    m_editKind = kind;
    bool done = userReplace(range, replacement);
    m_editKind = Kind::Typing;
    return done;
}

void EditableText::deleteBackwardWhileEditing()
{
    if (!m_editing)
        return;
    // When the editor gives no range there is nothing to delete and the key does nothing.
    if (auto range = m_editor.rangeForDeleteBackward())
        replaceAs(Kind::DeleteBackward, *range, "");
}

void EditableText::moved()
{
    // The next edit then starts a new undo group instead of joining the typing before the move.
    m_undo.closeGroup();
    selectionChanged();
}

bool EditableText::answerEditingKey(const TextEditor::KeyCommand& command, View& view)
{
    using A = TextEditor::KeyAction;
    // True means the key is used up, even when it changed nothing, as Delete Forward at the end of
    // the text.
    switch (command.action) {
    case A::DeleteBackward:
        deleteBackwardWhileEditing();
        return true;
    case A::DeleteForward:
        if (auto range = m_editor.rangeForDeleteForward())
            replaceAs(Kind::DeleteForward, *range, "");
        return true;
    case A::Left:
        m_editor.moveLeft(command.extend);
        moved();
        return true;
    case A::Right:
        m_editor.moveRight(command.extend);
        moved();
        return true;
    case A::WordLeft:
        m_editor.moveWordLeft(command.extend);
        moved();
        return true;
    case A::WordRight:
        m_editor.moveWordRight(command.extend);
        moved();
        return true;
    // Line and text both start at 0: the line here is the field's one line.
    case A::LineStart:
    case A::TextStart:
        m_editor.moveTo(0, command.extend);
        moved();
        return true;
    case A::LineEnd:
    case A::TextEnd:
        m_editor.moveTo(m_editor.length(), command.extend);
        moved();
        return true;
    case A::SelectAll:
    case A::Cut:
    case A::Copy:
    case A::Paste:
    case A::Undo:
    case A::Redo:
        // Goes through `performEdit`, so a key passes the same checks as the Edit menu's entry.
        performEdit(command.action == A::SelectAll ? EditAction::SelectAll
                : command.action == A::Cut         ? EditAction::Cut
                : command.action == A::Copy        ? EditAction::Copy
                : command.action == A::Paste       ? EditAction::Paste
                : command.action == A::Undo        ? EditAction::Undo
                                                   : EditAction::Redo,
            view);
        return true;
    case A::NextField:
    case A::PreviousField:
        // Without a window the key is still used up.
        if (auto w = view.window())
            w->selectNextKeyView(&view, command.action == A::PreviousField);
        return true;
    case A::Ignore:
        return true;
    case A::Return:
    case A::Up:
    case A::Down:
    // These fall out of the switch to return false, leaving them to the view.
    case A::PassOn:
        break;
    }
    return false;
}

void EditableText::selectForClick(size_t index, int tapCount)
{
    // One click places the caret, two select the word, three or more the paragraph; a double-click
    // in a secure text takes the paragraph as well.
    if (tapCount >= 3 || (tapCount == 2 && m_traits.secureTextEntry))
        m_editor.setSelectedRange(m_editor.paragraphRangeAt(index));
    else if (tapCount == 2)
        m_editor.setSelectedRange(m_editor.wordRangeAt(index));
    else
        m_editor.moveTo(index, false);
    moved();
}

bool EditableText::canPerformEdit(EditAction action) const
{
    if (!m_editing)
        return false;
    switch (action) {
    case EditAction::Cut:
    case EditAction::Copy:
        // A secure text never offers its text to the clipboard.
        return m_editor.selectedRange().length > 0 && !m_traits.secureTextEntry;
    case EditAction::Paste:
        return Pasteboard::generalPasteboard().hasStrings();
    case EditAction::SelectAll:
        return m_editor.length() > 0;
    case EditAction::Undo:
        return m_undo.nextUndo() != nullptr;
    case EditAction::Redo:
        return m_undo.nextRedo() != nullptr;
    }
    return false;
}

void EditableText::undoOrRedo(bool redo)
{
    // With no step to take back or make again, nothing happens.
    const TextUndoStack::Step* next = redo ? m_undo.nextRedo() : m_undo.nextUndo();
    if (!next)
        return;
    // Copied out of the stack before `userReplace` runs, so the step stays valid through the
    // replay.
    TextUndoStack::Step step = *next;
    // Undo replaces the inserted text, redo the removed text: "ab" typed at 3 over "x" undoes as
    // {3, 2} set to "x" and redoes as {3, 1} set to "ab", lengths counted in UTF-16 units.
    cg::TextRange range{step.location, ns::utf16Length(redo ? step.removed : step.inserted)};
    m_replaying = true;
    bool done = userReplace(range, redo ? step.inserted : step.removed);
    m_replaying = false;
    // A refused replay leaves the stack as it was, so the same step is offered again.
    if (!done)
        return;
    if (redo) {
        m_undo.didRedo();
        // The selection recorded with the step is restored rather than the one the replacement
        // left.
        m_editor.setSelectedRange(step.selectionAfter);
    } else {
        m_undo.didUndo();
        m_editor.setSelectedRange(step.selectionBefore);
    }
    selectionChanged();
}

void EditableText::performEdit(EditAction action, View& view)
{
    // A paste is tried whenever editing: the desktop's clipboard may know its text only once read.
    if (action == EditAction::Paste ? !m_editing : !canPerformEdit(action))
        return;
    switch (action) {
    case EditAction::Cut:
    case EditAction::Copy: {
        // A cut puts the selection on the pasteboard, then removes it as one edit of kind Other.
        auto selection = m_editor.selectedRange();
        Pasteboard::generalPasteboard().setString(m_editor.substring(selection));
        if (action == EditAction::Cut)
            replaceAs(Kind::Other, selection, "");
        return;
    }
    case EditAction::Paste: {
        // The pasteboard may answer later; by then the view may be gone or no longer editing, so
        // the callback checks both.
        std::weak_ptr<View> weak = std::static_pointer_cast<View>(view.shared_from_this());
        Pasteboard::generalPasteboard().readString([weak](std::optional<std::string> text) {
            auto strong = weak.lock();
            // The view is the same object as this EditableText, found again from the View side by
            // a cross-cast.
            auto* self = dynamic_cast<EditableText*>(strong.get());
            if (!self || !self->m_editing || !text || text->empty())
                return;
            // Going through `insertText` makes a paste follow the view's typing path, recorded as
            // one edit of kind Other.
            self->m_editKind = Kind::Other;
            strong->insertText(*text);
            self->m_editKind = Kind::Typing;
        });
        return;
    }
    case EditAction::SelectAll:
        m_editor.selectAll();
        moved();
        return;
    case EditAction::Undo:
    case EditAction::Redo:
        undoOrRedo(action == EditAction::Redo);
        return;
    }
}

void EditableText::placeCaret(View& host, const cg::Color& tint)
{
    // The caret shows only while editing with an empty selection.
    bool shows = m_editing && m_editor.selectedRange().length == 0;
    // No layer is made until the caret first has to show.
    if (!m_caretLayer) {
        if (!shows)
            return;
        m_caretLayer = Layer::make();
    }
    // Above the text and above any subview added since.
    const auto& siblings = host.layer()->sublayers();
    // `back()` is read only once the layer is known to be in `host`, so the sublayer list is not
    // empty at that point.
    if (m_caretLayer->superlayer() != host.layer() || siblings.back() != m_caretLayer)
        host.layer()->addSublayer(m_caretLayer);
    // Only what differs is set: every change asks for a frame.
    if (m_caretLayer->isHidden() == shows)
        m_caretLayer->setHidden(!shows);
    // A hidden caret keeps its last frame and color until it shows again.
    if (!shows)
        return;
    cg::Rect rect = caretRect();
    if (m_caretLayer->frame() != rect)
        m_caretLayer->setFrame(rect);
    if (m_caretLayer->backgroundColor() != tint)
        m_caretLayer->setBackgroundColor(tint);
}

}
