#pragma once
// An HTTP/1.1 server on 127.0.0.1 for the tests and benchmarks, listening from construction.
// Each connection has a thread of its own, so slow answers overlap. Routes match the path
// (without the query) by regular expression per method, GET routes answer HEAD too, and a
// path no route takes gets the fallback (404 unless set). Every request is recorded, bytes as
// they came, before its handler runs, so a client's completion always finds it recorded. A
// reply may wait (`delay`) or drop the connection unanswered; `hold` keeps every answer back
// until `release`. Connections are kept alive unless told otherwise or the client says close.

#include "tests/support/HttpMessage.h"
#include "tests/support/LoopbackServer.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace testsupport {

class HttpServer {
public:
    using Handler = std::function<void(const HttpRequest&, HttpReply&)>;

    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return m_loopback.port(); }
    std::string url(const std::string& path) const { return m_loopback.url(path); }

    // Routes may be added at any time; the first that matches answers.
    void on(const std::string& method, const std::string& pattern, Handler handler);
    void get(const std::string& pattern, Handler handler) { on("GET", pattern, std::move(handler)); }
    void post(const std::string& pattern, Handler handler) { on("POST", pattern, std::move(handler)); }
    void any(const std::string& pattern, Handler handler) { on("", pattern, std::move(handler)); }
    void otherwise(Handler handler);

    // false: one request per connection, each answer saying "Connection: close".
    void setKeepAlive(bool keepAlive);
    // false: requests are not recorded (a benchmark's millions of them).
    void setRecording(bool recording);
    // While held, answers wait (up to ten seconds) for `release`.
    void hold();
    void release();

    std::vector<HttpRequest> received() const;
    // The recorded requests whose path matches `pattern`.
    std::vector<HttpRequest> requestsFor(const std::string& pattern) const;
    int connections() const { return m_loopback.connections; }

private:
    struct Route {
        std::string method; // empty: any
        std::regex pattern;
        Handler handler;
    };
    void serve(int fd, LoopbackServer& loopback);
    // Reads one request from `buffer` and the connection; false when the connection ends first.
    bool readRequest(int fd, LoopbackServer& loopback, std::string& buffer, HttpRequest& request);
    HttpReply answer(HttpRequest& request);

    const std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
    bool m_stopping = false;
    bool m_keepAlive = true;
    bool m_recording = true;
    std::vector<Route> m_routes;
    Handler m_otherwise;
    std::vector<HttpRequest> m_received;
    LoopbackServer m_loopback; // last: its threads stop before the members they use go
};

} // namespace testsupport
