// Cancel, upload progress, many tasks at once, and the end of a session.
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/socket.h>

using namespace nettest;
using ns::URLError;
using ns::URLSessionTaskState;

namespace {

// The session is declared last, so it is destroyed first, before the server it talks to and the
// folder holding its cookie file.
class TaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The captured number comes back as "answer N", so each task can check that it got its own
        // answer.
        http.get("/n/(\\d+)", [](const HttpRequest& req, HttpReply& res) {
            res.setContent("answer " + std::string(req.matches[1]), "text/plain");
        });
        http.post("/upload", [](const HttpRequest& req, HttpReply& res) {
            // Answers with the size of the body it received, which lets a test check that an
            // upload arrived whole.
            res.setContent(std::to_string(req.body.size()), "text/plain");
        });
    }

    TempFolder folder;
    HttpServer http;
    ns::URLSession session {folder.path() + "/cookies.txt"};
};

// Holds every request without answering until the server is destroyed.
void hold(int fd, LoopbackServer& server)
{
    // Reads the request, then waits up to 30 s or until the server stops. It never answers, so
    // only a cancel, a timeout or the end of the session can end the task.
    server.readRequestHead(fd);
    server.waitForStop(30);
}

TEST_F(TaskTest, CancelWhileWaitingReportsOneCancellation)
{
    LoopbackServer slow(hold);
    Completions completions;
    auto task = session.dataTask(request(slow.url("/slow")), completions.handler());
    task->resume();
    // Waits until the server has accepted a connection, so the cancel hits a transfer that is
    // really under way.
    while (slow.connections == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(task->state(), URLSessionTaskState::Running);
    task->cancel();
    // Right after cancel the state is already Canceling or Completed. The second cancel must not
    // cause a second completion.
    EXPECT_NE(task->state(), URLSessionTaskState::Running);
    task->cancel();
    ASSERT_TRUE(completions.waitFor(1, 2));
    EXPECT_FALSE(completions.waitFor(2, 0.3));
    const Outcome out = completions.outcomes().front();
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code(), URLError::Code::Cancelled);
    EXPECT_EQ(out.status(), 0);
    EXPECT_FALSE(out.onMainThread);
    EXPECT_EQ(task->state(), URLSessionTaskState::Completed);
}

TEST_F(TaskTest, CancelBeforeResumeReportsOneCancellationAndNeverSends)
{
    LoopbackServer server(hold);
    Completions completions;
    auto task = session.dataTask(request(server.url("/never")), completions.handler());
    // A cancel before resume completes the task. The later resume must neither send anything nor
    // report again, so the server sees no connection.
    task->cancel();
    task->resume();
    ASSERT_TRUE(completions.waitFor(1, 2));
    EXPECT_FALSE(completions.waitFor(2, 0.3));
    EXPECT_EQ(completions.outcomes().front().error->code(), URLError::Code::Cancelled);
    EXPECT_EQ(server.connections, 0);
}

TEST_F(TaskTest, CancelRacingWithTheAnswerCompletesExactlyOnce)
{
    constexpr int kTasks = 200;
    Completions completions;
    std::vector<std::shared_ptr<ns::URLSessionDataTask>> tasks;
    // A fixed seed gives the same sequence of sleeps and cancels on every run.
    std::mt19937 random(7);
    for (int i = 0; i < kTasks; ++i) {
        tasks.push_back(session.dataTask(request(http.url("/n/" + std::to_string(i))), completions.handler()));
        tasks.back()->resume();
        if (random() % 2)
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
        // The pick ranges over every task made so far, so it may hit one that has already finished
        // or one already cancelled.
        tasks[random() % tasks.size()]->cancel();
    }
    ASSERT_TRUE(completions.waitFor(kTasks, 20));
    EXPECT_FALSE(completions.waitFor(kTasks + 1, 0.3));
    int cancelled = 0;
    for (const auto& out : completions.outcomes()) {
        if (out.error) {
            EXPECT_EQ(out.error->code(), URLError::Code::Cancelled) << out.error->description();
            ++cancelled;
        } else {
            EXPECT_EQ(out.status(), 200);
        }
    }
    EXPECT_GT(cancelled, 0);
    for (const auto& task : tasks)
        EXPECT_EQ(task->state(), URLSessionTaskState::Completed);
    // A cancel after the completion changes nothing.
    tasks.front()->cancel();
    EXPECT_FALSE(completions.waitFor(kTasks + 1, 0.2));
}

