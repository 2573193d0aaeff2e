/*
 * Records the user's edits as undo steps, merging each new edit into the last step while the group
 * is open and `continues` accepts it. A new edit clears the redo list, and the oldest step is
 * dropped past `maximumSteps`. `didUndo` and `didRedo` move the top step between the lists, and
 * every move closes the group.
 */
#include "platform/ui/TextUndoStack.h"

#include "platform/foundation/Text.h"

namespace ui {

namespace {

// Whether `next` continues the run of `last`: the same kind, made where `last` left the caret.
bool continues(const TextUndoStack::Step& last, const TextUndoStack::Step& next)
{
    using Kind = TextUndoStack::Kind;
    // A step of kind Other never joins another step.
    if (last.kind != next.kind || next.kind == Kind::Other || last.selectionAfter != next.selectionBefore)
        return false;
    switch (next.kind) {
    case Kind::Typing:
        // For example, if the last step typed "ab" at 3, the next keystroke must begin at 5.
        return next.removed.empty() && next.location == last.location + ns::utf16Length(last.inserted);
    case Kind::DeleteBackward:
        // For example, if the last Backspace removed text at 5, the next one must remove text
        // ending at 5, such as one unit at 4.
        return next.inserted.empty() && last.inserted.empty() && next.location + ns::utf16Length(next.removed) == last.location;
    case Kind::DeleteForward:
        return next.inserted.empty() && last.inserted.empty() && next.location == last.location;
    case Kind::Other:
        break;
    }
    return false;
}

}

void TextUndoStack::record(Step step)
{
    // Any new edit, merged or not, forgets what was undone.
    m_redo.clear();
    if (m_open && !m_undo.empty() && continues(m_undo.back(), step)) {
        Step& last = m_undo.back();
        switch (step.kind) {
        case Kind::Typing:
            last.inserted += step.inserted;
            break;
        case Kind::DeleteBackward:
            last.location = step.location;
            // Backspace removes earlier text, so it goes in front and the location moves back.
            last.removed = step.removed + last.removed;
            break;
        case Kind::DeleteForward:
            last.removed += step.removed;
            break;
        case Kind::Other:
            break;
        }
        last.selectionAfter = step.selectionAfter;
        return;
    }
    // A step of kind Other closes the group, so the next edit starts its own step.
    m_open = step.kind != Kind::Other;
    m_undo.push_back(std::move(step));
    if (m_undo.size() > maximumSteps)
        m_undo.pop_front();
}

void TextUndoStack::clear()
{
    m_undo.clear();
    m_redo.clear();
    m_open = false;
}

void TextUndoStack::didUndo()
{
    if (m_undo.empty())
        return;
    m_redo.push_back(std::move(m_undo.back()));
    m_undo.pop_back();
    // Once an undo has run, the next edit starts a fresh step.
    m_open = false;
}

void TextUndoStack::didRedo()
{
    if (m_redo.empty())
        return;
    m_undo.push_back(std::move(m_redo.back()));
    m_redo.pop_back();
    m_open = false;
}

}
