/*
 * Binds a listening socket to the loopback address with port 0, reads back the port the system
 * chose, and runs an acceptor thread that gives each accepted socket its own thread running the
 * script. The connection thread closes the socket and marks itself done, and the acceptor joins
 * finished threads on each turn. Accepts and reads poll in 50 ms slices, so setting the stopping
 * flag ends them within one slice. The destructor sets that flag and joins the acceptor before
 * joining the connection threads that remain.
 */
#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace testsupport {

LoopbackServer::LoopbackServer(Script script)
    : m_script(std::move(script))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialised, so the port is 0 and bind lets the system pick one; getsockname then
    // overwrites the address with the one actually bound.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listener, 128) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the loopback server could not listen");
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer()
{
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the mutex, so a script in waitForStop cannot test it and then miss
        // the notify that follows.
        m_stopping = true;
    }
    m_stopped.notify_all();
    // The acceptor is joined first, so no connection is added to the list while it is walked.
    m_acceptor.join();
    for (auto& connection : m_connections)
        connection.thread.join();
    ::close(m_listener);
}

std::string LoopbackServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void LoopbackServer::acceptLoop()
{
    while (!m_stopping) {
        reapFinished();
        if (!waitReadable(m_listener))
            continue;
        const int fd = ::accept(m_listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ++connections;
        // A std::list keeps each element's address while others are added or erased, so the
        // reference the lambda holds stays valid until reapFinished erases this element after the
        // join.
        auto& connection = m_connections.emplace_back();
        connection.thread = std::thread([this, fd, &connection] {
            m_script(fd, *this);
            ::close(fd);
            connection.done = true;
        });
    }
}

// A long run (a benchmark) opens many connections: their threads are joined as they end.
void LoopbackServer::reapFinished()
{
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (it->done) {
            it->thread.join();
            it = m_connections.erase(it);
        } else {
            ++it;
        }
    }
}

bool LoopbackServer::waitReadable(int fd)
{
    while (!m_stopping) {
        pollfd ready {fd, POLLIN, 0};
        // A timeout returns 0 and EINTR is retried, so both only loop back to check the stopping
        // flag again.
        const int n = ::poll(&ready, 1, 50);
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
    return false;
}

std::string LoopbackServer::readRequestHead(int fd)
{
    // A byte at a time: what follows the head stays unread for the script.
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) {
        char c;
        // A stop or a closed stream in the middle of a head gives an empty string, and the bytes
        // read so far are lost.
        if (!waitReadable(fd) || ::recv(fd, &c, 1, 0) != 1)
            return {};
        head += c;
    }
    return head;
}

bool LoopbackServer::readSome(int fd, std::string& buffer)
{
    if (!waitReadable(fd))
        return false;
    char chunk[65536];
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    // 0 means the peer closed the stream and a negative value means an error; both end the read.
    if (got <= 0)
        return false;
    buffer.append(chunk, size_t(got));
    return true;
}

bool LoopbackServer::sendAll(int fd, const std::string& bytes)
{
    for (size_t sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE. The loop
        // resends the rest after a partial send.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

void LoopbackServer::resetConnection(int fd)
{
    // Linger on with a zero timeout makes close abort the connection and drop any unsent data.
    linger option {1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
}

bool LoopbackServer::waitForStop(double seconds)
{
    std::unique_lock lock(m_mutex);
    // The predicate makes a stop set before the wait return at once and ignores spurious wakeups.
    return m_stopped.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_stopping.load(); });
}

} // namespace testsupport
