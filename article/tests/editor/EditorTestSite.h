#pragma once
// A stand-in for the site's article paths on a real loopback HTTP server, for the editor's
// save: creation and update of an article, the full article, media uploads, order, caption and
// removal. It answers as the site does unless a test makes a path answer otherwise (a status
// and body, or a delay; for every request of the path, or only those whose query holds a text,
// and for all of them or only the first few: a refused upload that a later save then sends
// again), and records every request with its form fields and multipart parts.
// Each connection is served on a thread of its own, so delayed answers overlap as the site's
// would. The client closes every part with its own closing delimiter, which the site's parser
// accepts and ordinary readers stop at: the parts are read here by that layout.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

struct EditorRequest {
    struct Part {
        std::string filename; // empty for a text part
        std::string content;
    };
    std::string method;
    std::string path;   // without the query
    std::string target; // as it came, undecoded
    std::map<std::string, std::string> params; // decoded query and form fields
    std::map<std::string, Part> parts;
    double at = 0; // seconds since the site started

    std::string param(const std::string& name) const
    {
        auto it = params.find(name);
        return it == params.end() ? std::string() : it->second;
    }
    bool hasPart(const std::string& name) const { return parts.count(name) != 0; }
    std::string part(const std::string& name) const
    {
        auto it = parts.find(name);
        return it == parts.end() ? std::string() : it->second.content;
    }
    std::string filename(const std::string& name) const
    {
        auto it = parts.find(name);
        return it == parts.end() ? std::string() : it->second.filename;
    }
};

class EditorTestSite {
public:
    struct Answer {
        Answer() = default;
        Answer(int status, std::string body, double delay = 0, int times = 0, std::string query = {})
            : status(status), body(std::move(body)), delay(delay), times(times), query(std::move(query)) {}
        int status = 200;
        std::string body;
        double delay = 0; // waited after the request was read
        int times = 0;     // how many requests get this answer; 0 for every one
        std::string query; // only requests whose query holds this text; empty for any
    };

    EditorTestSite() = default;
    ~EditorTestSite()
    {
        m_stop = true;
        if (m_acceptor.joinable())
            m_acceptor.join();
        for (auto& connection : m_connections)
            connection.join();
        if (m_listener >= 0)
            close(m_listener);
    }
    int start()
    {
        m_started = std::chrono::steady_clock::now();
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listener, 64);
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
        return m_port;
    }
    int port() const { return m_port; }

    // The article the full-article path and the creation answer with.
    void setArticle(const std::string& json)
    {
        std::lock_guard lock(m_mutex);
        m_article = json;
    }
    // Requests whose path (no query) matches `pattern` get this answer instead.
    void answer(const std::string& pattern, Answer answer)
    {
        std::lock_guard lock(m_mutex);
        m_answers.push_back({std::regex(pattern), std::move(answer), 0});
    }

    std::vector<EditorRequest> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    std::vector<EditorRequest> requestsFor(const std::string& pattern) const
    {
        std::vector<EditorRequest> matching;
        const std::regex expression(pattern);
        for (auto& request : received())
            if (std::regex_match(request.path, expression))
                matching.push_back(request);
        return matching;
    }

