/*
 * Tests the main dispatch queue, delayed work, timers, run loops, the replaceable clock and log
 * capture. Work sent with dispatchMain runs only while RunLoop::main is turned by runUntil or
 * runFor, in post order and never inside the posting call, and work posted during a turn waits for
 * the next turn. Timers fire on the loop of the thread that scheduled them. The loop keeps a
 * scheduled timer alive until it is invalidated, which releases its captures. mainLoop is a short
 * name for RunLoop::main.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace ns;

namespace {
RunLoop& mainLoop() { return RunLoop::main(); }
}

TEST(MainQueue, RunsInPostOrderAndNeverOnTheCallersStack)
{
    std::vector<int> order;
    // insidePost stays true until all five posts are made, so any job run inside dispatchMain
    // would set ranInside.
    bool insidePost = true;
    bool ranInside = false;
    for (int i = 0; i < 5; ++i)
        dispatchMain([&, i] {
            ranInside |= insidePost;
            order.push_back(i);
        });
    insidePost = false;
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(mainLoop().runUntil([&] { return order.size() == 5; }, 2));
    EXPECT_FALSE(ranInside);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(MainQueue, WorkPostedDuringATurnWaitsForTheNextTurn)
{
    std::vector<std::string> order;
    dispatchMain([&] {
        order.push_back("a");
        // c is posted while a runs, so it comes after b even though b was posted later.
        dispatchMain([&] { order.push_back("c"); });
    });
    dispatchMain([&] { order.push_back("b"); });
    ASSERT_TRUE(mainLoop().runUntil([&] { return order.size() == 3; }, 2));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(MainQueue, WorkFromOtherThreadsRunsOnTheMainThread)
{
    constexpr int kThreads = 8, kEach = 500;
    std::atomic<int> offMain{0};
    int ran = 0;
    std::vector<std::thread> threads;
    // 8 threads post 500 jobs each, 4000 in all. ran can be a plain int because the jobs run on
    // the main thread, and offMain counts any that do not.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i)
                dispatchMain([&] {
                    if (!isMainThread())
                        ++offMain;
                    ++ran;
                });
        });
    for (auto& t : threads)
        t.join();
    ASSERT_TRUE(mainLoop().runUntil([&] { return ran == kThreads * kEach; }, 5));
    EXPECT_EQ(offMain.load(), 0);
}

TEST(MainQueue, DelayedWorkWaitsAtLeastItsDelayAndKeepsDeadlineOrder)
{
    std::vector<int> order;
    double start = Clock::now();
    double firedAt = 0;
    // Jobs are posted out of deadline order: 50 ms, then 10 ms, then immediate work. They run by
    // deadline as 0, 1, 2. The 0.049 bound leaves a millisecond of slack.
    dispatchMainAfter(0.05, [&] { order.push_back(2); firedAt = Clock::now(); });
    dispatchMainAfter(0.01, [&] { order.push_back(1); });
    dispatchMain([&] { order.push_back(0); });
    ASSERT_TRUE(mainLoop().runUntil([&] { return order.size() == 3; }, 2));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_GE(firedAt - start, 0.049);
}

TEST(Timer, RepeatsUntilInvalidatedByItsOwnAction)
{
    int fired = 0;
    auto timer = Timer::scheduled(0.01, true, [&](Timer& t) {
        // The action receives the timer itself, so it can stop the repeats from inside. 0.15 s
        // allows far more than three 10 ms ticks, so exactly three firings prove invalidate
        // stopped it.
        if (++fired == 3)
            t.invalidate();
    });
    EXPECT_TRUE(timer->isValid());
    mainLoop().runFor(0.15);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(timer->isValid());
}

TEST(Timer, OneShotFiresOnceAndInvalidateBeforeFiringStopsIt)
{
    int once = 0, never = 0;
    auto a = Timer::scheduled(0.01, false, [&](Timer&) { ++once; });
    auto b = Timer::scheduled(0.01, false, [&](Timer&) { ++never; });
    // b is invalidated before the loop turns, so it never fires.
    b->invalidate();
    mainLoop().runFor(0.08);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(never, 0);
    EXPECT_FALSE(a->isValid());
}

TEST(Timer, TheLoopKeepsAScheduledTimerAliveAndReleasesItsCapturesOnInvalidate)
{
    auto token = std::make_shared<int>(7);
    std::weak_ptr<int> watch = token;
    std::weak_ptr<Timer> weakTimer;
    int fired = 0;
    {
        // The closure holds the only other reference to token. The local timer reference ends with
        // this scope, so only the run loop keeps the timer afterwards.
        auto timer = Timer::scheduled(0.01, true, [&fired, token](Timer&) { ++fired; });
        weakTimer = timer;
    }
    token.reset();
    mainLoop().runUntil([&] { return fired >= 2; }, 2);
    ASSERT_FALSE(weakTimer.expired());
    // Invalidating drops the loop's reference. The timer is freed, and with it the closure's copy
    // of token.
    weakTimer.lock()->invalidate();
    EXPECT_TRUE(weakTimer.expired());
    EXPECT_TRUE(watch.expired());
}

TEST(Timer, FiresOnTheLoopOfTheThreadThatScheduledIt)
{
    std::atomic<int> firedOnWorker{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The worker gets its own run loop, and the timer scheduled on this thread attaches to it.
        // run blocks until the timer's second firing calls stop.
        auto loop = RunLoop::makeForCurrentThread();
        auto id = std::this_thread::get_id();
        auto timer = Timer::scheduled(0.01, true, [&](Timer& t) {
            if (std::this_thread::get_id() == id)
                ++firedOnWorker;
            if (firedOnWorker == 2) {
                t.invalidate();
                loop->stop();
            }
        });
        loop->run();
        // done is set on the main thread through a posted job, after the worker's loop has
        // stopped.
        dispatchMain([&] { done = true; }); // wakes the main loop
    });
    mainLoop().runUntil([&] { return done.load(); }, 3);
    worker.join();
    EXPECT_EQ(firedOnWorker.load(), 2);
}

TEST(RunLoop, RunUntilGivesUpAtItsTimeout)
{
    double start = Clock::now();
    // A condition that never holds makes runUntil return false after 0.05 s. The elapsed time must
    // be about that long, with 0.045 as the bound, and far below a second.
    EXPECT_FALSE(mainLoop().runUntil([] { return false; }, 0.05));
    double took = Clock::now() - start;
    EXPECT_GE(took, 0.045);
    EXPECT_LT(took, 1.0);
}

TEST(Clock, CanBeReplacedForTests)
{
    Clock::setForTesting([] { return 1000.5; });
    EXPECT_DOUBLE_EQ(Clock::now(), 1000.5);
    Clock::reset();
    // After reset the clock reads the real time again, well past the fixed value.
    EXPECT_GT(Clock::now(), 1.7e9);
}

TEST(Log, CaptureSeesLinesFromEveryThreadExactlyAsFormatted)
{
    LogCapture capture;
    // %02X pads 10 to 0A, and %.1f prints 2.25 as 2.2 here. The UTF-8 text passes through byte for
    // byte.
    log("%s %ld %02X %.1f", "匿名用户", 42L, 10, 2.25);
    // logLine takes its text as it is, so the % is not read as a format directive. The capture
    // also receives lines from other threads.
    std::thread([] { logLine("100% literal"); }).join();
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "匿名用户 42 0A 2.2");
    EXPECT_EQ(lines[1], "100% literal");
}
