#pragma once
// A real HTTP server on 127.0.0.1 at a port the system picks, run on a thread of its own for
// one test. It records every request it receives; routes are added before `start`.

#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ReceivedRequest {
    std::string method;
    std::string target; // path and query as they came, undecoded
    httplib::Headers headers;
    std::string body;

    bool has(const std::string& header) const { return headers.find(header) != headers.end(); }
    std::string header(const std::string& name) const
    {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

class LoopbackServer {
public:
    using Responder = std::function<void(const httplib::Request&, httplib::Response&)>;

    // One request per connection, so stopping never waits on a kept-alive client.
    LoopbackServer() { m_server.set_keep_alive_max_count(1); }
    ~LoopbackServer()
    {
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    // Each request is recorded before its responder runs, so the client's completion always
    // finds it recorded.
    void get(const std::string& pattern, Responder responder)
    {
        m_server.Get(pattern, recorded(std::move(responder)));
    }
    void post(const std::string& pattern, Responder responder)
    {
        m_server.Post(pattern, recorded(std::move(responder)));
    }

    int start()
    {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_port;
    }
    int port() const { return m_port; }

    std::vector<ReceivedRequest> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    httplib::Server::Handler recorded(Responder responder)
    {
        return [this, responder](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(m_mutex);
                m_received.push_back({request.method, request.target, request.headers, request.body});
            }
            responder(request, response);
        };
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<ReceivedRequest> m_received;
};
