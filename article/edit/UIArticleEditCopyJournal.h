#pragma once
// The movie copies the editor makes in the Documents folder (conversions and copied files),
// written down in the home folder ("EditorCopies.txt", one path a line, rewritten atomically)
// before each copy is made. What outlives its editor goes: the editor removes its own copies
// when it ends, the program's end removes those of an editor still open, and after a killed run
// the next start removes what the journal still names. Only a regular file directly in
// Documents that the journal names is removed, so a user's own file is never touched.
// Main thread.

#include <string>
#include <vector>

class UIArticleEditCopyJournal {
public:
    // Never destroyed, so a strip that goes late in the program's end can still forget its
    // copies; the program's end (atexit) removes what is still written down.
    static UIArticleEditCopyJournal& shared();

    // Before the copy at `path` is made.
    void record(const std::string& path);
    // The copy went (uploaded and removed, removed, or never made).
    void forget(const std::string& path);
    // What becomes of a line whose copy is not there.
    enum class MissingCopies {
        forget,
        // A conversion may still be writing it (the program's end): the next start looks again.
        keepForNextStart,
    };
    // Removes every copy written down, by this run or a killed one, and empties the journal
    // but for the missing copies `missing` keeps; the number of files removed.
    int removeRecorded(MissingCopies missing = MissingCopies::forget);

    const std::vector<std::string>& recorded() const { return m_paths; }
    static std::string journalPath();

private:
    UIArticleEditCopyJournal();
    void load();
    void save() const;

    std::string m_journal;
    std::string m_documents;
    std::vector<std::string> m_paths;
};
