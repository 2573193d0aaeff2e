/*
 * Runs posted work on a GMainContext. Each RunLoop holds a reference to its context and attaches
 * one custom GSource, the Queue: its prepare and check report pending tasks, and its dispatch runs
 * them. post appends under the queue's mutex and wakes the context, while postAfter adds a
 * one-shot timeout source per task. run, runUntil and runFor turn the context with
 * g_main_context_iteration on the calling thread, and stop ends run through m_stopRequested.
 */
#include "platform/foundation/RunLoop.h"

#include <glib.h>

#include <cassert>
#include <deque>
#include <mutex>
#include <thread>

namespace ns {

namespace {
// Static initialisers of a shared library run on the thread that loads it: the first one.
const std::thread::id gMainThreadId = std::this_thread::get_id();
// Set only by makeForCurrentThread and cleared by that loop's destructor; a thread without its own
// loop falls back to the main loop.
thread_local RunLoop* tCurrentLoop = nullptr;
}

bool isMainThread() { return std::this_thread::get_id() == gMainThreadId; }

// Posted work waits in one queue per loop behind one GSource, so a post costs a lock and a
// wake-up rather than a new source. A turn runs only what was queued before it started.
struct RunLoop::Queue {
    // This must stay the first member, because g_source_new allocates sizeof(Queue) and the
    // callbacks cast the GSource* back. That memory is not constructed as C++ objects, so the
    // mutex and deque are separate heap objects, made in the constructor and freed in
    // queueFinalize.
    GSource source;
    std::mutex* mutex;
    std::deque<Task>* tasks;
};

static gboolean queuePrepare(GSource* source, gint* timeout)
{
    auto* q = reinterpret_cast<RunLoop::Queue*>(source);
    *timeout = -1;
    std::lock_guard lock(*q->mutex);
    return !q->tasks->empty();
}

static gboolean queueCheck(GSource* source)
{
    auto* q = reinterpret_cast<RunLoop::Queue*>(source);
    std::lock_guard lock(*q->mutex);
    return !q->tasks->empty();
}

static gboolean queueDispatch(GSource* source, GSourceFunc, gpointer)
{
    auto* q = reinterpret_cast<RunLoop::Queue*>(source);
    // The queue is swapped out and the lock dropped before any task runs, so a task can post to
    // this loop without deadlock; what it posts waits for the next turn.
    std::deque<Task> batch;
    {
        std::lock_guard lock(*q->mutex);
        batch.swap(*q->tasks);
    }
    for (auto& task : batch)
        task();
    return G_SOURCE_CONTINUE;
}

static void queueFinalize(GSource* source)
{
    auto* q = reinterpret_cast<RunLoop::Queue*>(source);
    delete q->mutex;
    delete q->tasks;
}

static GSourceFuncs gQueueFuncs = {queuePrepare, queueCheck, queueDispatch, queueFinalize, nullptr, nullptr};

RunLoop::RunLoop(GMainContext* context, bool ownsThreadDefault)
    : m_context(context), m_ownsThreadDefault(ownsThreadDefault)
{
    g_main_context_ref(m_context);
    auto* source = g_source_new(&gQueueFuncs, sizeof(Queue));
    m_queue = reinterpret_cast<Queue*>(source);
    m_queue->mutex = new std::mutex;
    m_queue->tasks = new std::deque<Task>;
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_name(source, "ns::RunLoop queue");
    g_source_attach(source, m_context);
}

RunLoop::~RunLoop()
{
    g_source_destroy(&m_queue->source);
    g_source_unref(&m_queue->source);
    if (m_ownsThreadDefault) {
        g_main_context_pop_thread_default(m_context);
        tCurrentLoop = nullptr;
    }
    g_main_context_unref(m_context);
}

RunLoop& RunLoop::main()
{
    // Never freed: work may still be posted while the process exits.
    static RunLoop* loop = new RunLoop(g_main_context_default(), false);
    return *loop;
}

RunLoop& RunLoop::current()
{
    if (tCurrentLoop)
        return *tCurrentLoop;
    return main();
}

std::unique_ptr<RunLoop> RunLoop::makeForCurrentThread()
{
    assert(!isMainThread() && "the main thread already has the main run loop");
    assert(!tCurrentLoop && "this thread already has a run loop");
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    std::unique_ptr<RunLoop> loop(new RunLoop(context, true));
    // Drops g_main_context_new's reference; the RunLoop's own reference now keeps the context
    // alive.
    g_main_context_unref(context);
    tCurrentLoop = loop.get();
    return loop;
}

void RunLoop::post(Task task)
{
    {
        std::lock_guard lock(*m_queue->mutex);
        m_queue->tasks->push_back(std::move(task));
    }
    // Wakes a context blocked in poll on another thread, so that its next prepare sees the new
    // task.
    g_main_context_wakeup(m_context);
}

namespace {
struct Delayed {
    Task task;
};
gboolean runDelayed(gpointer data)
{
    static_cast<Delayed*>(data)->task();
    return G_SOURCE_REMOVE;
}
void freeDelayed(gpointer data) { delete static_cast<Delayed*>(data); }
}

void RunLoop::postAfter(double seconds, Task task)
{
    if (seconds <= 0) {
        post(std::move(task));
        return;
    }
    // g_timeout_source_new counts whole milliseconds; round up so work never runs early.
    auto ms = static_cast<guint>(seconds * 1000.0 + 0.999);
    GSource* source = g_timeout_source_new(ms);
    // freeDelayed frees the Delayed box when the source is destroyed after runDelayed returns
    // G_SOURCE_REMOVE. The context keeps the source alive after the unref below.
    g_source_set_callback(source, runDelayed, new Delayed{std::move(task)}, freeDelayed);
    g_source_attach(source, m_context);
    g_source_unref(source);
}

void RunLoop::run()
{
    ++m_runDepth;
    // Clearing the flag on entry discards a stop requested while the loop was not running.
    // Clearing it on exit lets an outer nested run keep going after an inner one stops.
    m_stopRequested = false;
    while (!m_stopRequested)
        g_main_context_iteration(m_context, TRUE);
    m_stopRequested = false;
    --m_runDepth;
}

void RunLoop::stop()
{
    if (g_main_context_is_owner(m_context) || isMainThread()) {
        m_stopRequested = true;
        g_main_context_wakeup(m_context);
    } else {
        // From any other thread, a posted task sets the flag, so the flag is written on the loop's
        // thread during a turn.
        post([this] { m_stopRequested = true; });
    }
}

bool RunLoop::runUntil(const std::function<bool()>& condition, double timeoutSeconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    bool expired = false;
    auto ms = static_cast<guint>(timeoutSeconds * 1000.0 + 0.999);
    GSource* watchdog = g_timeout_source_new(ms);
    g_source_set_callback(
        watchdog, [](gpointer flag) -> gboolean { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; },
        &expired, nullptr);
    g_source_attach(watchdog, m_context);
    // A condition may change without any event on this loop (another thread, another process,
    // a file): look again every 10 ms rather than sleeping until the watchdog.
    GSource* poll = g_timeout_source_new(10);
    g_source_set_callback(poll, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(poll, m_context);
    // The condition is checked once before any iteration, so a condition that already holds
    // returns without running events.
    bool held = condition();
    while (!held && !expired && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(m_context, TRUE);
        held = condition();
    }
    g_source_destroy(poll);
    g_source_unref(poll);
    g_source_destroy(watchdog);
    g_source_unref(watchdog);
    return held;
}

void RunLoop::runFor(double seconds)
{
    bool done = false;
    postAfter(seconds, [&done] { done = true; });
    // The extra 60 s only bounds the wait if the delayed task never runs.
    runUntil([&done] { return done; }, seconds + 60);
}

void dispatchMain(Task task) { RunLoop::main().post(std::move(task)); }

void dispatchMainAfter(double seconds, Task task) { RunLoop::main().postAfter(seconds, std::move(task)); }

} // namespace ns
