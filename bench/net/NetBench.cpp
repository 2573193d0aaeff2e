// Small GETs on loopback through the session and through libcurl directly, in the same run,
// and one 200 MB upload through the session with the process's peak memory.
#include "platform/net/URLSession.h"

#include "tests/support/ProcessStatus.h"
#include "tests/support/HttpServer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sys/socket.h>
#include <thread>

namespace {

// Kept-alive connections, each on a thread of its own, so no connection waits.
struct SmallServer {
    testsupport::HttpServer server;
    SmallServer()
    {
        server.setRecording(false);
        server.get("/small", [](const testsupport::HttpRequest&, testsupport::HttpReply& reply) {
            // The body is 128 bytes, and every GET benchmark below checks for exactly 128, so
            // changing the length here means changing those checks too.
            reply.setContent(std::string(128, 's'), "application/octet-stream"); // not compressed
        });
    }
    std::string url() const { return server.url("/small"); }
};

SmallServer& smallServer()
{
    // Allocated on first use and never deleted, so the server lives for the whole process and
    // every benchmark after the first reuses it; C++ makes this first initialization thread-safe.
    static SmallServer* server = new SmallServer;
    return *server;
}

// libcurl write callback: the size argument is 1 for body data, so count is the byte count.
// Returning count tells libcurl every byte was taken; any other value aborts the transfer.
size_t collect(char* data, size_t, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, count);
    return count;
}

