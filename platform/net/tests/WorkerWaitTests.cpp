// The session's worker thread sleeps while no transfer is in flight and wakes for a new task.
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/syscall.h>
#include <unistd.h>

using namespace nettest;

namespace {

std::string taskFile(pid_t tid, const std::string& name)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Voluntary and involuntary context switches of a thread: each wake-up adds one.
long switches(pid_t tid)
{
    std::istringstream status(taskFile(tid, "status"));
    long total = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::stol(line.substr(line.find(':') + 1));
    return total;
}

// The thread is blocked in poll or ppoll (the first field of the syscall file is the call's number).
bool blockedInPoll(pid_t tid)
{
    std::istringstream syscall(taskFile(tid, "syscall"));
    long number = -1;
    syscall >> number;
    return number == SYS_poll || number == SYS_ppoll;
}

TEST(WorkerWait, NoWakeUpWithoutWorkAndATaskWakesIt)
{
    TempFolder folder;
    HttpServer http;
    http.get("/hello", [](const HttpRequest&, HttpReply& res) { res.setContent("hello", "text/plain"); });
    ns::URLSession session(folder.path() + "/cookies.txt");

    // One answer first, so the worker holds a kept-alive connection as after real use.
    std::atomic<pid_t> worker {0};
    Completions done;
    auto handler = done.handler();
    session.dataTask(request(http.url("/hello")), [&](auto data, auto response, auto error) {
        worker = pid_t(::syscall(SYS_gettid));
        handler(std::move(data), std::move(response), std::move(error));
    })->resume();
    ASSERT_TRUE(done.waitFor(1));
    ASSERT_EQ(done.outcomes()[0].status(), 200);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!blockedInPoll(worker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(blockedInPoll(worker));

    // An observation window longer than two of the time-out checks a transfer gets.
    long before = switches(worker);
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    EXPECT_EQ(switches(worker), before) << "the worker woke with no transfer in flight";
    EXPECT_TRUE(blockedInPoll(worker));

    Outcome second = run(session, request(http.url("/hello")));
    EXPECT_EQ(second.status(), 200);
    EXPECT_EQ(second.body(), "hello");
}

} // namespace
