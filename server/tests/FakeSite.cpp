#include "FakeSite.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/MD5.h"
#include "platform/foundation/Text.h"

#include <thread>

namespace {

const char* cookieName = "sessionid";

std::string json(const ns::Json& value) { return value.dump(); }

} // namespace

FakeSite::FakeSite()
{
    m_loop.get("/pelk/iam", [this](const Request& request, Response& response) {
        if (overridden(request, response))
            return;
        std::lock_guard lock(m_mutex);
        const FakeAccount* account = signedIn(request);
        response.set_content(account ? userJSON(*account) : json({{"error", "not login"}}), "application/json");
    });
    m_loop.get("/pelk/load", [this](const Request& request, Response& response) {
        if (overridden(request, response))
            return;
        load(request, response);
    });
    for (const char* path : {"/pelk/freshNotificationToken", "/pelk/push_user_notification",
                             "/pelk/json_reset_password"}) {
        m_loop.get(path, [this](const Request& request, Response& response) {
            if (!overridden(request, response))
                response.set_content(json({{"result", "ok"}}), "application/json");
        });
    }
    m_loop.get("/pelk/register", [this](const Request& request, Response& response) {
        if (overridden(request, response))
            return;
        std::lock_guard lock(m_mutex);
        m_accounts.push_back({m_nextID++, request.get_param_value("username"), request.get_param_value("password"), "", ""});
        signIn(m_accounts.back(), response);
    });
    m_loop.get("/pelk/is_available_username", [this](const Request& request, Response& response) {
        if (overridden(request, response))
            return;
        std::lock_guard lock(m_mutex);
        const std::string name = request.get_param_value("username");
        bool taken = false;
        for (const auto& account : m_accounts)
            taken = taken || account.username == name;
        response.set_content(taken ? "NO" : "YES", "text/plain");
    });
    m_loop.get("/pelk/update", [this](const Request& request, Response& response) {
        if (overridden(request, response))
            return;
        std::lock_guard lock(m_mutex);
        const FakeAccount* account = signedIn(request);
        response.set_content(account ? userJSON(*account) : json({{"error", "not login"}}), "application/json");
    });
    m_loop.post("/pelk/updateface", [this](const Request& request, Response& response) {
        if (overridden(request, response))
            return;
        std::lock_guard lock(m_mutex);
        auto* account = const_cast<FakeAccount*>(signedIn(request));
        if (!account || !request.has_file("face")) {
            response.set_content(json({{"error", "not login"}}), "application/json");
            return;
        }
        m_lastFaceUpload = request.get_file_value("face");
        account->face = m_lastFaceUpload.content;
        ++m_faceVersion;
        response.set_content(userJSON(*account), "application/json");
    });
    m_loop.get("/pelk/userface", [this](const Request& request, Response& response) {
        if (overridden(request, response))
            return;
        std::lock_guard lock(m_mutex);
        const long id = std::atol(request.get_param_value("id").c_str());
        for (const auto& account : m_accounts) {
            if (account.id != id)
                continue;
            const std::string etag = "\"face-" + std::to_string(id) + "-" + std::to_string(m_faceVersion) + "\"";
            response.set_header("ETag", etag);
            response.set_header("Cache-Control", "max-age=600");
            if (request.get_header_value("If-None-Match") == etag) {
                response.status = 304;
                return;
            }
            response.set_content(json({{"accountID", account.id}, {"username", account.username},
                                       {"face", ns::base64Encode(ns::bytesFromString(account.face))}}),
                                 "application/json");
            return;
        }
        response.status = 404;
    });
}

void FakeSite::addAccount(FakeAccount account)
{
    std::lock_guard lock(m_mutex);
    if (account.id == 0)
        account.id = m_nextID++;
    m_accounts.push_back(std::move(account));
}

void FakeSite::answer(const std::string& path, int status, std::string body)
{
    std::lock_guard lock(m_mutex);
    m_answers[path] = {status, std::move(body)};
}

void FakeSite::delay(const std::string& path, double seconds)
{
    std::lock_guard lock(m_mutex);
    m_delays[path] = seconds;
}

std::vector<ReceivedRequest> FakeSite::requestsFor(const std::string& path) const
{
    std::vector<ReceivedRequest> matching;
    for (auto& request : m_loop.received())
        if (request.target.substr(0, request.target.find('?')) == path)
            matching.push_back(request);
    return matching;
}

std::string FakeSite::userJSON(const FakeAccount& account)
{
    ns::Json user = {{"accountID", account.id}, {"username", account.username},
                     {"firstName", account.firstName}, {"email_verified", true},
                     {"devices", ns::Json::array({{{"model", "desk"}, {"name", "one"}}})}};
    if (!account.face.empty())
        user["face"] = ns::base64Encode(ns::bytesFromString(account.face));
    return json(user);
}

std::optional<std::string> FakeSite::queryValue(const std::string& target, const std::string& name)
{
    const auto query = target.find('?');
    if (query == std::string::npos)
        return std::nullopt;
    httplib::Params params;
    httplib::detail::parse_query_text(target.substr(query + 1), params);
    auto it = params.find(name);
    if (it == params.end())
        return std::nullopt;
    return it->second;
}

bool FakeSite::overridden(const Request& request, Response& response)
{
    double wait = 0;
    std::optional<std::pair<int, std::string>> answer;
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_delays.find(request.path); it != m_delays.end())
            wait = it->second;
        if (auto it = m_answers.find(request.path); it != m_answers.end())
            answer = it->second;
    }
    if (wait > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    if (!answer)
        return false;
    response.status = answer->first;
    response.set_content(answer->second, "application/json");
    return true;
}

const FakeAccount* FakeSite::signedIn(const Request& request)
{
    const std::string cookies = request.get_header_value("Cookie");
    for (const auto& [session, username] : m_sessions) {
        if (cookies.find(std::string(cookieName) + "=" + session) == std::string::npos)
            continue;
        for (const auto& account : m_accounts)
            if (account.username == username)
                return &account;
    }
    return nullptr;
}

void FakeSite::signIn(const FakeAccount& account, Response& response)
{
    const std::string session = "s" + std::to_string(m_sessions.size() + 1) + "x" + std::to_string(account.id);
    m_sessions[session] = account.username;
    response.set_header("Set-Cookie", std::string(cookieName) + "=" + session + "; Path=/; Max-Age=3600");
    response.set_content(userJSON(account), "application/json");
}

void FakeSite::load(const Request& request, Response& response)
{
    std::lock_guard lock(m_mutex);
    const std::string user = request.get_param_value("user");
    const std::string password = request.get_param_value("password");
    const bool create = request.get_param_value("create") == "true";
    for (const auto& account : m_accounts) {
        if (account.username != user)
            continue;
        if (account.password != password) {
            response.set_content(json({{"error", "Wrong password."}}), "application/json");
            return;
        }
        signIn(account, response);
        return;
    }
    if (!create) {
        response.set_content(json({{"error", "No such account."}}), "application/json");
        return;
    }
    m_accounts.push_back({m_nextID++, user, password, request.get_param_value("firstName"), ""});
    signIn(m_accounts.back(), response);
}