TEST_F(TaskTest, HundredsOfTasksAtOnceEachCompleteOnceWithTheirOwnAnswer)
{
    constexpr int kTasks = 400;
    std::mutex mutex;
    // Counts completions per index and keeps each body, or the error's text, so a failure shows
    // which task went wrong.
    std::map<int, int> seen;
    std::map<int, std::string> bodies;
    std::atomic<int> done {0};
    for (int i = 0; i < kTasks; ++i) {
        session.dataTask(request(http.url("/n/" + std::to_string(i))),
            [&, i](std::optional<ns::Bytes> data, std::optional<ns::HTTPURLResponse> response, std::optional<URLError> error) {
                std::lock_guard lock(mutex);
                ++seen[i];
                bodies[i] = error ? error->description() : std::string(data->begin(), data->end());
                ++done;
            })->resume();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (done < kTasks && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Waits a little longer after the last expected completion, so a duplicate completion can
    // still show up in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), size_t(kTasks));
    for (int i = 0; i < kTasks; ++i) {
        EXPECT_EQ(seen[i], 1) << i;
        EXPECT_EQ(bodies[i], "answer " + std::to_string(i));
    }
}

TEST_F(TaskTest, UploadProgressRisesWhileTheBodyIsSent)
{
    // 16 << 20 is 16777216 bytes (16 MiB).
    constexpr size_t kSize = 16 << 20;
    // Reads the body slowly so the progress can be watched on the way.
    LoopbackServer server([](int fd, LoopbackServer& self) {
        const std::string head = self.readRequestHead(fd);
        int size = 1 << 16;
        // The smaller receive buffer and a 1.5 ms pause per read slow the upload. At most 64 KiB
        // arrives per read, so 16 MiB takes at least 256 reads, about 0.4 s, which gives many 20
        // ms samples.
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        std::vector<char> buffer(1 << 16);
        size_t received = 0;
        while (received < kSize) {
            const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                return;
            received += size_t(n);
            std::this_thread::sleep_for(std::chrono::microseconds(1500));
        }
        LoopbackServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    auto req = request(server.url("/upload"), "POST");
    req.setHTTPBody(ns::Bytes(kSize, 'u'));
    req.setValue("multipart/form-data; boundary=TolmevardPostRequest", "Content-Type");
    Completions completions;
    auto task = session.dataTask(req, completions.handler());
    EXPECT_EQ(task->fractionCompleted(), 0.0);
    task->resume();
    std::vector<double> samples;
    // Samples are taken only while the task runs. The test requires them never to decrease and at
    // least three to lie strictly between 5% and 95%.
    while (task->state() == URLSessionTaskState::Running) {
        samples.push_back(task->fractionCompleted());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(completions.waitFor(1));
    EXPECT_EQ(completions.outcomes().front().body(), "ok");
    EXPECT_EQ(task->fractionCompleted(), 1.0);
    EXPECT_EQ(task->countOfBytesSent(), std::int64_t(kSize));
    EXPECT_TRUE(std::is_sorted(samples.begin(), samples.end()));
    const auto between = std::count_if(samples.begin(), samples.end(), [](double f) { return f > 0.05 && f < 0.95; });
    EXPECT_GE(between, 3) << samples.size() << " samples";
}

TEST_F(TaskTest, ALargeBodyArrivesWhole)
{
    auto req = request(http.url("/upload"), "POST");
    // 5 << 20 is 5242880 bytes, and the server echoes that count as its body.
    req.setHTTPBody(ns::Bytes(5 << 20, 'b'));
    req.setValue("application/octet-stream", "Content-Type");
    const Outcome out = run(session, req);
    ASSERT_FALSE(out.error);
    EXPECT_EQ(out.status(), 200);
    EXPECT_EQ(out.body(), std::to_string(5 << 20));
}

TEST(SessionEnd, UnfinishedTasksAreCancelledOnceAndLateCallsAreAnswered)
{
    TempFolder folder;
    LoopbackServer slow(hold);
    Completions completions;
    std::shared_ptr<ns::URLSessionDataTask> running, late;
    {
        ns::URLSession session(folder.path() + "/cookies.txt");
        running = session.dataTask(request(slow.url("/a")), completions.handler());
        running->resume();
        late = session.dataTask(request(slow.url("/b")), completions.handler());
        // Waits for the running task's connection before the block ends and destroys the session.
        // The second task is never resumed while the session is alive.
        while (slow.connections == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The running task must be cancelled within 2 s of the session's destruction.
    ASSERT_TRUE(completions.waitFor(1, 2));
    late->resume(); // its session is gone
    ASSERT_TRUE(completions.waitFor(2, 2));
    EXPECT_FALSE(completions.waitFor(3, 0.3));
    for (const auto& out : completions.outcomes()) {
        ASSERT_TRUE(out.error);
        EXPECT_EQ(out.error->code(), URLError::Code::Cancelled);
        EXPECT_FALSE(out.onMainThread);
    }
}

} // namespace

namespace {

TEST(SessionEnd, ASessionDestroyedByItsOwnCompletionStopsCleanly)
{
    TempFolder folder;
    HttpServer http;
    http.get("/", [](const HttpRequest&, HttpReply& res) { res.setContent("x", "text/plain"); });
    // The session is made on the heap so that its own completion can delete it. Closing the
    // connection leaves no kept-alive socket behind.
    auto* session = new ns::URLSession(folder.path() + "/cookies.txt");
    Completions completions;
    auto handler = completions.handler();
    auto req = request(http.url("/"));
    req.setValue("close", "Connection");
    session->dataTask(req, [&, session](auto data, auto response, auto error) {
        // The handler belongs to the test, not to the deleted session, so calling it after the
        // delete is still valid.
        delete session;
        handler(std::move(data), std::move(response), std::move(error));
    })->resume();
    ASSERT_TRUE(completions.waitFor(1));
    EXPECT_EQ(completions.outcomes().front().status(), 200);
}

} // namespace
