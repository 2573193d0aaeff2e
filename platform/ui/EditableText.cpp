#include "platform/ui/EditableText.h"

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
        m_editor.selectAll();
        selectionChanged();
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

void EditableText::drawCaret(cg::Context& context, const cg::Color& tint) const
{
    if (!m_editing || m_editor.selectedRange().length != 0)
        return;
    context.setFillColor(tint);
    context.fillRect(caretRect());
}

}
