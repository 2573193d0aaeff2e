/*
 * Serves the cache tests with an HttpServer whose one catch-all GET route answers from per-path
 * replies set by setReply, plus a LoopbackServer whose script reads once and lets the socket close
 * unanswered. Handlers run on connection threads, so the reply map is guarded by m_mutex. Counts
 * and headers come from the requests HttpServer records.
 */
#include "tests/support/PelkCacheTestServer.h"

#include <algorithm>
#include <cctype>

#include <sys/socket.h>

namespace {

std::string lowerCased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

PelkCacheTestServer::PelkCacheTestServer()
    : m_closing([](int fd, testsupport::LoopbackServer&) {
        char buffer[4096];
        (void)::recv(fd, buffer, sizeof buffer, 0);
    })
{
    // One request per connection, as the site's server answers.
    m_server.setKeepAlive(false);
    // The pattern matches every path, and HEAD comes here too. The path carries no query, so
    // "/a?x=1" looks up "/a".
    m_server.get(R"(.*)", [this](const testsupport::HttpRequest& request, testsupport::HttpReply& response) {
        std::lock_guard lock(m_mutex);
        auto found = m_replies.find(request.path);
        if (found == m_replies.end()) {
            response.status = 404;
            response.setContent("not here", "text/plain");
            return;
        }
        const Reply& reply = found->second;
        response.status = reply.status;
        if (reply.etag)
            response.setHeader("ETag", *reply.etag);
        if (reply.lastModified)
            response.setHeader("Last-Modified", *reply.lastModified);
        if (reply.cacheControl)
            response.setHeader("Cache-Control", *reply.cacheControl);
        // A 304 gets no body, but its validators are still sent.
        if (reply.status != 304)
            response.setContent(reply.body, "application/octet-stream");
    });
}

void PelkCacheTestServer::setReply(const std::string& path, Reply reply)
{
    std::lock_guard lock(m_mutex);
    m_replies[path] = std::move(reply);
}

std::vector<testsupport::HttpRequest> PelkCacheTestServer::requestsFor(const std::string& path) const
{
    auto requests = m_server.received();
    // Paths are compared exactly, not as a regular expression.
    std::erase_if(requests, [&](const auto& request) { return request.path != path; });
    return requests;
}

int PelkCacheTestServer::requestCount(const std::string& path) const
{
    return int(requestsFor(path).size());
}

int PelkCacheTestServer::totalRequests() const
{
    // The closing port records nothing, so each connection it accepted counts as one request: 2
    // recorded plus 1 closed gives 3.
    return int(m_server.received().size()) + m_closing.connections;
}

std::map<std::string, std::string> PelkCacheTestServer::lastHeaders(const std::string& path) const
{
    std::map<std::string, std::string> headers;
    const auto requests = requestsFor(path);
    if (!requests.empty())
        for (const auto& [name, value] : requests.back().headers)
            headers[lowerCased(name)] = value;
    return headers;
}
