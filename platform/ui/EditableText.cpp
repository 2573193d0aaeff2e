#include "platform/ui/EditableText.h"

#include "platform/ui/Pasteboard.h"
#include "platform/ui/Window.h"

namespace ui {

void EditableText::setSelectedRange(cg::TextRange range)
{
    m_editor.setSelectedRange(range);
    selectionChanged();
}

void EditableText::deleteBackwardWhileEditing()
{
    if (!m_editing)
        return;
    if (auto range = m_editor.rangeForDeleteBackward())
        userReplace(*range, "");
}

bool EditableText::answerEditingKey(const TextEditor::KeyCommand& command, View& view)
{
    using A = TextEditor::KeyAction;
    switch (command.action) {
    case A::DeleteBackward:
        deleteBackwardWhileEditing();
        return true;
    case A::DeleteForward:
        if (auto range = m_editor.rangeForDeleteForward())
            userReplace(*range, "");
        return true;
    case A::Left:
        m_editor.moveLeft(command.extend);
        selectionChanged();
        return true;
    case A::Right:
        m_editor.moveRight(command.extend);
        selectionChanged();
        return true;
    case A::LineStart:
        m_editor.moveTo(0, command.extend);
        selectionChanged();
        return true;
    case A::LineEnd:
        m_editor.moveTo(m_editor.length(), command.extend);
        selectionChanged();
        return true;
    case A::SelectAll:
    case A::Cut:
    case A::Copy:
    case A::Paste:
        performEdit(command.action == A::SelectAll ? EditAction::SelectAll
                : command.action == A::Cut         ? EditAction::Cut
                : command.action == A::Copy        ? EditAction::Copy
                                                   : EditAction::Paste,
            view);
        return true;
    case A::NextField:
    case A::PreviousField:
        if (auto w = view.window())
            w->selectNextKeyView(&view, command.action == A::PreviousField);
        return true;
    case A::Ignore:
        return true;
    case A::Return:
    case A::Up:
    case A::Down:
    case A::PassOn:
        break;
    }
    return false;
}

bool EditableText::canPerformEdit(EditAction action) const
{
    if (!m_editing)
        return false;
    switch (action) {
    case EditAction::Cut:
    case EditAction::Copy:
        return m_editor.selectedRange().length > 0 && !m_traits.secureTextEntry;
    case EditAction::Paste:
        return Pasteboard::generalPasteboard().hasStrings();
    case EditAction::SelectAll:
        return m_editor.length() > 0;
    }
    return false;
}

void EditableText::performEdit(EditAction action, View& view)
{
    // A paste is tried whenever editing: the desktop's clipboard may know its text only once read.
    if (action == EditAction::Paste ? !m_editing : !canPerformEdit(action))
        return;
    switch (action) {
    case EditAction::Cut:
    case EditAction::Copy: {
        auto selection = m_editor.selectedRange();
        Pasteboard::generalPasteboard().setString(m_editor.substring(selection));
        if (action == EditAction::Cut)
            userReplace(selection, "");
        return;
    }
    case EditAction::Paste: {
        std::weak_ptr<View> weak = std::static_pointer_cast<View>(view.shared_from_this());
        Pasteboard::generalPasteboard().readString([weak](std::optional<std::string> text) {
            auto strong = weak.lock();
            auto* self = dynamic_cast<EditableText*>(strong.get());
            if (self && self->m_editing && text && !text->empty())
                strong->insertText(*text);
        });
        return;
    }
    case EditAction::SelectAll:
        m_editor.selectAll();
        selectionChanged();
        return;
    }
}

void EditableText::drawCaret(cg::Context& context, const cg::Color& tint) const
{
    if (!m_editing || m_editor.selectedRange().length != 0)
        return;
    context.setFillColor(tint);
    context.fillRect(caretRect());
}

}
