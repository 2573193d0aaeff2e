#pragma once
// A real HTTP server on 127.0.0.1 (a port the system picks) for the cache tests: answers each
// path as it is told (unknown paths get 404), counts the requests and keeps the header fields of
// the latest one per path, and can hold answers back to keep downloads in flight. A second
// port accepts connections and closes them without a word, for downloads that get no answer.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace httplib { class Server; }

class PelkCacheTestServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::optional<std::string> etag;
        std::optional<std::string> lastModified;
        std::optional<std::string> cacheControl;
    };

    PelkCacheTestServer();
    ~PelkCacheTestServer();

    std::string url(const std::string& path) const;
    // An address on the port that closes every connection unanswered.
    std::string closingURL(const std::string& path) const;

    void setReply(const std::string& path, Reply reply);
    int requestCount(const std::string& path) const;
    int totalRequests() const;
    // Header fields of the latest request for `path`, names in lower case.
    std::map<std::string, std::string> lastHeaders(const std::string& path) const;

    // While held, answers wait (up to ten seconds) for `release`.
    void hold();
    void release();

    PelkCacheTestServer(const PelkCacheTestServer&) = delete;
    PelkCacheTestServer& operator=(const PelkCacheTestServer&) = delete;

private:
    void acceptAndClose();

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_serverThread;
    int m_port = 0;

    int m_closingSocket = -1;
    int m_closingPort = 0;
    std::thread m_closingThread;
    bool m_stopping = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
    std::map<std::string, Reply> m_replies;
    std::map<std::string, int> m_counts;
    std::map<std::string, std::map<std::string, std::string>> m_headers;
    int m_total = 0;
};
