/*
 * Edits a UTF-8 string while callers work in UTF-16 indices. byteOf maps an index to a byte offset
 * through a cached mark, which it walks forward or back from where the previous call left it. snap
 * reads that mark to move an index to the start of its character. Word and paragraph queries build
 * a Paragraph with Pango's word boundaries around the position. commandForKey maps key events to
 * editing actions without reading or changing the editor's state.
 */
#include "platform/ui/TextEditor.h"

#include "platform/foundation/Text.h"

#include <pango/pango.h>

#include <algorithm>
#include <vector>

namespace ui {

TextEditor::KeyCommand TextEditor::commandForKey(const Key& key)
{
    bool shift = hasFlag(key.modifierFlags, KeyModifierFlags::Shift);
    bool control = hasFlag(key.modifierFlags, KeyModifierFlags::Control);
    // Control counts as Command, so Ctrl+C copies like Cmd+C. Control also turns the arrows into
    // word moves.
    bool command = hasFlag(key.modifierFlags, KeyModifierFlags::Command) || control;
    // The desktop's Control and the Mac's Option move by word.
    bool word = control || hasFlag(key.modifierFlags, KeyModifierFlags::Alternate);
    switch (key.keyCode) {
    case KeyCode::ReturnOrEnter: return {KeyAction::Return, false};
    case KeyCode::DeleteOrBackspace: return {KeyAction::DeleteBackward, false};
    case KeyCode::DeleteForward: return {KeyAction::DeleteForward, false};
    case KeyCode::LeftArrow: return {word ? KeyAction::WordLeft : KeyAction::Left, shift};
    case KeyCode::RightArrow: return {word ? KeyAction::WordRight : KeyAction::Right, shift};
    case KeyCode::UpArrow: return {KeyAction::Up, shift};
    case KeyCode::DownArrow: return {KeyAction::Down, shift};
    case KeyCode::Home: return {command ? KeyAction::TextStart : KeyAction::LineStart, shift};
    case KeyCode::End: return {command ? KeyAction::TextEnd : KeyAction::LineEnd, shift};
    case KeyCode::Tab: return {shift ? KeyAction::PreviousField : KeyAction::NextField, false};
    default: break;
    }
    // Falls back to the typed characters when no modifier-free characters are given.
    const std::string& plain = key.charactersIgnoringModifiers.empty() ? key.characters : key.charactersIgnoringModifiers;
    if (command && plain.size() == 1) {
        switch (plain[0] | 0x20) { // upper or lower case alike
        case 'a': return {KeyAction::SelectAll, false};
        case 'x': return {KeyAction::Cut, false};
        case 'c': return {KeyAction::Copy, false};
        case 'v': return {KeyAction::Paste, false};
        case 'z': return {shift ? KeyAction::Redo : KeyAction::Undo, false};
        default: break;
        }
    }
    // A printable first byte (0x20 or above) without Command yields Ignore. Control characters and
    // unmatched shortcuts yield PassOn.
    if (!command && !key.characters.empty() && static_cast<unsigned char>(key.characters[0]) >= 0x20)
        return {KeyAction::Ignore, false};
    return {KeyAction::PassOn, false};
}

void TextEditor::setText(std::string text)
{
    m_text = std::move(text);
    m_length = ns::utf16Length(m_text);
    m_validUTF8 = ns::isValidUTF8(m_text);
    // The old mark's byte offsets do not fit the new text, so the mark restarts at the beginning.
    m_anchor = m_caret = m_length;
    m_markIndex = m_markByte = 0;
}

std::pair<size_t, size_t> TextEditor::locate(size_t index) const
{
    // byteOf runs first in this braced list, so the pair is the byte and the UTF-16 index where
    // the same character begins.
    size_t byte = byteOf(std::min(index, m_length));
    return {byte, m_markIndex};
}

size_t TextEditor::byteOf(size_t index) const
{
    auto lead = [this](size_t byte) { return static_cast<unsigned char>(m_text[byte]); };
    // Back one character at a time, which only a valid text allows; else from the start.
    if (index < m_markIndex && !m_validUTF8)
        m_markIndex = m_markByte = 0;
    // Each step back lands on a lead byte. A 4-byte sequence takes two UTF-16 units, so it
    // subtracts 2.
    while (m_markIndex > index) {
        size_t start = m_markByte;
        do
            --start;
        while (start > 0 && (lead(start) & 0xC0) == 0x80);
        m_markIndex -= ns::sequenceLength(lead(start)) == 4 ? 2 : 1;
        m_markByte = start;
    }
    // Stops before a character that would pass the index. For index 1 in a text that starts with a
    // 4-byte character, the mark stays at index 0, byte 0.
    while (m_markByte < m_text.size()) {
        size_t n = ns::sequenceLength(lead(m_markByte));
        size_t width = n == 4 ? 2 : 1;
        if (m_markIndex + width > index)
            break;
        m_markIndex += width;
        m_markByte += n;
    }
    return std::min(m_markByte, m_text.size());
}

cg::TextRange TextEditor::selectedRange() const
{
    size_t start = std::min(m_anchor, m_caret);
    return {start, std::max(m_anchor, m_caret) - start};
}

size_t TextEditor::snap(size_t index) const
{
    // The character that holds the index begins at the mark: inside a surrogate pair, its start.
    byteOf(std::min(index, m_length));
    return m_markIndex;
}

void TextEditor::setSelectedRange(cg::TextRange range)
{
    m_anchor = snap(range.location);
    // The anchor takes the start and the caret the end, so the caret sits at the range's right
    // edge.
    m_caret = snap(range.location + range.length);
}

size_t TextEditor::previousIndex(size_t index) const
{
    if (index == 0)
        return 0;
    size_t byte = byteOf(index);
    size_t start = byte;
    do
        --start;
    while (start > 0 && (static_cast<unsigned char>(m_text[start]) & 0xC0) == 0x80);
    // Subtracts the UTF-16 width of the character before. Just after a 4-byte character at index
    // 2, this goes back 4 bytes and returns 0.
    return index - ns::utf16Length(std::string_view(m_text).substr(start, byte - start));
}

size_t TextEditor::nextIndex(size_t index) const
{
    if (index >= m_length)
        return m_length;
    size_t byte = byteOf(index);
    size_t end = byte + 1;
    while (end < m_text.size() && (static_cast<unsigned char>(m_text[end]) & 0xC0) == 0x80)
        ++end;
    return index + ns::utf16Length(std::string_view(m_text).substr(byte, end - byte));
}

std::optional<cg::TextRange> TextEditor::rangeForDeleteBackward() const
{
    auto selection = selectedRange();
    // A selection is deleted whole. Otherwise the one character before the caret is deleted, and
    // nothing at index 0.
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

cg::TextRange TextEditor::clampedRange(cg::TextRange range) const
{
    size_t start = snap(range.location);
    return {start, std::max(start, snap(range.location + range.length)) - start};
}

void TextEditor::replace(cg::TextRange range, std::string_view replacement)
{
    auto clamped = clampedRange(range);
    size_t start = clamped.location;
    size_t end = clamped.end();
    // The end is located before the start, so the mark finishes at the start, before the edited
    // bytes, where it stays valid.
    size_t byteEnd = byteOf(end);
    size_t byteStart = byteOf(start);
    m_text.replace(byteStart, byteEnd - byteStart, replacement);
    // The text before the change keeps the mark; a valid text stays valid with a valid replacement.
    m_validUTF8 = m_validUTF8 && ns::isValidUTF8(replacement);
    // A valid text updates its length arithmetically. For example, replacing 3 units with one
    // 2-byte character turns 10 into 8.
    m_length = m_validUTF8 ? m_length - (end - start) + ns::utf16Length(replacement) : ns::utf16Length(m_text);
    // The caret lands just after the inserted text, with an empty selection.
    m_anchor = m_caret = std::min(m_length, start + ns::utf16Length(replacement));
}

std::string TextEditor::substring(cg::TextRange range) const
{
    size_t from = byteOf(range.location);
    size_t to = byteOf(range.location + range.length);
    return m_text.substr(from, to - from);
}

void TextEditor::moveLeft(bool extend)
{
    auto selection = selectedRange();
    // Without extend, a selection collapses to its left edge instead of moving further. With
    // extend, only the caret moves.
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

void TextEditor::moveWordLeft(bool extend)
{
    m_caret = previousWordStart(m_caret);
    if (!extend)
        m_anchor = m_caret;
}

void TextEditor::moveWordRight(bool extend)
{
    m_caret = nextWordEnd(m_caret);
    if (!extend)
        m_anchor = m_caret;
}

namespace {

// One paragraph's characters with Unicode's word boundaries (UAX #29, from Pango): `at[k]` is
// the UTF-16 index before character k (k = 0 .. count, the last one the paragraph's end, before
// its line break). The pieces between boundaries that hold letters or digits are words.
struct Paragraph {
    std::vector<size_t> at;
    std::vector<gunichar> characters;
    std::vector<PangoLogAttr> attrs;
    bool lineBreak = false; // a line break follows it
    size_t count() const { return characters.size(); }
    // Character position of a UTF-16 index inside the paragraph.
    size_t position(size_t index) const
    {
        return size_t(std::lower_bound(at.begin(), at.end(), index) - at.begin());
    }
    bool boundary(size_t k) const { return attrs[k].is_word_boundary; }
    // Letters, digits and the underscore count as word characters.
    bool inWord(size_t c) const { return g_unichar_isalnum(characters[c]) || characters[c] == '_'; }
    bool white(size_t c) const { return attrs[c].is_white; }
    size_t pieceStart(size_t c) const
    {
        while (c > 0 && !boundary(c))
            --c;
        return c;
    }
    size_t pieceEnd(size_t c) const
    {
        size_t e = c + 1;
        while (e < count() && !boundary(e))
            ++e;
        return e;
    }
    // A word of several pieces' characters (a letter after a joining mark) is still one word.
    bool pieceIsWord(size_t c) const
    {
        for (size_t k = pieceStart(c), end = pieceEnd(c); k < end; ++k)
            if (inWord(k))
                return true;
        return false;
    }
};

// `at`: a character's first byte and its UTF-16 index.
Paragraph paragraphAround(const std::string& text, std::pair<size_t, size_t> at)
{
    auto [byte, index] = at;
    size_t start = byte == 0 ? 0 : text.rfind('\n', byte - 1) + 1; // npos + 1 is 0
    // The paragraph excludes its closing line break.
    size_t end = std::min(text.find('\n', byte), text.size());
    Paragraph p;
    p.lineBreak = end < text.size();
    // The paragraph's first UTF-16 index: the given index minus the UTF-16 width of the bytes from
    // the paragraph's start.
    size_t u16 = index - ns::utf16Length(std::string_view(text).substr(start, byte - start));
    for (const char* at = text.data() + start; at < text.data() + end; at = g_utf8_next_char(at)) {
        p.at.push_back(u16);
        gunichar c = g_utf8_get_char(at);
        p.characters.push_back(c);
        // Code points above 0xFFFF take two UTF-16 units.
        u16 += c > 0xFFFF ? 2 : 1;
    }
    p.at.push_back(u16);
    // Pango fills one attribute per character plus one for the end, which matches the count + 1
    // entries of at.
    p.attrs.resize(p.at.size());
    pango_get_log_attrs(text.data() + start, int(end - start), -1, pango_language_from_string("en"), p.attrs.data(), int(p.attrs.size()));
    return p;
}

}

cg::TextRange TextEditor::wordRangeAt(size_t index) const
{
    index = snap(index);
    Paragraph p = paragraphAround(m_text, locate(index));
    size_t n = p.count();
    if (n == 0)
        return {index, 0};
    size_t k = p.position(index);
    size_t c = std::min(k, n - 1);
    // Just past a word (its last letter's right half), where a space or the end follows: that word.
    if (!p.pieceIsWord(c) && c > 0 && p.pieceIsWord(c - 1) && (k >= n || p.white(c)))
        --c;
    size_t from = c, to = c + 1;
    // A word piece gives the whole word, and whitespace gives the whole run of it; anything else
    // gives the one character. In "ab  cd", index 3 gives the range 2 to 4.
    if (p.pieceIsWord(c)) {
        from = p.pieceStart(c);
        to = p.pieceEnd(c);
    } else if (p.white(c)) {
        while (from > 0 && p.white(from - 1))
            --from;
        while (to < n && p.white(to))
            ++to;
    }
    return {p.at[from], p.at[to] - p.at[from]};
}

cg::TextRange TextEditor::paragraphRangeAt(size_t index) const
{
    Paragraph p = paragraphAround(m_text, locate(index));
    // The range includes the closing line break when there is one.
    return {p.at.front(), p.at.back() - p.at.front() + (p.lineBreak ? 1 : 0)};
}

size_t TextEditor::nextWordEnd(size_t index) const
{
    index = snap(index);
    while (true) {
        Paragraph p = paragraphAround(m_text, locate(index));
        size_t k = p.position(index);
        // Returns the first boundary after the index that closes a word. Failing that, it returns
        // the paragraph's end, unless the index is already there.
        for (size_t e = k + 1; e <= p.count(); ++e)
            if (p.boundary(e) && p.pieceIsWord(e - 1))
                return p.at[e];
        if (k < p.count())
            return p.at.back();
        if (!p.lineBreak)
            return m_length;
        // Adding 1 steps over the line break; the last paragraph ends at m_length.
        index = p.at.back() + 1; // into the next paragraph
    }
}

size_t TextEditor::previousWordStart(size_t index) const
{
    index = snap(index);
    while (true) {
        Paragraph p = paragraphAround(m_text, locate(index));
        size_t k = p.position(index);
        // Returns the nearest boundary before the index that opens a word.
        for (size_t s = k; s-- > 0;)
            if (p.boundary(s) && p.pieceIsWord(s))
                return p.at[s];
        if (k > 0)
            return p.at.front();
        if (p.at.front() == 0)
            return 0;
        // Subtracting 1 lands on the previous paragraph's end, where its search continues.
        index = p.at.front() - 1; // into the previous paragraph
    }
}

}
