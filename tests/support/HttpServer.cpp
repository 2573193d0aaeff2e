/*
 * The server speaks HTTP/1.1 on top of LoopbackServer, which hands each connection to serve().
 * serve() loops until the connection ends: it reads a request, then answer() records it and picks
 * a route under the mutex, the handler runs outside the mutex, and the reply is written. Tests add
 * routes with on() and otherwise(), read recorded requests with received() or requestsFor(), and
 * can hold() answers until release() or destruction. Routes, flags and recorded requests are
 * shared between connections and guarded by `m_mutex`, and `m_released` wakes answers waiting on a
 * hold.
 */
#include "tests/support/HttpServer.h"

#include <cctype>
#include <strings.h>

namespace testsupport {

namespace {

// Statuses not listed still go out with their number, followed by the phrase "Answer".
const char* reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Answer";
    }
}

bool sameText(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

} // namespace

HttpServer::HttpServer()
    : m_loopback([this](int fd, LoopbackServer& loopback) { serve(fd, loopback); })
{
}

// Setting the stop flag wakes held answers so they do not wait out their full ten seconds.
HttpServer::~HttpServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_released.notify_all();
}

// Routes are tried in the order they were added and the first match wins. The pattern must match
// the whole decoded path, and an empty method matches any method.
void HttpServer::on(const std::string& method, const std::string& pattern, Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_routes.push_back({method, std::regex(pattern), std::move(handler)});
}

void HttpServer::otherwise(Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_otherwise = std::move(handler);
}

void HttpServer::setKeepAlive(bool keepAlive)
{
    std::lock_guard lock(m_mutex);
    m_keepAlive = keepAlive;
}

void HttpServer::setRecording(bool recording)
{
    std::lock_guard lock(m_mutex);
    m_recording = recording;
}

void HttpServer::hold()
{
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void HttpServer::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
    }
    m_released.notify_all();
}

std::vector<HttpRequest> HttpServer::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

// The filter runs over a copy taken under the lock, and only requests recorded while recording was
// on appear in it.
std::vector<HttpRequest> HttpServer::requestsFor(const std::string& pattern) const
{
    const std::regex expression(pattern);
    std::vector<HttpRequest> matching;
    for (auto& request : received())
        if (std::regex_match(request.path, expression))
            matching.push_back(request);
    return matching;
}

// `buffer` lives for the whole connection, so bytes past one request, such as a pipelined next
// request, are kept for the next call.
bool HttpServer::readRequest(int fd, LoopbackServer& loopback, std::string& buffer, HttpRequest& request)
{
    size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        // What cannot start a request (a TLS handshake, noise) gets a 400 at once, as a
        // server would answer it, rather than a wait for a head that never comes.
        if ((!buffer.empty() && !std::isupper((unsigned char)buffer[0])) || buffer.size() > (1 << 16)) {
            LoopbackServer::sendAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return false;
        }
        if (!loopback.readSome(fd, buffer))
            return false;
    }
    const std::string head = buffer.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    request.method = requestLine.substr(0, requestLine.find(' '));
    // Example: "GET /a%20b?x=1 HTTP/1.1" gives method "GET", target "/a%20b?x=1", version
    // "HTTP/1.1", path "/a b" and param x = "1".
    request.target = requestLine.substr(std::min(request.method.size() + 1, requestLine.size()));
    const size_t space = request.target.rfind(' ');
    if (space != std::string::npos)
        request.version = request.target.substr(space + 1);
    // With no second space the version stays empty, which later turns keep-alive off for this
    // request.
    request.target = request.target.substr(0, space);
    const size_t query = request.target.find('?');
    request.path = decodeFormText(request.target.substr(0, query), false);
    if (query != std::string::npos)
        readFormPairs(request.target.substr(query + 1), request.params);
    // Leading blanks of a value are trimmed and trailing ones kept. A line without a colon becomes
    // a name with an empty value.
    for (size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2; at < head.size();) {
        size_t end = head.find("\r\n", at);
        if (end == std::string::npos)
            end = head.size();
        const std::string line = head.substr(at, end - at);
        const size_t colon = line.find(':');
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        request.headers.emplace_back(line.substr(0, colon), value);
        at = end + 2;
    }
    buffer.erase(0, headEnd + 4);

    // The interim answer is sent before the body is read, because a client that sent this header
    // may hold its body back until it arrives.
    if (sameText(request.header("Expect"), "100-continue"))
        LoopbackServer::sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    if (sameText(request.header("Transfer-Encoding"), "chunked")) {
        for (;;) {
            size_t sizeEnd;
            while ((sizeEnd = buffer.find("\r\n")) == std::string::npos)
                if (!loopback.readSome(fd, buffer))
                    return false;
            // The size is hex, and stoul stops at any extension, so "1a;x" gives 26. The zero-size
            // chunk ends the body, and its trailing CRLF is consumed with it.
            const size_t size = std::stoul(buffer.substr(0, sizeEnd), nullptr, 16);
            while (buffer.size() < sizeEnd + 2 + size + 2)
                if (!loopback.readSome(fd, buffer))
                    return false;
            request.body.append(buffer, sizeEnd + 2, size);
            buffer.erase(0, sizeEnd + 2 + size + 2);
            if (size == 0)
                break;
        }
    } else {
        const std::string lengthField = request.header("Content-Length");
        // Without Content-Length or chunking the body is taken as empty.
        const size_t length = lengthField.empty() ? 0 : std::stoul(lengthField);
        while (buffer.size() < length)
            if (!loopback.readSome(fd, buffer))
                return false;
        request.body = buffer.substr(0, length);
        buffer.erase(0, length);
    }

    const std::string type = request.header("Content-Type");
    // Query pairs are already in `params`, so they win over form fields of the same name.
    if (type.rfind("application/x-www-form-urlencoded", 0) == 0) {
        readFormPairs(request.body, request.params);
    } else if (type.rfind("multipart/form-data", 0) == 0) {
        // The boundary runs up to the next ';' and loses surrounding quotes, so
        // `multipart/form-data; boundary="xyz"` gives xyz.
        const size_t at = type.find("boundary=");
        if (at != std::string::npos) {
            std::string boundary = type.substr(at + 9);
            boundary = boundary.substr(0, boundary.find(';'));
            if (boundary.size() >= 2 && boundary.front() == '"')
                boundary = boundary.substr(1, boundary.size() - 2);
            request.parts = readMultipart(request.body, boundary);
        }
    }
    request.at = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
    return true;
}

