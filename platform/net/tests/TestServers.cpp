#include "TestServers.h"

#include "platform/foundation/RunLoop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace nettest {

HttpServer::HttpServer() = default;

void HttpServer::start()
{
    // The port is chosen by the OS and known before the listening thread starts, so url() is
    // usable as soon as start returns.
    m_port = server.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until server.stop(), which is why it runs on its own thread.
    m_thread = std::thread([this] { server.listen_after_bind(); });
}

HttpServer::~HttpServer()
{
    // Stop must come before join, or the join would wait on a listen loop that never returns.
    server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::string HttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

RawServer::RawServer(std::function<void(int, RawServer&)> script)
    : m_script(std::move(script))
{
    // The zeroed address leaves sin_port at 0, so bind takes any free loopback port; getsockname
    // then reads the chosen port back into m_port.
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_listener, 64);
    socklen_t length = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] {
        while (!m_stopping) {
            // The 50 ms poll timeout makes the loop recheck m_stopping at least that often, so
            // destruction never waits on a blocking accept.
            pollfd p {m_listener, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int fd = accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            // Counted as soon as the socket is accepted, before its script runs.
            ++connections;
            // m_threads is only touched under the mutex; the destructor joins the acceptor before
            // walking the vector, so no thread is added during that walk.
            std::lock_guard lock(m_mutex);
            m_threads.emplace_back([this, fd] {
                m_script(fd, *this);
                // The script owns fd until it returns; a script that called resetConnection turns
                // this close into an RST.
                close(fd);
            });
        }
    });
}

RawServer::~RawServer()
{
    {
        // Setting the flag under the same mutex waitForStop waits on keeps a waiter from checking
        // the predicate and then missing the notify.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    // The acceptor goes first, so no new connection thread appears while the others are being
    // joined.
    m_acceptor.join();
    for (auto& thread : m_threads)
        thread.join();
    close(m_listener);
}

std::string RawServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string RawServer::readRequestHead(int fd)
{
    std::string head;
    char c;
    // Reads one byte at a time, so nothing after the blank line is taken from the socket; the
    // script can still read a body itself.
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd p {fd, POLLIN, 0};
        if (m_stopping)
            return {};
        if (poll(&p, 1, 50) <= 0)
            continue;
        // A return of 0 (peer closed) or an error ends the read with an empty head.
        if (recv(fd, &c, 1, 0) != 1)
            return {};
        head += c;
    }
    return head;
}

bool RawServer::sendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // for the test process; short writes loop on the remainder.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

void RawServer::resetConnection(int fd)
{
    // Linger enabled with a zero timeout makes the later close() discard unsent data and send an
    // RST instead of a FIN.
    linger option {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
}

bool RawServer::waitForStop(double seconds)
{
    std::unique_lock lock(m_mutex);
    // Returns the predicate's value, so a timeout without stopping gives false.
    return m_stopped.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_stopping.load(); });
}

ns::DataTaskCompletion Completions::handler()
{
    return [this](std::optional<ns::Bytes> data, std::optional<ns::HTTPURLResponse> response,
               std::optional<ns::URLError> error) {
        // Records whether the callback ran on the main thread, and which thread it was, at the
        // moment the completion fires.
        Outcome outcome {std::move(data), std::move(response), std::move(error), ns::isMainThread(),
            std::this_thread::get_id()};
        std::lock_guard lock(m_mutex);
        m_outcomes.push_back(std::move(outcome));
        m_arrived.notify_all();
    };
}

bool Completions::waitFor(size_t count, double seconds)
{
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_outcomes.size() >= count; });
}

std::vector<Outcome> Completions::outcomes()
{
    std::lock_guard lock(m_mutex);
    return m_outcomes;
}

size_t Completions::count()
{
    std::lock_guard lock(m_mutex);
    return m_outcomes.size();
}

Outcome run(ns::URLSession& session, const ns::URLRequest& request)
{
    // Shared with the handler: a late completion after the watchdog must find it alive.
    auto completions = std::make_shared<Completions>();
    // The inner handler captures only a raw this; capturing the shared_ptr alongside it is what
    // keeps that pointer valid.
    session.dataTask(request, [completions, handler = completions->handler()](auto data, auto response, auto error) {
        handler(std::move(data), std::move(response), std::move(error));
    })->resume();
    if (!completions->waitFor(1))
        return Outcome {std::nullopt, std::nullopt, ns::URLError(ns::URLError::Code::Unknown, "test watchdog fired")};
    // A copy of the first completion; any later ones are ignored.
    return completions->outcomes().front();
}

ns::URLRequest request(const std::string& url, const std::string& method)
{
    // The URL must parse, since the optional is dereferenced without a check.
    auto parsed = ns::URL::parse(url);
    ns::URLRequest request(*parsed);
    request.setHTTPMethod(method);
    return request;
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "nettest-XXXXXX").string();
    // mkdtemp rewrites the six X's in place, which is why the pattern is a mutable string passed
    // by data().
    m_path = mkdtemp(pattern.data());
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace nettest
