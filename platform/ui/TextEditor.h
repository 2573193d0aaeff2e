#pragma once
// The editable text of a text field or text view: the text, and the selection as a UTF-16
// range (a caret when empty) with the end the keyboard moves. The views decide what a key
// means; this keeps the text and the indexes valid (never inside a character). Plain value.

#include "platform/graphics/TextAttributes.h"
#include "platform/ui/Press.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ui {

class TextEditor {
public:
    // What an editing key asks for; typed characters arrive as text, not as keys.
    enum class KeyAction {
        PassOn, Ignore, Return, DeleteBackward, DeleteForward, Left, Right, Up, Down, LineStart, LineEnd,
        WordLeft, WordRight, TextStart, TextEnd, SelectAll, Cut, Copy, Paste, Undo, Redo, NextField, PreviousField,
    };
    struct KeyCommand {
        KeyAction action = KeyAction::PassOn;
        bool extend = false; // Shift held: the selection grows
    };
    // Command or Control with A, X, C or V: select all, cut, copy, paste; with Z undo, and with
    // Shift too redo. Control or Option with the side arrows moves by word, Control with Home
    // and End to the text's ends. Keys with Command or Control that edit nothing, and keys
    // without a character that mean nothing here (Escape, the page keys), go on up the
    // responder chain.
    static KeyCommand commandForKey(const Key& key);

    const std::string& text() const { return m_text; }
    // Replaces the text; the caret goes to the end.
    void setText(std::string text);
    size_t length() const { return m_length; }

    cg::TextRange selectedRange() const;
    // Clamped to the text and moved off the middle of a character.
    void setSelectedRange(cg::TextRange range);
    size_t caret() const { return m_caret; }

    // What Backspace or Delete would remove: the selection, else the character before or after
    // the caret; none at the start or end.
    std::optional<cg::TextRange> rangeForDeleteBackward() const;
    std::optional<cg::TextRange> rangeForDeleteForward() const;
    // Replaces `range` (clamped) and puts the caret after the new text.
    void replace(cg::TextRange range, std::string_view replacement);
    std::string substring(cg::TextRange range) const;
    // `range` clamped to the text and moved off the middle of characters, as `replace` takes it.
    cg::TextRange clampedRange(cg::TextRange range) const;

    // `extend` keeps the selection's other end where it is.
    void moveLeft(bool extend);
    void moveRight(bool extend);
    void moveTo(size_t index, bool extend);
    void selectAll();
    void moveWordLeft(bool extend);
    void moveWordRight(bool extend);

    // Words as Unicode's word boundaries find them, within a paragraph (the text between line
    // breaks). The word around the character at `index` (or the one just before it), else the
    // run of spaces or the one other character there: what a double-click selects.
    cg::TextRange wordRangeAt(size_t index) const;
    // The paragraph around `index` with its line break: what a triple-click selects.
    cg::TextRange paragraphRangeAt(size_t index) const;
    // Where a word move goes: the end of the word at or after `index`, the start of the word
    // before it; at a paragraph's end, on into the next (or previous) one.
    size_t nextWordEnd(size_t index) const;
    size_t previousWordStart(size_t index) const;

    // The indexes one character before and after `index`.
    size_t previousIndex(size_t index) const;
    size_t nextIndex(size_t index) const;

private:
    size_t snap(size_t index) const;
    // The first byte of the character that holds the UTF-16 index (the size past the end),
    // walked from the one found last: edits and caret moves stay near it, so a key does not walk
    // the whole text.
    size_t byteOf(size_t index) const;
    // The character that holds the index: its first byte and its own index.
    std::pair<size_t, size_t> locate(size_t index) const;

    std::string m_text;
    size_t m_length = 0;
    size_t m_anchor = 0;
    size_t m_caret = 0;
    bool m_validUTF8 = true;
    mutable size_t m_markIndex = 0, m_markByte = 0;  // a character's first byte and its UTF-16 index
};

}
