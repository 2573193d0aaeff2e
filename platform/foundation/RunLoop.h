#pragma once
// The run loop of a thread, on GLib's GMainContext. The main run loop is GLib's default
// context and is owned by the process's first thread; every other loop belongs to the thread
// that created it. `post` may be called from any thread and never runs the work on the
// caller's stack: work runs at the loop's next turn, in the order it was posted.

#include <chrono>
#include <functional>
#include <memory>

typedef struct _GMainContext GMainContext;

namespace ns {

using Task = std::function<void()>;

class RunLoop {
public:
    // The loop of the main thread (GLib's default context).
    static RunLoop& main();
    // The loop of the calling thread: its thread-default context, else the main loop.
    static RunLoop& current();

    // Queues `task` for the loop's next turn; safe from any thread.
    void post(Task task);
    // Queues `task` to run once after `seconds` on this loop; safe from any thread.
    void postAfter(double seconds, Task task);

    // Runs the loop until `stop` is called. Must be called on the loop's own thread.
    void run();
    void stop();
    // Runs the loop until `condition` holds or `timeoutSeconds` pass; true when it held.
    // A watchdog for tests, so a broken loop fails instead of hanging. The condition is looked
    // at after each event and at least every 10 ms.
    bool runUntil(const std::function<bool()>& condition, double timeoutSeconds);
    // Runs the loop for `seconds`, then returns.
    void runFor(double seconds);

    GMainContext* context() const { return m_context; }

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;
    ~RunLoop();

    // A loop of its own for a worker thread; it becomes the thread's default while it lives.
    static std::unique_ptr<RunLoop> makeForCurrentThread();

private:
    explicit RunLoop(GMainContext* context, bool ownsThreadDefault);
public:
    struct Queue; // the posted-work source; internal
private:
    GMainContext* m_context;
    Queue* m_queue;
    bool m_ownsThreadDefault;
    int m_runDepth = 0;
    bool m_stopRequested = false;
};

// True on the process's main thread.
bool isMainThread();

// The main queue: `dispatchMain` is `RunLoop::main().post`.
void dispatchMain(Task task);
void dispatchMainAfter(double seconds, Task task);

} // namespace ns
