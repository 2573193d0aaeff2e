#pragma once
// A stand-in for the site's article paths on a real loopback HTTP server, for the editor's
// save: creation and update of an article, the full article, media uploads, order, caption and
// removal. It answers as the site does unless a test makes a path answer otherwise (a status
// and body, or a delay), and records every request with its multipart parts.

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

struct EditorRequest {
    std::string method;
    std::string path;   // without the query
    std::string target; // as it came, undecoded
    std::map<std::string, std::string> params; // decoded query and form fields
    std::map<std::string, httplib::MultipartFormData> parts;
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
};

class EditorTestSite {
public:
    struct Answer {
        int status = 200;
        std::string body;
        double delay = 0;
    };

    EditorTestSite()
    {
        m_server.set_keep_alive_max_count(1);
        auto handler = [this](const httplib::Request& request, httplib::Response& response) { serve(request, response); };
        m_server.Get(".*", handler);
        m_server.Post(".*", handler);
    }
    ~EditorTestSite()
    {
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    int start()
    {
        m_started = std::chrono::steady_clock::now();
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_port;
    }
    int port() const { return m_port; }

    // The article the full-article path and the creation answer with.
    void setArticle(const std::string& json)
    {
        std::lock_guard lock(m_mutex);
        m_article = json;
    }
    // Requests whose path (no query, leading "/") matches `pattern` get this answer instead.
    void answer(const std::string& pattern, Answer answer)
    {
        std::lock_guard lock(m_mutex);
        m_answers.emplace_back(std::regex(pattern), std::move(answer));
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
    void serve(const httplib::Request& request, httplib::Response& response)
    {
        EditorRequest record;
        record.method = request.method;
        record.path = request.path;
        record.target = request.target;
        for (auto& [name, value] : request.params)
            record.params[name] = value;
        for (auto& [name, part] : request.files)
            record.parts[name] = part;
        record.at = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
        std::optional<Answer> chosen;
        std::string article;
        {
            std::lock_guard lock(m_mutex);
            m_received.push_back(record);
            for (auto& [pattern, answer] : m_answers)
                if (std::regex_match(request.path, pattern))
                    chosen = answer;
            article = m_article;
        }
        if (!chosen) {
            chosen = Answer{};
            if (request.path == "/article/update_article_json.html" || std::regex_match(request.path, std::regex(R"(/article/article_\d+_json\.html)")))
                chosen->body = article;
            else if (request.path.find("_remove") != std::string::npos)
                chosen->body = R"({"result":"removed"})";
            else
                chosen->body = R"({"result":{"id":1}})";
        }
        if (chosen->delay > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(chosen->delay));
        response.status = chosen->status;
        response.set_content(chosen->body, "application/json");
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::chrono::steady_clock::time_point m_started;
    mutable std::mutex m_mutex;
    std::string m_article = R"({"id":42,"title":"","text":""})";
    std::vector<std::pair<std::regex, Answer>> m_answers;
    std::vector<EditorRequest> m_received;
};
