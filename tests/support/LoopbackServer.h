#pragma once
// A TCP server on 127.0.0.1 at a port the system picks, for the tests and benchmarks. Every
// accepted connection runs `script` on a thread of its own, so connections are served at once.
// The destructor stops accepting, wakes every script that waits (`waitForStop`, reads) and
// joins all their threads. HttpServer speaks HTTP on top of it; a test that needs bytes no
// server would send (faults, cut bodies, silence) writes the script itself.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class LoopbackServer {
public:
    using Script = std::function<void(int fd, LoopbackServer&)>;

    explicit LoopbackServer(Script script);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return m_port; }
    std::string url(const std::string& path) const; // "http://127.0.0.1:port" + path

    // Helpers for scripts.
    // Up to and including the blank line; empty at the end of the stream or when stopping.
    std::string readRequestHead(int fd);
    // Appends what arrived; false at the end of the stream or when stopping.
    bool readSome(int fd, std::string& buffer);
    static bool sendAll(int fd, const std::string& bytes);
    static void resetConnection(int fd); // the close that follows sends an RST
    // Blocks until the server stops or `seconds` pass; true when stopping.
    bool waitForStop(double seconds);
    bool stopping() const { return m_stopping; }

    std::atomic<int> connections {0}; // accepted so far

private:
    struct Connection {
        std::thread thread;
        std::atomic<bool> done {false};
    };
    void acceptLoop();
    void reapFinished();
    // Waits until `fd` can be read; false when stopping.
    bool waitReadable(int fd);

    Script m_script;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping {false};
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::list<Connection> m_connections; // touched by the acceptor, then by the destructor
    std::thread m_acceptor;
};

} // namespace testsupport
