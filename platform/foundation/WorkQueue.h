#pragma once
// Threads that do the work whose cost grows with a picture, a file, a reply or their count, so
// the main thread never does. `shared()` is the program's pool; a queue of one thread runs its
// work one at a time, in order (a full-size picture read again for an upload, one after
// another). A queue ends by dropping what has not started and waiting for what runs: it holds
// no thread past its end, and the shared one none past the program's. Any thread.
// Results reach the main thread through `WorkOwner` (WorkOwner.h), never through the queue.

#include "platform/foundation/RunLoop.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ns {

class WorkQueue {
public:
    // One thread per core less one (at least two), started as work arrives.
    static WorkQueue& shared();

    explicit WorkQueue(std::string name, unsigned threads);
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // Runs `task` on one of the queue's threads.
    void async(Task task);
    // Work queued and running; for tests and benchmarks.
    std::size_t pending() const;
    // True on one of this queue's threads.
    bool isWorkerThread() const;

private:
    void run();

    const std::string m_name;
    const unsigned m_maxThreads;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    std::vector<std::thread> m_threads;
    unsigned m_waiting = 0;
    std::size_t m_running = 0;
    bool m_stopping = false;
};

} // namespace ns
