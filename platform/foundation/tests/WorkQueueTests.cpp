/*
 * Exercises the work queues and WorkOwner, which runs work off the main thread and hands the
 * result back on it. The tests spin the main run loop until a condition holds, and use Gate to
 * park a queue's only thread. That keeps later work provably queued while a test cancels, destroys
 * or ends something.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkOwner.h"
#include "platform/foundation/WorkQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace ns;

namespace {

// Spins the main run loop, where WorkOwner answers arrive, until the condition holds or the limit
// of 10 passes; false means the time ran out.
bool runUntil(const std::function<bool()>& condition) { return RunLoop::main().runUntil(condition, 10); }

// Holds a queue's thread until opened, so what is queued behind it has not started.
class Gate {
public:
    // Runs on the worker: it marks entry and notifies before blocking, so a waitEntered() that is
    // already asleep wakes, and then it waits for open().
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    // Lets the test thread know the held work has really started before it cancels or ends
    // anything.
    void waitEntered()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_entered; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};

}

TEST(WorkOwner, DoesTheWorkOffTheMainThreadAndAnswersOnIt)
{
    WorkOwner owner;
    std::atomic<bool> workOnMain{true};
    bool answerOnMain = false;
    std::unique_ptr<std::string> answer;
    owner.run(
        [&] {
            // Atomic because the worker writes it and the main thread reads it; it starts true, so
            // work that never ran would also fail the check.
            workOnMain = isMainThread();
            return std::make_unique<std::string>("decoded");
        },
        [&](std::unique_ptr<std::string> result) {
            answerOnMain = isMainThread();
            answer = std::move(result);
        });
    // busy() is true as soon as run() queues the work, and false again once the answer has been
    // delivered.
    EXPECT_TRUE(owner.busy());
    ASSERT_TRUE(runUntil([&] { return answer != nullptr; }));
    EXPECT_FALSE(workOnMain);
    EXPECT_TRUE(answerOnMain);
    EXPECT_EQ(*answer, "decoded");
    EXPECT_FALSE(owner.busy());
}

TEST(WorkOwner, AReusedOrGoneOwnerGetsNoAnswerAndWorkNotStartedNeverRuns)
{
    enum class End { cancelled, destroyed };
    for (End end : {End::cancelled, End::destroyed}) {
        SCOPED_TRACE(end == End::cancelled ? "cancelled" : "destroyed");
        // A single thread, so the second work cannot start while the first is held at the gate.
        WorkQueue queue("test", 1);
        Gate gate;
        std::atomic<int> started{0};
        int answers = 0;
        auto owner = std::make_unique<WorkOwner>(queue);
        // The first work runs and is held; the second waits behind it on the one thread.
        owner->run([&] { ++started; gate.wait(); return 1; }, [&](int) { ++answers; });
        owner->run([&] { ++started; return 2; }, [&](int) { ++answers; });
        // Waiting here makes sure exactly the first work has started before the owner is cancelled
        // or destroyed.
        gate.waitEntered();
        if (end == End::cancelled) {
            owner->cancel();
            EXPECT_FALSE(owner->busy());
        } else {
            owner.reset();
        }
        gate.open();
        ASSERT_TRUE(runUntil([&] { return queue.pending() == 0; }));
        RunLoop::main().runFor(0.05); // an answer posted last would run now
        EXPECT_EQ(started, 1);
        EXPECT_EQ(answers, 0);
        // After cancel() the same owner can be reused: new work runs and answers normally.
        if (owner) {
            int late = 0;
            owner->run([] { return 3; }, [&](int value) { late = value; });
            ASSERT_TRUE(runUntil([&] { return late == 3; }));
        }
    }
}

TEST(WorkQueue, AQueueOfOneRunsItsWorkInOrderOneAtATime)
{
    WorkQueue queue("serial", 1);
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> inside{0}, most{0};
    for (int i = 0; i < 20; ++i)
        queue.async([&, i] {
            // most records the largest number of works inside at once; on a one-thread queue it
            // must stay 1.
            most = std::max(most.load(), ++inside);
            std::this_thread::yield();
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            --inside;
        });
    ASSERT_TRUE(runUntil([&] { return queue.pending() == 0; }));
    EXPECT_EQ(most, 1);
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i)
        expected[i] = i;
    EXPECT_EQ(order, expected);
}

TEST(WorkQueue, ItsEndDropsWhatHasNotStartedAndWaitsForWhatRuns)
{
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    std::atomic<bool> finished{false};
    std::atomic<int> started{0};
    Gate gate;
    std::thread opener;
    {
        WorkQueue queue("ending", 1);
        queue.async([&] {
            ++started;
            gate.wait();
            finished = true;
        });
        // The lambda now holds the only reference to the int, so watch expiring shows that the
        // dropped work was destroyed along with its captures.
        queue.async([&, held = std::move(held)] { ++started; });
        gate.waitEntered();
        // Opened only once the queue's end has begun: the end must wait for it.
        opener = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            gate.open();
        });
    }
    // The queue's destructor has returned by now, which it may do only after the gate opened and
    // the running work finished.
    opener.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(watch.expired());
}

TEST(WorkQueue, ThePoolRunsWorkSideBySide)
{
    if (std::thread::hardware_concurrency() < 3)
        GTEST_SKIP() << "a pool of one thread";
    WorkQueue& pool = WorkQueue::shared();
    Gate gate;
    std::atomic<int> inside{0};
    pool.async([&] { ++inside; gate.wait(); });
    pool.async([&] { ++inside; });
    // The second runs while the first is still held.
    const bool sideBySide = runUntil([&] { return inside == 2; });
    // The gate opens before the result is checked, so a failure never leaves a pool thread blocked
    // forever.
    gate.open();
    EXPECT_TRUE(sideBySide);
    ASSERT_TRUE(runUntil([&] { return pool.pending() == 0; }));
}

TEST(MainThreadCheckDeathTest, AMainThreadCallFromAWorkerStopsTheProgram)
{
    // The threadsafe style re-runs the test binary in the child, which copes with the threads that
    // the queues have already started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            WorkOwner* owner = nullptr;
            std::thread([&] {
                WorkOwner local;
                owner = &local;
                // Both constructing and cancelling happen on a non-main thread; the child must
                // abort with a message containing "main thread only".
                local.cancel();
            }).join();
        },
        "main thread only");
}
