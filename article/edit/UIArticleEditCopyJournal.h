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
    // Removes every copy written down, by this run or a killed one, and empties the journal;
    // the number of files removed. With `keepMissing`, the lines of copies not there (yet: a
    // conversion still writing at the program's end) stay for the next start.
    int removeRecorded(bool keepMissing = false);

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
