#pragma once
// Servers on loopback for the session's tests: cpp-httplib for well-formed answers and a raw
// socket server whose script decides what each connection gets (faults, delays, cut bodies).
// Both pick their port from the OS and stop (joining every thread) when destroyed.

#include "platform/net/URLSession.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

class HttpServer {
public:
    HttpServer(); // routes are added to `server` before `start`
    ~HttpServer();
    void start();
    std::string url(const std::string& path) const; // "http://127.0.0.1:port" + path
    httplib::Server server;

private:
    int m_port = 0;
    std::thread m_thread;
};

class RawServer {
public:
    // `script` runs once per accepted connection, on a thread of its own.
    explicit RawServer(std::function<void(int fd, RawServer&)> script);
    ~RawServer();
    std::string url(const std::string& path) const;
    int port() const { return m_port; }

    // Helpers for scripts.
    // Up to and including the blank line; empty at the end of the stream or when stopping.
    std::string readRequestHead(int fd);
    static bool sendAll(int fd, const std::string& bytes);
    static void resetConnection(int fd); // close with an RST
    // Blocks until the server is destroyed or `seconds` pass; true when stopping.
    bool waitForStop(double seconds);
    std::atomic<int> connections {0};

private:
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping {false};
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
    std::function<void(int, RawServer&)> m_script;
};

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

// Runs one request to its completion (10 s watchdog).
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
