#pragma once
// A stand-in for the site's article paths on the loopback HTTP server, for the editor's save:
// creation and update of an article, the full article, media uploads, order, caption and
// removal. It answers as the site does unless a test makes a path answer otherwise (a status
// and body, or a delay; for every request of the path, or only those whose query holds a text,
// and for all of them or only the first few: a refused upload that a later save then sends
// again), and records every request with its form fields and multipart parts.
// Each connection is served on a thread of its own, so delayed answers overlap as the site's
// would.

#include "tests/support/HttpServer.h"

#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

class EditorTestSite {
public:
    struct Answer {
        Answer() = default;
        Answer(int status, std::string body, double delay = 0, int times = 0, std::string query = {})
            : status(status), body(std::move(body)), delay(delay), times(times), query(std::move(query)) {}
        int status = 200;
        std::string body;
        double delay = 0;  // waited after the request was read
        int times = 0;     // how many requests get this answer; 0 for every one
        std::string query; // only requests whose query holds this text; empty for any
    };

    EditorTestSite()
    {
        m_server.setKeepAlive(false);
        m_server.any(".*", [this](const testsupport::HttpRequest& request, testsupport::HttpReply& reply) { respond(request, reply); });
    }
    int port() const { return m_server.port(); }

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

    std::vector<testsupport::HttpRequest> received() const { return m_server.received(); }
    std::vector<testsupport::HttpRequest> requestsFor(const std::string& pattern) const { return m_server.requestsFor(pattern); }

private:
    void respond(const testsupport::HttpRequest& request, testsupport::HttpReply& reply)
    {
        std::optional<Answer> chosen;
        std::string article;
        {
            std::lock_guard lock(m_mutex);
            Chosen* last = nullptr;
            const size_t mark = request.target.find('?');
            const std::string query = mark == std::string::npos ? std::string() : request.target.substr(mark);
            for (auto& entry : m_answers)
                if (std::regex_match(request.path, entry.pattern)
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
            if (request.path == "/article/update_article_json.html"
                || std::regex_match(request.path, std::regex(R"(/article/article_\d+_json\.html)")))
                chosen->body = article;
            else if (request.path.find("_remove") != std::string::npos)
                chosen->body = R"({"result":"removed"})";
            else
                chosen->body = R"({"result":{"id":1}})";
        }
        reply.status = chosen->status;
        reply.setContent(chosen->body, "application/json");
        reply.delay = chosen->delay;
    }

    mutable std::mutex m_mutex;
    std::string m_article = R"({"id":42,"title":"","text":""})";
    struct Chosen {
        std::regex pattern;
        Answer answer;
        int used;
    };
    std::vector<Chosen> m_answers;
    testsupport::HttpServer m_server; // last: its threads end before what they read
};
