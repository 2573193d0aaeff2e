#include "platform/ui/TextEditor.h"

#include "platform/foundation/Text.h"

#include <algorithm>

namespace ui {

TextEditor::KeyCommand TextEditor::commandForKey(const Key& key)
{
    bool shift = hasFlag(key.modifierFlags, KeyModifierFlags::Shift);
    bool command = hasFlag(key.modifierFlags, KeyModifierFlags::Command) || hasFlag(key.modifierFlags, KeyModifierFlags::Control);
    switch (key.keyCode) {
    case KeyCode::ReturnOrEnter: return {KeyAction::Return, false};
    case KeyCode::DeleteOrBackspace: return {KeyAction::DeleteBackward, false};
    case KeyCode::DeleteForward: return {KeyAction::DeleteForward, false};
    case KeyCode::LeftArrow: return {KeyAction::Left, shift};
    case KeyCode::RightArrow: return {KeyAction::Right, shift};
    case KeyCode::UpArrow: return {KeyAction::Up, shift};
    case KeyCode::DownArrow: return {KeyAction::Down, shift};
    case KeyCode::Home: return {KeyAction::LineStart, shift};
    case KeyCode::End: return {KeyAction::LineEnd, shift};
    case KeyCode::Tab: return {shift ? KeyAction::PreviousField : KeyAction::NextField, false};
    default: break;
    }
    const std::string& plain = key.charactersIgnoringModifiers.empty() ? key.characters : key.charactersIgnoringModifiers;
    if (command && plain.size() == 1) {
        switch (plain[0] | 0x20) { // upper or lower case alike
        case 'a': return {KeyAction::SelectAll, false};
        case 'x': return {KeyAction::Cut, false};
        case 'c': return {KeyAction::Copy, false};
        case 'v': return {KeyAction::Paste, false};
        default: break;
        }
    }
    if (!command && !key.characters.empty() && static_cast<unsigned char>(key.characters[0]) >= 0x20)
        return {KeyAction::Ignore, false};
    return {KeyAction::PassOn, false};
}

void TextEditor::setText(std::string text)
{
    m_text = std::move(text);
    m_length = ns::utf16Length(m_text);
    m_anchor = m_caret = m_length;
}

cg::TextRange TextEditor::selectedRange() const
{
    size_t start = std::min(m_anchor, m_caret);
    return {start, std::max(m_anchor, m_caret) - start};
}

size_t TextEditor::snap(size_t index) const
{
    index = std::min(index, m_length);
    // Going through the byte offset moves an index inside a surrogate pair to its start.
    return ns::utf16Length(std::string_view(m_text).substr(0, ns::byteOffsetOfUTF16Index(m_text, index)));
}

void TextEditor::setSelectedRange(cg::TextRange range)
{
    m_anchor = snap(range.location);
    m_caret = snap(range.location + range.length);
}

size_t TextEditor::previousIndex(size_t index) const
{
    if (index == 0)
        return 0;
    size_t byte = ns::byteOffsetOfUTF16Index(m_text, index);
    size_t start = byte;
    do
        --start;
    while (start > 0 && (static_cast<unsigned char>(m_text[start]) & 0xC0) == 0x80);
    return index - ns::utf16Length(std::string_view(m_text).substr(start, byte - start));
}

size_t TextEditor::nextIndex(size_t index) const
{
    if (index >= m_length)
        return m_length;
    size_t byte = ns::byteOffsetOfUTF16Index(m_text, index);
    size_t end = byte + 1;
    while (end < m_text.size() && (static_cast<unsigned char>(m_text[end]) & 0xC0) == 0x80)
        ++end;
    return index + ns::utf16Length(std::string_view(m_text).substr(byte, end - byte));
}

std::optional<cg::TextRange> TextEditor::rangeForDeleteBackward() const
{
    auto selection = selectedRange();
    if (selection.length > 0)
        return selection;
    if (m_caret == 0)
        return std::nullopt;
    size_t start = previousIndex(m_caret);
    return cg::TextRange{start, m_caret - start};
}

std::optional<cg::TextRange> TextEditor::rangeForDeleteForward() const
{
    auto selection = selectedRange();
    if (selection.length > 0)
        return selection;
    if (m_caret >= m_length)
        return std::nullopt;
    return cg::TextRange{m_caret, nextIndex(m_caret) - m_caret};
}

void TextEditor::replace(cg::TextRange range, std::string_view replacement)
{
    size_t start = snap(range.location);
    size_t end = std::max(start, snap(range.location + range.length));
    size_t byteStart = ns::byteOffsetOfUTF16Index(m_text, start);
    size_t byteEnd = ns::byteOffsetOfUTF16Index(m_text, end);
    m_text.replace(byteStart, byteEnd - byteStart, replacement);
    m_length = ns::utf16Length(m_text);
    m_anchor = m_caret = std::min(m_length, start + ns::utf16Length(replacement));
}

std::string TextEditor::substring(cg::TextRange range) const
{
    return ns::substringWithRange(m_text, range.location, range.length);
}

void TextEditor::moveLeft(bool extend)
{
    auto selection = selectedRange();
    if (!extend && selection.length > 0)
        m_caret = selection.location;
    else
        m_caret = previousIndex(m_caret);
    if (!extend)
        m_anchor = m_caret;
}

void TextEditor::moveRight(bool extend)
{
    auto selection = selectedRange();
    if (!extend && selection.length > 0)
        m_caret = selection.end();
    else
        m_caret = nextIndex(m_caret);
    if (!extend)
        m_anchor = m_caret;
}

void TextEditor::moveTo(size_t index, bool extend)
{
    m_caret = snap(index);
    if (!extend)
        m_anchor = m_caret;
}

void TextEditor::selectAll()
{
    m_anchor = 0;
    m_caret = m_length;
}

}
