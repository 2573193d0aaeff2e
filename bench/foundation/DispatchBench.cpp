// Work handed from a worker thread to the main thread: ns::dispatchMain beside raw GLib doing
// the same job. The worker lives for the whole run and is woken per iteration, so thread start-up
// is not measured; the main thread runs GLib's default context the same way for every variant.
//   Batch/N: the worker posts N small tasks; the iteration ends when all have run on main.
//   RoundTrip: one task, posted and waited for (the latency of one hand-over).
#include "platform/foundation/RunLoop.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <atomic>
#include <functional>
#include <semaphore>
#include <thread>

namespace {

// A thread that runs the job it is given, once per `run`.
class Worker {
public:
    Worker() : m_thread([this] { loop(); }) {}
    ~Worker()
    {
        m_quit = true;
        m_go.release();
        m_thread.join();
    }
    void run(std::function<void()> job)
    {
        m_job = std::move(job);
        m_go.release();
    }
    // Waits until the job given to `run` has returned.
    void wait() { m_done.acquire(); }

private:
    void loop()
    {
        while (true) {
            m_go.acquire();
            if (m_quit)
                return;
            m_job();
            m_done.release();
        }
    }
    std::binary_semaphore m_go{0};
    std::binary_semaphore m_done{0};
    std::function<void()> m_job;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

std::atomic<long> gRan{0};

gboolean countGLib(gpointer)
{
    gRan.fetch_add(1, std::memory_order_relaxed);
    return G_SOURCE_REMOVE;
}

void runMainUntil(long target)
{
    while (gRan.load(std::memory_order_relaxed) < target)
        g_main_context_iteration(nullptr, TRUE);
}

enum class Way { Ns, Idle, Invoke };

void post(Way way)
{
    switch (way) {
    case Way::Ns: ns::dispatchMain([] { gRan.fetch_add(1, std::memory_order_relaxed); }); break;
    case Way::Idle: g_idle_add(countGLib, nullptr); break;
    case Way::Invoke: g_main_context_invoke(g_main_context_default(), countGLib, nullptr); break;
    }
}

void batch(benchmark::State& state, Way way)
{
    ns::RunLoop::main(); // the main queue's source exists before timing starts
    const long n = state.range(0);
    Worker worker;
    for (auto _ : state) {
        long target = gRan.load() + n;
        worker.run([=] {
            for (long i = 0; i < n; ++i)
                post(way);
        });
        runMainUntil(target);
        worker.wait();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void roundTrip(benchmark::State& state, Way way)
{
    ns::RunLoop::main();
    Worker worker;
    for (auto _ : state) {
        long target = gRan.load() + 1;
        worker.run([=] { post(way); });
        runMainUntil(target);
        worker.wait();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK_CAPTURE(batch, ns_dispatchMain, Way::Ns)->Arg(1000)->UseRealTime();
BENCHMARK_CAPTURE(batch, glib_idle_add, Way::Idle)->Arg(1000)->UseRealTime();
BENCHMARK_CAPTURE(batch, glib_main_context_invoke, Way::Invoke)->Arg(1000)->UseRealTime();
BENCHMARK_CAPTURE(roundTrip, ns_dispatchMain, Way::Ns)->UseRealTime();
BENCHMARK_CAPTURE(roundTrip, glib_idle_add, Way::Idle)->UseRealTime();
BENCHMARK_CAPTURE(roundTrip, glib_main_context_invoke, Way::Invoke)->UseRealTime();

BENCHMARK_MAIN();
