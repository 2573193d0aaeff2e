/*
 * Provides RecordingController, which appends "name.event" entries for its load, appear and
 * disappear callbacks to a journal shared by all controllers in a test, so their order can be
 * compared. recording() builds one. settle runs the main run loop briefly so queued work, such as
 * transition endings and batch-update completions, runs before checks.
 */
#pragma once
// Controllers that write their life-cycle calls to a shared journal, and a headless window
// that shows a root controller.

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace uitest {

using Journal = std::vector<std::string>;

class RecordingController : public ui::ViewController {
public:
    RecordingController(std::string name, std::shared_ptr<Journal> journal)
        : m_name(std::move(name)), m_journal(std::move(journal))
    {
        // The title is set to the journal name.
        setTitle(m_name);
    }
    void viewDidLoad() override { note("load"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }

private:
    // Writes entries such as "A.willAppear".
    void note(const char* what) { m_journal->push_back(m_name + "." + what); }
    std::string m_name;
    std::shared_ptr<Journal> m_journal;
};

inline std::shared_ptr<RecordingController> recording(std::string name, const std::shared_ptr<Journal>& journal)
{
    return std::make_shared<RecordingController>(std::move(name), journal);
}

// Lets queued transition endings run.
inline void settle(double seconds = 0.05)
{
    // The predicate never returns true, so the loop runs for the whole given time.
    ns::RunLoop::main().runUntil([] { return false; }, seconds);
}

}
