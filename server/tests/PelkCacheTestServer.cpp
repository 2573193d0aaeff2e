/*
 * Runs a cpp-httplib server and a raw listening socket, both on loopback. Every GET first records
 * the request under m_mutex: the total, the count for its path, and its lower-cased header fields.
 * It then waits while held, and finally answers from m_replies or with 404. The constructor binds
 * both ports, starts one thread for each, and waits until the HTTP server runs. The destructor
 * sets m_stopping, wakes waiting handlers, stops the server and ends the accept loop, joining both
 * threads before the socket is closed.
 */
#include "server/tests/PelkCacheTestServer.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace {

// Storing header names in lower case lets tests look up a field such as "if-none-match" whatever
// case the client sent. The unsigned char parameter keeps tolower's argument in range.
std::string lowerCased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

PelkCacheTestServer::PelkCacheTestServer()
    : m_server(std::make_unique<httplib::Server>())
{
    // Enough workers for ten held downloads at once and then some.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(24); };
    // One request per connection: a kept-alive connection would hold `stop` for its time-out.
    m_server->set_keep_alive_max_count(1);
    // The pattern matches every path, so unknown paths still reach this handler and are counted
    // before their 404.
    m_server->Get(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
        std::unique_lock lock(m_mutex);
        ++m_total;
        ++m_counts[request.path];
        auto& headers = m_headers[request.path];
        // Only the latest request's fields are kept for a path; without the clear, a field sent by
        // an earlier request would linger.
        headers.clear();
        for (const auto& [name, value] : request.headers)
            headers[lowerCased(name)] = value;
        // The request is counted before this wait, so a test can see that a held request arrived.
        // The lock is released while waiting, so hold, release and setReply can still run. The
        // wait ends on release, on stop, or after ten seconds regardless.
        m_released.wait_for(lock, std::chrono::seconds(10), [this] { return !m_held || m_stopping; });
        // The reply is looked up after the wait, so a reply set while the request was held is the
        // one sent.
        auto found = m_replies.find(request.path);
        if (found == m_replies.end()) {
            response.status = 404;
            response.set_content("not here", "text/plain");
            return;
        }
        const Reply& reply = found->second;
        response.status = reply.status;
        if (reply.etag)
            response.set_header("ETag", *reply.etag);
        if (reply.lastModified)
            response.set_header("Last-Modified", *reply.lastModified);
        if (reply.cacheControl)
            response.set_header("Cache-Control", *reply.cacheControl);
        // A 304 carries no body.
        if (reply.status != 304)
            response.set_content(reply.body, "application/octet-stream");
    });
    // The system picks the port; a failed bind gives a value that is not positive.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the test server found no port");
    m_serverThread = std::thread([this] { m_server->listen_after_bind(); });

    // The zeroed address has port 0, so the system picks the port; getsockname below reads back
    // which one it chose.
    m_closingSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_closingSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_closingSocket, 16) != 0
        || ::getsockname(m_closingSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the closing socket could not listen");
    m_closingPort = ntohs(address.sin_port);
    m_closingThread = std::thread([this] { acceptAndClose(); });
    // The constructor returns only once the server is accepting, so a test's first request is not
    // refused.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// m_stopping is set under the lock before the notify, so a handler in the wait sees it and answers
// at once. The accept loop checks m_stopping after each poll of at most 50 ms. The socket is
// closed only after that thread has been joined.
PelkCacheTestServer::~PelkCacheTestServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_released.notify_all();
    m_server->stop();
    m_serverThread.join();
    ::shutdown(m_closingSocket, SHUT_RDWR);
    m_closingThread.join();
    ::close(m_closingSocket);
}

// Polls the raw socket for up to 50 ms per round so that m_stopping is rechecked often. Each
// connection is counted in m_total, so totalRequests includes these connections. The loop reads
// once, at most 4096 bytes, and closes without writing anything, so the client gets no reply. A
// poll or accept error ends the loop.
void PelkCacheTestServer::acceptAndClose()
{
    for (;;) {
        pollfd fd {m_closingSocket, POLLIN, 0};
        if (::poll(&fd, 1, 50) < 0)
            return;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
        }
        // A time-out or another event just goes round again.
        if (!(fd.revents & POLLIN))
            continue;
        int client = ::accept(m_closingSocket, nullptr, nullptr);
        if (client < 0)
            return;
        {
            std::lock_guard lock(m_mutex);
            ++m_total;
        }
        char buffer[4096];
        (void)::recv(client, buffer, sizeof buffer, 0);
        ::close(client);
    }
}

// `path` is appended as is, so it should begin with '/'.
std::string PelkCacheTestServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string PelkCacheTestServer::closingURL(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_closingPort) + path;
}

void PelkCacheTestServer::setReply(const std::string& path, Reply reply)
{
    std::lock_guard lock(m_mutex);
    // This replaces any earlier reply for the path, including for requests already waiting in a
    // hold.
    m_replies[path] = std::move(reply);
}

int PelkCacheTestServer::requestCount(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_counts.find(path);
    return found == m_counts.end() ? 0 : found->second;
}

int PelkCacheTestServer::totalRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_total;
}

std::map<std::string, std::string> PelkCacheTestServer::lastHeaders(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_headers.find(path);
    // Returns a copy, so the caller reads it without the lock; a path never requested gives an
    // empty map.
    return found == m_headers.end() ? std::map<std::string, std::string>() : found->second;
}

// Affects handlers that reach the wait after this point; one already past the wait still answers.
void PelkCacheTestServer::hold()
{
    std::lock_guard lock(m_mutex);
    m_held = true;
}

// The flag is cleared under the lock and the notify comes after unlocking; waiting handlers
// recheck the flag and answer.
void PelkCacheTestServer::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
    }
    m_released.notify_all();
}