// The request is recorded before the hold wait, so a test sees a held request in received() while
// it is still unanswered.
HttpReply HttpServer::answer(HttpRequest& request)
{
    Handler handler;
    {
        std::unique_lock lock(m_mutex);
        if (m_recording)
            m_received.push_back(request);
        // A hold never delays an answer by more than ten seconds, even without release().
        m_released.wait_for(lock, std::chrono::seconds(10), [this] { return !m_held || m_stopping; });
        // HEAD is routed as GET; serve() leaves out the body when it writes the reply.
        const std::string method = request.method == "HEAD" ? "GET" : request.method;
        for (const auto& route : m_routes) {
            std::smatch match;
            if ((route.method.empty() || route.method == method) && std::regex_match(request.path, match, route.pattern)) {
                request.matches.assign(match.begin(), match.end());
                handler = route.handler;
                break;
            }
        }
        if (!handler)
            handler = m_otherwise;
    }
    // The handler runs after the lock is released, because the mutex is not recursive and a
    // handler calling received() or on() would otherwise deadlock.
    HttpReply reply;
    if (handler) {
        handler(request, reply);
    } else {
        reply.status = 404;
        reply.setContent("not here", "text/plain");
    }
    return reply;
}

void HttpServer::serve(int fd, LoopbackServer& loopback)
{
    std::string buffer; // bytes that came after the request read last
    for (;;) {
        HttpRequest request;
        if (!readRequest(fd, loopback, buffer, request))
            return;
        const HttpReply reply = answer(request);
        if (reply.drop)
            return;
        // If the loopback server stops during the delay, the connection is abandoned without a
        // reply.
        if (reply.delay > 0 && loopback.waitForStop(reply.delay))
            return;
        bool keepAlive;
        {
            std::lock_guard lock(m_mutex);
            keepAlive = m_keepAlive;
        }
        // Keep-alive needs all three: the server setting, an HTTP/1.1 request line, and no
        // "Connection: close" from the client, so an HTTP/1.0 client always gets its connection
        // closed.
        keepAlive = keepAlive && request.version == "HTTP/1.1" && !sameText(request.header("Connection"), "close");
        std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
        for (const auto& [name, value] : reply.headers)
            answer += name + ": " + value + "\r\n";
        // 1xx, 204 and 304 replies get no Content-Length and no body. A HEAD reply gets the length
        // of the body it would have had, but not the body.
        const bool bodiless = reply.status < 200 || reply.status == 204 || reply.status == 304;
        if (!bodiless)
            answer += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        if (!keepAlive)
            answer += "Connection: close\r\n";
        answer += "\r\n";
        if (!bodiless && request.method != "HEAD")
            answer += reply.body;
        // A failed write and a non-keep-alive reply both end the connection here.
        if (!LoopbackServer::sendAll(fd, answer) || !keepAlive)
            return;
    }
}

} // namespace testsupport