private:
    void acceptLoop()
    {
        while (!m_stop) {
            pollfd ready {m_listener, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0)
                continue;
            const int connection = accept(m_listener, nullptr, nullptr);
            if (connection >= 0)
                m_connections.emplace_back([this, connection] {
                    handle(connection);
                    close(connection);
                });
        }
    }

    bool readMore(int connection, std::string& buffer)
    {
        pollfd ready {connection, POLLIN, 0};
        if (poll(&ready, 1, 2000) <= 0)
            return false;
        char chunk[65536];
        const ssize_t got = recv(connection, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        buffer.append(chunk, size_t(got));
        return true;
    }

    static void sendAll(int connection, const std::string& bytes)
    {
        for (size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += size_t(n);
        }
    }

    static std::string decode(const std::string& text)
    {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '+') {
                out += ' ';
            } else if (text[i] == '%' && i + 2 < text.size()) {
                out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    }
    static void readPairs(const std::string& text, std::map<std::string, std::string>& into)
    {
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('&', at);
            if (end == std::string::npos)
                end = text.size();
            const std::string pair = text.substr(at, end - at);
            const size_t equals = pair.find('=');
            if (!pair.empty())
                into[decode(pair.substr(0, equals))] = equals == std::string::npos ? "" : decode(pair.substr(equals + 1));
            at = end + 1;
        }
    }
    // Each part: "--B" CRLF, headers, an empty line, the content, CRLF "--B--" CRLF.
    static void readParts(const std::string& body, EditorRequest& record)
    {
        const std::string open = "--TolmevardPostRequest\r\n";
        const std::string close = "\r\n--TolmevardPostRequest";
        for (size_t at = body.find(open); at != std::string::npos; at = body.find(open, at)) {
            const size_t headers = at + open.size();
            const size_t content = body.find("\r\n\r\n", headers);
            if (content == std::string::npos)
                return;
            const std::string head = body.substr(headers, content - headers);
            const size_t end = body.find(close, content + 4);
            if (end == std::string::npos)
                return;
            std::smatch match;
            std::string name, filename;
            if (std::regex_search(head, match, std::regex(R"re(name="([^"]*)")re")))
                name = match[1];
            if (std::regex_search(head, match, std::regex(R"re(filename="([^"]*)")re")))
                filename = match[1];
            record.parts[name] = {filename, body.substr(content + 4, end - content - 4)};
            at = end + close.size();
        }
    }

    void handle(int connection)
    {
        std::string buffer;
        size_t headerEnd;
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos)
            if (!readMore(connection, buffer))
                return;
        EditorRequest record;
        const std::string head = buffer.substr(0, headerEnd);
        const size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        record.method = requestLine.substr(0, requestLine.find(' '));
        record.target = requestLine.substr(record.method.size() + 1);
        record.target = record.target.substr(0, record.target.rfind(' '));
        const size_t query = record.target.find('?');
        record.path = record.target.substr(0, query);
        if (query != std::string::npos)
            readPairs(record.target.substr(query + 1), record.params);
        size_t length = 0;
        bool multipart = false;
        for (size_t at = lineEnd + 2; at < headerEnd;) {
            size_t end = head.find("\r\n", at);
            if (end == std::string::npos)
                end = head.size();
            const std::string line = head.substr(at, end - at);
            const size_t colon = line.find(':');
            const std::string name = line.substr(0, colon);
            std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            if (strcasecmp(name.c_str(), "Content-Length") == 0)
                length = std::stoul(value);
            if (strcasecmp(name.c_str(), "Content-Type") == 0)
                multipart = value.rfind("multipart/form-data", 0) == 0;
            if (strcasecmp(name.c_str(), "Expect") == 0)
                sendAll(connection, "HTTP/1.1 100 Continue\r\n\r\n");
            at = end + 2;
        }
        std::string body = buffer.substr(headerEnd + 4);
        while (body.size() < length)
            if (!readMore(connection, body))
                return;
        body.resize(length);
        if (multipart)
            readParts(body, record);
        else
            readPairs(body, record.params);
        record.at = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();

        std::optional<Answer> chosen;
        std::string article;
        {
            std::lock_guard lock(m_mutex);
            m_received.push_back(record);
            Chosen* last = nullptr;
            const std::string query = record.target.substr(record.path.size());
            for (auto& entry : m_answers)
                if (std::regex_match(record.path, entry.pattern)
                    && (entry.answer.query.empty() || query.find(entry.answer.query) != std::string::npos)
                    && (entry.answer.times == 0 || entry.used < entry.answer.times))
                    last = &entry;
            if (last) {
                ++last->used;
                chosen = last->answer;
            }
            article = m_article;
        }
        if (!chosen) {
            chosen = Answer {};
            if (record.path == "/article/update_article_json.html"
                || std::regex_match(record.path, std::regex(R"(/article/article_\d+_json\.html)")))
                chosen->body = article;
            else if (record.path.find("_remove") != std::string::npos)
                chosen->body = R"({"result":"removed"})";
            else
                chosen->body = R"({"result":{"id":1}})";
        }
        if (chosen->delay > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(chosen->delay));
        sendAll(connection, "HTTP/1.1 " + std::to_string(chosen->status) + " Answer\r\nContent-Type: application/json\r\n"
                                "Content-Length: " + std::to_string(chosen->body.size()) + "\r\nConnection: close\r\n\r\n"
                                + chosen->body);
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop {false};
    std::thread m_acceptor;
    std::vector<std::thread> m_connections; // touched by the acceptor only, joined after it
    std::chrono::steady_clock::time_point m_started;
    mutable std::mutex m_mutex;
    std::string m_article = R"({"id":42,"title":"","text":""})";
    struct Chosen {
        std::regex pattern;
        Answer answer;
        int used;
    };
    std::vector<Chosen> m_answers;
    std::vector<EditorRequest> m_received;
};
