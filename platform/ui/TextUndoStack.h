#pragma once
// What a text field or text view can undo and redo: the user's edits as steps, each the text it
// took out and put in at one place, with the selection before it. A run of typing (or of
// Backspace, or of Delete) at one place is one step until the caret moves elsewhere, the focus
// changes or another kind of edit comes; a paste, a cut or a clear is a step of its own. A new
// edit forgets what was undone. Plain value, kept by the view.

#include "platform/graphics/TextAttributes.h"

#include <deque>
#include <string>
#include <vector>

namespace ui {

class TextUndoStack {
public:
    enum class Kind { Typing, DeleteBackward, DeleteForward, Other };
    struct Step {
        size_t location = 0;     // UTF-16 index where the edit begins
        std::string removed;     // the text it took out there
        std::string inserted;    // the text it put in
        cg::TextRange selectionBefore;
        cg::TextRange selectionAfter;
        Kind kind = Kind::Other;
    };

    // Steps kept; older ones are forgotten.
    static constexpr size_t maximumSteps = 100;

    // An edit the user made, joined to the step before when it continues that step's run.
    void record(Step step);
    // The next edit starts a step of its own.
    void closeGroup() { m_open = false; }
    void clear();

    const Step* nextUndo() const { return m_undo.empty() ? nullptr : &m_undo.back(); }
    const Step* nextRedo() const { return m_redo.empty() ? nullptr : &m_redo.back(); }
    // Once the view has undone (or redone) that step.
    void didUndo();
    void didRedo();

private:
    std::deque<Step> m_undo;
    std::vector<Step> m_redo;
    bool m_open = false;
};

}
