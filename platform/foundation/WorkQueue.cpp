#include "platform/foundation/WorkQueue.h"

#include "platform/foundation/MainThreadCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ns {

namespace detail {
void threadRuleBroken(const char* file, int line, const char* rule)
{
    std::fprintf(stderr, "%s:%d: %s\n", file, line, rule);
    std::fflush(stderr);
    std::abort();
}
}

WorkQueue& WorkQueue::shared()
{
    // Made after the main loop, so its end (which waits for running work, whose answers post to
    // that loop) comes first. The main loop itself is never destroyed.
    RunLoop::main();
    static WorkQueue queue("worker", std::max(2u, std::thread::hardware_concurrency()) - 1);
    return queue;
}

WorkQueue::WorkQueue(std::string name, unsigned threads)
    : m_name(std::move(name)), m_maxThreads(std::max(1u, threads))
{
}

WorkQueue::~WorkQueue()
{
    std::vector<std::thread> threads;
    std::deque<Task> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_tasks);
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    dropped.clear(); // what the work held goes outside the lock
    for (auto& thread : threads) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach(); // the queue's own work ended it
        else
            thread.join();
    }
}

void WorkQueue::async(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_tasks.push_back(std::move(task));
        // A thread for each piece of work that no waiting thread will take, up to the limit.
        if (m_tasks.size() > m_waiting && m_threads.size() < m_maxThreads)
            m_threads.emplace_back([this] { run(); });
    }
    m_wake.notify_one();
}

std::size_t WorkQueue::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_tasks.size() + m_running;
}

bool WorkQueue::isWorkerThread() const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_threads.begin(), m_threads.end(),
        [](const std::thread& t) { return t.get_id() == std::this_thread::get_id(); });
}

void WorkQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_waiting;
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        --m_waiting;
        if (m_stopping)
            return;
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        ++m_running;
        lock.unlock();
        task();
        task = nullptr; // what it held goes before the next one starts
        lock.lock();
        --m_running;
    }
}

} // namespace ns
