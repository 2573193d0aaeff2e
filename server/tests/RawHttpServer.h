/*
 * Accepts loopback connections on a worker thread and records each complete request before
 * answering it. The worker polls the listener every 20 ms and checks m_stop between polls; the
 * destructor sets that flag and joins the thread. Each request is parsed, stored under m_mutex for
 * received() to copy out, and then handed to the responder, whose Answer is written back as the
 * reply. The responder and any delay run on that same thread, so a slow answer holds up every
 * later connection.
 */
#pragma once
// An HTTP/1.1 server on 127.0.0.1 (port picked by the system) that keeps each request's body
// exactly as the bytes came, for uploads whose multipart layout no ordinary parser keeps.
// One connection at a time on a thread of its own; every answer closes its connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>
#include <thread>
#include <vector>

class RawHttpServer {
public:
    struct Request {
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        // None of the same name (any case) gives "".
        std::string header(const std::string& name) const
        {
            for (const auto& [key, value] : headers)
                if (strcasecmp(key.c_str(), name.c_str()) == 0)
                    return value;
            return {};
        }
        // Uses the same case-insensitive match as header, but tells a present empty value apart
        // from a missing field.
        bool has(const std::string& name) const
        {
            for (const auto& field : headers)
                if (strcasecmp(field.first.c_str(), name.c_str()) == 0)
                    return true;
            return false;
        }
    };
    struct Answer {
        int status = 200;
        std::string body;
        // The request is already stored when this wait starts, so received() shows it while the
        // client is still waiting.
        double delaySeconds = 0; // waited after the body has been read
    };
    using Responder = std::function<Answer(const Request&)>;

    explicit RawHttpServer(Responder responder) : m_responder(std::move(responder))
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listener, 16);
        socklen_t length = sizeof address;
        // The zeroed address has port 0, so the system picks a port; getsockname reads the chosen
        // one back.
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // The thread starts last, after the listener and m_port are set, because serve reads
        // m_listener.
        m_thread = std::thread([this] { serve(); });
    }
    ~RawHttpServer()
    {
        // serve checks m_stop at least every 20 ms while idle, but a connection being handled can
        // keep join waiting for as long as readMore keeps getting data.
        m_stop = true;
        m_thread.join();
        close(m_listener);
    }

    int port() const { return m_port; }
    std::vector<Request> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd ready {m_listener, POLLIN, 0};
            // The 20 ms timeout keeps the loop returning to check m_stop instead of blocking in
            // accept.
            if (poll(&ready, 1, 20) <= 0)
                continue;
            int connection = accept(m_listener, nullptr, nullptr);
            if (connection >= 0) {
                handle(connection);
                close(connection);
            }
        }
    }

    // Reads until `done` holds or the peer stops sending for a second.
    bool readMore(int connection, std::string& buffer)
    {
        pollfd ready {connection, POLLIN, 0};
        // Returns false after one second without data, on a closed peer or on a receive error. The
        // caller then drops the request without recording it.
        if (poll(&ready, 1, 1000) <= 0)
            return false;
        char chunk[65536];
        ssize_t got = recv(connection, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(got));
        return true;
    }

    void handle(int connection)
    {
        std::string buffer;
        size_t headerEnd;
        // Reads until the blank line that ends the headers is in the buffer. Bytes read past it
        // already belong to the body.
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos)
            if (!readMore(connection, buffer))
                return;
        Request request;
        size_t lineStart = 0;
        size_t lineEnd = buffer.find("\r\n");
        const std::string requestLine = buffer.substr(0, lineEnd);
        request.method = requestLine.substr(0, requestLine.find(' '));
        // The method is the text before the first space, and the target runs up to the last space.
        // For example, "POST /a?b=1 HTTP/1.1" gives "POST" and "/a?b=1".
        request.target = requestLine.substr(request.method.size() + 1);
        request.target = request.target.substr(0, request.target.rfind(' '));
        for (lineStart = lineEnd + 2; lineStart < headerEnd; lineStart = lineEnd + 2) {
            lineEnd = buffer.find("\r\n", lineStart);
            const std::string line = buffer.substr(lineStart, lineEnd - lineStart);
            const size_t colon = line.find(':');
            // Only leading spaces of the value are trimmed. Names keep their case and order, and
            // repeated fields are all kept.
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            request.headers.emplace_back(line.substr(0, colon), value);
        }
        // Prepending "0" makes a missing header parse as 0, and "12" becomes "012", which is 12.
        const size_t length = std::stoul("0" + request.header("Content-Length"));
        if (strcasecmp(request.header("Expect").c_str(), "100-continue") == 0)
            sendAll(connection, "HTTP/1.1 100 Continue\r\n\r\n");
        std::string body = buffer.substr(headerEnd + 4);
        while (body.size() < length)
            if (!readMore(connection, body))
                return;
        // Bytes beyond Content-Length that came in the same read are dropped.
        request.body = body.substr(0, length);
        {
            std::lock_guard lock(m_mutex);
            m_received.push_back(request);
        }
        const Answer answer = m_responder(request);
        if (answer.delaySeconds > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(answer.delaySeconds));
        sendAll(connection, "HTTP/1.1 " + std::to_string(answer.status) + " Answer\r\nContent-Length: "
                                + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n"
                                + answer.body);
    }

    static void sendAll(int connection, const std::string& bytes)
    {
        for (size_t sent = 0; sent < bytes.size();) {
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. On an error, the rest of the
            // reply is not sent.
            ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }

    Responder m_responder;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
    // mutable so that received() can lock it inside a const method; it guards m_received between
    // the serving thread and the test thread.
    mutable std::mutex m_mutex;
    std::vector<Request> m_received;
};
