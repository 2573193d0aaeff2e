#pragma once
// What the session's tests share: completions collected across threads, one request run to its
// end, a temporary folder, and the loopback servers (an HTTP server for well-formed answers, a
// raw one whose script decides what each connection gets: faults, delays, cut bodies).

#include "platform/net/URLSession.h"
#include "tests/support/HttpServer.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::HttpServer;
using testsupport::LoopbackServer;

// What one completion received, and where it ran.
struct Outcome {
    std::optional<ns::Bytes> data;
    std::optional<ns::HTTPURLResponse> response;
    std::optional<ns::URLError> error;
    bool onMainThread = false;
    std::thread::id thread;
    int status() const { return response ? response->statusCode() : 0; }
    std::string body() const { return data ? std::string(data->begin(), data->end()) : std::string(); }
};

// Collects completions from the worker thread; the test thread waits for them.
class Completions {
public:
    ns::DataTaskCompletion handler();
    // Waits until `count` completions arrived (false after `seconds`). The default is a
    // watchdog, generous for a loaded or sanitized run: an answer ends the wait at once.
    bool waitFor(size_t count, double seconds = 60);
    std::vector<Outcome> outcomes();
    size_t count();

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Outcome> m_outcomes;
};

// Runs one request to its completion; after the watchdog of `Completions::waitFor` (60 s) it
// gives up with an error saying so.
Outcome run(ns::URLSession& session, const ns::URLRequest& request);
ns::URLRequest request(const std::string& url, const std::string& method = "GET");

// A fresh folder under the system's temporary folder, removed by the destructor.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace nettest