void RawCurlGet(benchmark::State& state)
{
    // One easy handle serves every iteration, so libcurl can keep the loopback connection alive
    // between GETs, as the session is expected to.
    CURL* easy = curl_easy_init();
    std::string body;
    const std::string url = smallServer().url();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    // An empty string asks libcurl to offer every encoding it supports; the server sends the body
    // uncompressed either way.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Keeps libcurl from using signals, which matters when other threads are running.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    for (auto _ : state) {
        body.clear();
        // A failed transfer or a short body marks the run as failed, and the loop ends at its next
        // check.
        if (curl_easy_perform(easy) != CURLE_OK || body.size() != 128)
            state.SkipWithError("raw GET failed");
    }
    curl_easy_cleanup(easy);
    // kIsRate divides by the elapsed time. Each iteration is one GET, so 2000 iterations in 0.5 s
    // report 4000 requests/s.
    state.counters["requests_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void SessionGet(benchmark::State& state)
{
    // Static, so the session and anything it keeps between requests last across all five
    // repetitions; only the first run pays to set it up.
    static ns::URLSession session("/tmp/net-bench-cookies.txt");
    const ns::URLRequest request(*ns::URL::parse(smallServer().url()));
    // The completion may run on another thread, so done and ok are written under this mutex, and
    // the caller sleeps on the condition variable until done is set.
    std::mutex mutex;
    std::condition_variable arrived;
    for (auto _ : state) {
        bool done = false, ok = false;
        session.dataTask(request, [&](std::optional<ns::Bytes> data, std::optional<ns::HTTPURLResponse> response, auto) {
            std::lock_guard lock(mutex);
            // Success needs a response, status 200 and exactly 128 bytes of data.
            ok = response && response->statusCode() == 200 && data->size() == 128;
            done = true;
            arrived.notify_one();
        })->resume();
        std::unique_lock lock(mutex);
        // The predicate covers a completion that arrives before the wait starts, and spurious
        // wake-ups.
        arrived.wait(lock, [&] { return done; });
        if (!ok)
            state.SkipWithError("session GET failed");
    }
    state.counters["requests_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same, with the caller spinning instead of sleeping: the session's own cost without the
// caller's wake-up, to tell the two apart.
void SessionGetCallerSpins(benchmark::State& state)
{
    static ns::URLSession session("/tmp/net-bench-cookies.txt");
    const ns::URLRequest request(*ns::URL::parse(smallServer().url()));
    for (auto _ : state) {
        // One flag per iteration: 0 while pending, 1 on success, 2 on failure.
        std::atomic<int> result {0};
        session.dataTask(request, [&](std::optional<ns::Bytes> data, std::optional<ns::HTTPURLResponse> response, auto) {
            result = response && response->statusCode() == 200 && data->size() == 128 ? 1 : 2;
        })->resume();
        // Busy-waits on one core so that no condition-variable wake-up is part of the measured
        // time.
        while (result == 0)
            std::this_thread::yield();
        if (result != 1)
            state.SkipWithError("session GET failed");
    }
    state.counters["requests_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Many GETs in flight at once: the session's own queueing against a raw multi handle with the
// same per-host connection limit.
constexpr int kBatch = 64;

void RawCurlMultiBatch(benchmark::State& state)
{
    CURLM* multi = curl_multi_init();
    // At most 6 connections to the loopback host; the other transfers wait inside the multi
    // handle.
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
    const std::string url = smallServer().url();
    // Sized once and never resized, so the &bodies[i] pointers handed to libcurl stay valid.
    std::vector<std::string> bodies(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            // A fresh easy handle per request, removed and cleaned up once it finishes; the multi
            // handle keeps the connections, so later batches can reuse them.
            CURL* easy = curl_easy_init();
            bodies[i].clear();
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[i]);
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_multi_add_handle(multi, easy);
        }
        // Finished transfers are counted from CURLMSG_DONE messages; running is only filled in by
        // curl_multi_perform.
        int running = 1, done = 0;
        while (done < kBatch) {
            curl_multi_perform(multi, &running);
            int left = 0;
            // Each finished transfer yields one message, and left gets how many messages are still
            // queued.
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                CURL* easy = message->easy_handle;
                curl_multi_remove_handle(multi, easy);
                curl_easy_cleanup(easy);
                ++done;
            }
            // Waits up to 100 ms for socket activity instead of spinning, and is skipped once all
            // 64 have finished.
            if (done < kBatch)
                curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
    }
    curl_multi_cleanup(multi);
    // Each iteration is a batch of 64 requests, so 50 iterations in 1 s report 3200 requests/s.
    state.counters["requests_per_s"] = benchmark::Counter(double(state.iterations() * kBatch), benchmark::Counter::kIsRate);
}

void SessionBatch(benchmark::State& state)
{
    static ns::URLSession session("/tmp/net-bench-cookies.txt");
    const ns::URLRequest request(*ns::URL::parse(smallServer().url()));
    std::mutex mutex;
    std::condition_variable arrived;
    for (auto _ : state) {
        int done = 0;
        for (int i = 0; i < kBatch; ++i) {
            // The completion ignores all three arguments, so a failed request counts as finished
            // like any other.
            session.dataTask(request, [&](auto, auto, auto) {
                std::lock_guard lock(mutex);
                // Only the 64th completion wakes the caller; the predicate below checks the same
                // count.
                if (++done == kBatch)
                    arrived.notify_one();
            })->resume();
        }
        std::unique_lock lock(mutex);
        arrived.wait(lock, [&] { return done == kBatch; });
    }
    state.counters["requests_per_s"] = benchmark::Counter(double(state.iterations() * kBatch), benchmark::Counter::kIsRate);
}

// Reads and drops every request body, then answers 200: the server costs no memory.
void discardAndAnswer(int fd, testsupport::LoopbackServer& server)
{
    const std::string head = server.readRequestHead(fd);
    const size_t at = head.find("Content-Length: ");
    // 16 is the length of "Content-Length: ". "Content-Length: 209715200" gives 209715200 bytes to
    // drain; a head without that exact spelling drains nothing.
    long long left = at == std::string::npos ? 0 : std::atoll(head.c_str() + at + 16);
    // One 1 MiB buffer, reused for every read, whatever the body size.
    std::vector<char> buffer(1 << 20);
    while (left > 0) {
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        // A closed connection or a failed read stops draining early, but the reply is still sent.
        if (n <= 0)
            break;
        left -= n;
    }
    testsupport::LoopbackServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
}

void SessionUpload200MB(benchmark::State& state)
{
    // 200 << 20 = 209,715,200 bytes.
    constexpr size_t kSize = 200u << 20;
    ns::URLSession session("/tmp/net-bench-cookies.txt");
    for (auto _ : state) {
        // Starting the server and building the 200 MB body are kept out of the timed part.
        state.PauseTiming();
        testsupport::LoopbackServer server(discardAndAnswer);
        ns::URLRequest request(*ns::URL::parse(server.url("/upload")));
        request.setHTTPMethod("POST");
        request.setValue("multipart/form-data; boundary=TolmevardPostRequest", "Content-Type");
        request.setHTTPBody(ns::Bytes(kSize, 'v'));
        testsupport::resetPeakResident(); // restart the peak from here
        // Read after the body has been built, so this figure already includes the body.
        const long before = testsupport::statusKilobytes("VmRSS:");
        state.ResumeTiming();

        std::mutex mutex;
        std::condition_variable arrived;
        bool done = false, ok = false;
        auto task = session.dataTask(request, [&](auto data, std::optional<ns::HTTPURLResponse> response, auto) {
            std::lock_guard lock(mutex);
            ok = response && response->statusCode() == 200;
            done = true;
            arrived.notify_one();
        });
        // Done before resume, so during the upload this frame keeps no second copy of the body.
        request = ns::URLRequest(request.url()); // the task holds the only copy of the body now
        task->resume();
        std::unique_lock lock(mutex);
        arrived.wait(lock, [&] { return done; });
        // Released before the timer is paused, so the measured span ends when the completion is
        // seen.
        lock.unlock();
        state.PauseTiming();
        // VmHWM is the peak resident size since the reset above.
        const long peak = testsupport::statusKilobytes("VmHWM:");
        state.counters["body_MB"] = double(kSize >> 20);
        state.counters["rss_before_MB"] = before / 1024.0;
        state.counters["peak_rss_MB"] = peak / 1024.0;
        // Before already includes the body, so a 260 MB start and a 300 MB peak show 40 MB spent
        // on sending.
        state.counters["peak_above_body_MB"] = (peak - before) / 1024.0;
        if (!ok)
            state.SkipWithError("upload failed");
        state.ResumeTiming();
    }
    // With one iteration this reports 200 MiB over the time of the upload.
    state.SetBytesProcessed(int64_t(state.iterations() * kSize));
}

// Streams a 200 MB reply without a length, as a hostile list page would, and stops when the
// client goes away.
void hugeAnswer(int fd, testsupport::LoopbackServer& server)
{
    // The request head is read and its content ignored.
    server.readRequestHead(fd);
    testsupport::LoopbackServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
    // 200 chunks of 1 MiB each make 200 MiB in total, sent with no Content-Length and ended by
    // closing the connection.
    const std::string chunk(1 << 20, '[');
    // MSG_NOSIGNAL makes send fail instead of raising SIGPIPE once the client has closed, and a
    // failure ends the reply.
    for (int i = 0; i < 200; ++i)
        if (send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0)
            return;
}

// A 200 MB reply with and without the 32 MiB limit of the server client's text replies
// (argument 1: limited): how long until the completion, and the peak memory above the start.
void SessionHugeReply(benchmark::State& state)
{
    // Set by the registration below: 0 for unlimited, 1 for limited.
    const bool limited = state.range(0) != 0;
    ns::URLSession session("/tmp/net-bench-cookies.txt");
    for (auto _ : state) {
        state.PauseTiming();
        testsupport::LoopbackServer server(hugeAnswer);
        ns::URLRequest request(*ns::URL::parse(server.url("/list")));
        if (limited)
            request.setMaximumResponseLength(32u << 20);
        testsupport::resetPeakResident();
        const long before = testsupport::statusKilobytes("VmRSS:");
        state.ResumeTiming();

        std::mutex mutex;
        std::condition_variable arrived;
        bool done = false;
        size_t bytes = 0;
        auto task = session.dataTask(request, [&](std::optional<ns::Bytes> data, auto, auto) {
            std::lock_guard lock(mutex);
            // A completion with no data records 0 bytes.
            bytes = data ? data->size() : 0;
            done = true;
            arrived.notify_one();
        });
        task->resume();
        std::unique_lock lock(mutex);
        arrived.wait(lock, [&] { return done; });
        lock.unlock();
        state.PauseTiming();
        state.counters["body_MB"] = bytes / 1048576.0;
        state.counters["peak_above_start_MB"] = (testsupport::statusKilobytes("VmHWM:") - before) / 1024.0;
        state.ResumeTiming();
    }
}

} // namespace

// Pairs run one after the other, five times each: the machine's load changes from second to
// second, so compare the medians of a pair.
BENCHMARK(RawCurlGet)->UseRealTime()->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SessionGet)->UseRealTime()->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SessionGetCallerSpins)->UseRealTime()->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(RawCurlMultiBatch)->UseRealTime()->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SessionBatch)->UseRealTime()->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
// One iteration per run, because each one builds and sends a 200 MB body.
BENCHMARK(SessionUpload200MB)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// Two runs: Arg(0) without the limit, then Arg(1) with it.
BENCHMARK(SessionHugeReply)->Arg(0)->Arg(1)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
