/*
 * Keeps a journal of editor copy paths, one line each, in a file in the home folder, so that
 * copies left behind can be removed later. `record` and `forget` change the in-memory list and
 * rewrite the file atomically. `removeRecorded` first merges in what the file holds, then deletes
 * the listed regular files found directly in Documents and rewrites the journal. The single
 * instance is created once, never destroyed, and registers an atexit call that runs
 * `removeRecorded` with keepForNextStart.
 */
#include "article/edit/UIArticleEditCopyJournal.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Path.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

UIArticleEditCopyJournal& UIArticleEditCopyJournal::shared()
{
    static UIArticleEditCopyJournal* journal = [] {
        // Never deleted, so `shared` stays usable from the atexit handler and from late teardown.
        auto* made = new UIArticleEditCopyJournal;
        // At the program's end an editor still open can save nothing more.
        std::atexit([] { shared().removeRecorded(MissingCopies::keepForNextStart); });
        return made;
    }();
    return *journal;
}

std::string UIArticleEditCopyJournal::journalPath() { return ns::homeDirectory() + "/EditorCopies.txt"; }

UIArticleEditCopyJournal::UIArticleEditCopyJournal()
    : m_journal(journalPath())
    , m_documents(ns::documentsDirectory())
{
    load();
}

void UIArticleEditCopyJournal::load()
{
    std::istringstream lines(ns::FileManager::stringWithContentsOfFile(m_journal).value_or(""));
    // Merges the file into the list: empty lines and paths already listed are skipped, so loading
    // again never duplicates a path.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && std::find(m_paths.begin(), m_paths.end(), line) == m_paths.end())
            m_paths.push_back(line);
}

void UIArticleEditCopyJournal::save() const
{
    std::string text;
    for (const auto& path : m_paths)
        text += path + "\n";
    // Written atomically with mode 0600, so a reader never sees half a journal.
    ns::FileManager::writeAtomically(m_journal, text.data(), text.size(), 0600);
}

void UIArticleEditCopyJournal::record(const std::string& path)
{
    if (std::find(m_paths.begin(), m_paths.end(), path) != m_paths.end())
        return;
    m_paths.push_back(path);
    save();
}

void UIArticleEditCopyJournal::forget(const std::string& path)
{
    auto end = std::remove(m_paths.begin(), m_paths.end(), path);
    // The file is rewritten only when the path was actually listed.
    if (end == m_paths.end())
        return;
    m_paths.erase(end, m_paths.end());
    save();
}

int UIArticleEditCopyJournal::removeRecorded(MissingCopies missing)
{
    // What the file holds too: lines of a run that ended after this one read it.
    load();
    // With nothing listed the file is left unwritten.
    if (m_paths.empty())
        return 0;
    int removed = 0;
    std::vector<std::string> kept;
    // E.g. three lines, one outside Documents, one missing and one regular file: returns 1; only
    // keepForNextStart keeps the missing line.
    for (const auto& path : m_paths) {
        // A line that names anything but a file directly in Documents is not a copy of ours.
        if (ns::deletingLastPathComponent(path) != m_documents)
            continue;
        auto attributes = ns::FileManager::attributesOfItem(path);
        if (!attributes) {
            if (missing == MissingCopies::keepForNextStart)
                kept.push_back(path);
            continue;
        }
        // An entry whose file is not regular, or whose removal fails, still leaves the journal.
        if (attributes->type == ns::FileManager::FileType::Regular && ns::FileManager::removeItem(path))
            ++removed;
    }
    m_paths = std::move(kept);
    save();
    return removed;
}
