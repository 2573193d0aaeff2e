#pragma once
// The loopback HTTP server set up for the cache tests and benchmarks: answers each path as it
// is told (unknown paths get 404), counts the requests and keeps the header fields of the
// latest one per path, and can hold answers back to keep downloads in flight. A second port
// accepts connections and closes them without a word, for downloads that get no answer.

#include "tests/support/HttpServer.h"
#include "tests/support/LoopbackServer.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

    std::string url(const std::string& path) const { return m_server.url(path); }
    // An address on the port that closes every connection unanswered.
    std::string closingURL(const std::string& path) const { return m_closing.url(path); }

    void setReply(const std::string& path, Reply reply);
    int requestCount(const std::string& path) const;
    int totalRequests() const;
    // Header fields of the latest request for `path`, names in lower case.
    std::map<std::string, std::string> lastHeaders(const std::string& path) const;

    // While held, answers wait (up to ten seconds) for `release`.
    void hold() { m_server.hold(); }
    void release() { m_server.release(); }

private:
    std::vector<testsupport::HttpRequest> requestsFor(const std::string& path) const;

    mutable std::mutex m_mutex;
    std::map<std::string, Reply> m_replies;
    testsupport::HttpServer m_server;
    testsupport::LoopbackServer m_closing;
};
