/*
 * Acts as the fake site, with its routes set up in the constructor on the loopback server. Each
 * route first calls `overridden`, which applies the path's delay and, when a test set a canned
 * answer, sends that instead. Accounts, sessions, answers and delays are shared between the test
 * and the server's handlers, so each use takes `m_mutex`. `signedIn`, `signIn` and `load` expect
 * the caller to handle the lock. Sign-in sets a cookie whose value maps to a username in
 * `m_sessions`, and later requests find their account through that cookie.
 */
#include "FakeSite.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/MD5.h"
#include "platform/foundation/Text.h"

namespace {

// Shared by `signIn`, which sets the cookie, and `signedIn`, which looks for it.
const char* cookieName = "sessionid";

std::string json(const ns::Json& value) { return value.dump(); }

} // namespace

FakeSite::FakeSite()
{
    m_loop.get("/pelk/iam", [this](const Request& request, Response& response) {
        if (overridden(request, response))
            return;
        // Taken only after `overridden`, which locks the same non-recursive mutex itself.
        std::lock_guard lock(m_mutex);
        const FakeAccount* account = signedIn(request);
        response.setContent(account ? userJSON(*account) : json({{"error", "not login"}}), "application/json");
    });
    m_loop.get("/pelk/load", [this](const Request& request, Response& response) {
        if (overridden(request, response))
            return;
        load(request, response);
    });
    // These three paths answer "ok" to anyone, signed in or not.
    for (const char* path : {"/pelk/freshNotificationToken", "/pelk/push_user_notification",
                             "/pelk/json_reset_password"}) {
        m_loop.get(path, [this](const Request& request, Response& response) {
            if (!overridden(request, response))
                response.setContent(json({{"result", "ok"}}), "application/json");
        });
    }
    m_loop.get("/pelk/register", [this](const Request& request, Response& response) {
        if (overridden(request, response))
            return;
        std::lock_guard lock(m_mutex);
        // The new account gets the next id (100 first, unless `addAccount` used some) and is
        // signed in at once.
        m_accounts.push_back({m_nextID++, request.param("username"), request.param("password"), "", ""});
        signIn(m_accounts.back(), response);
    });
    m_loop.get("/pelk/is_available_username", [this](const Request& request, Response& response) {
        if (overridden(request, response))
            return;
        std::lock_guard lock(m_mutex);
        const std::string name = request.param("username");
        bool taken = false;
        // The name is taken if any account has it; the answer is plain-text "YES" when the name is
        // free.
        for (const auto& account : m_accounts)
            taken = taken || account.username == name;
        response.setContent(taken ? "NO" : "YES", "text/plain");
    });
    m_loop.get("/pelk/update", [this](const Request& request, Response& response) {
        if (overridden(request, response))
            return;
        std::lock_guard lock(m_mutex);
        const FakeAccount* account = signedIn(request);
        // Answers with the stored account as it is; no request parameter is read.
        response.setContent(account ? userJSON(*account) : json({{"error", "not login"}}), "application/json");
    });
    m_loop.post("/pelk/updateface", [this](const Request& request, Response& response) {
        if (overridden(request, response))
            return;
        std::lock_guard lock(m_mutex);
        // `signedIn` points into `m_accounts`, which is not const here, so the face can be written
        // through it.
        auto* account = const_cast<FakeAccount*>(signedIn(request));
        // A missing session and a missing "face" part both get the same "not login" error.
        if (!account || !request.hasPart("face")) {
            response.setContent(json({{"error", "not login"}}), "application/json");
            return;
        }
        m_lastFaceUpload = request.parts.at("face");
        account->face = m_lastFaceUpload.content;
        // One counter covers all accounts, so any upload changes every face's ETag.
        ++m_faceVersion;
        response.setContent(userJSON(*account), "application/json");
    });
    m_loop.get("/pelk/userface", [this](const Request& request, Response& response) {
        if (overridden(request, response))
            return;
        std::lock_guard lock(m_mutex);
        // A non-numeric id reads as 0.
        const long id = std::atol(request.param("id").c_str());
        for (const auto& account : m_accounts) {
            if (account.id != id)
                continue;
            // For account 7 before any upload this is "face-7-1" in quotes, and "face-7-2" after
            // one.
            const std::string etag = "\"face-" + std::to_string(id) + "-" + std::to_string(m_faceVersion) + "\"";
            response.setHeader("ETag", etag);
            response.setHeader("Cache-Control", "max-age=600");
            // A client sending back the exact current ETag gets 304 with the headers and no body.
            if (request.header("If-None-Match") == etag) {
                response.status = 304;
                return;
            }
            response.setContent(json({{"accountID", account.id}, {"username", account.username},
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
    // An id of 0 means "assign one"; explicit ids are kept as given, and `m_nextID` does not move.
    if (account.id == 0)
        account.id = m_nextID++;
    m_accounts.push_back(std::move(account));
}

void FakeSite::answer(const std::string& path, int status, std::string body)
{
    std::lock_guard lock(m_mutex);
    // Replaces any earlier answer for the path, and stays for every later request to it.
    m_answers[path] = {status, std::move(body)};
}

void FakeSite::delay(const std::string& path, double seconds)
{
    std::lock_guard lock(m_mutex);
    m_delays[path] = seconds;
}

std::vector<testsupport::HttpRequest> FakeSite::requestsFor(const std::string& path) const
{
    std::vector<testsupport::HttpRequest> matching;
    // Matches on the path without its query, so "/pelk/load?user=a" counts for "/pelk/load".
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
    // An account with no face sends no "face" key at all.
    if (!account.face.empty())
        user["face"] = ns::base64Encode(ns::bytesFromString(account.face));
    return json(user);
}

std::optional<std::string> FakeSite::queryValue(const std::string& target, const std::string& name)
{
    const auto query = target.find('?');
    if (query == std::string::npos)
        return std::nullopt;
    std::map<std::string, std::string> params;
    // `readFormPairs` splits and decodes the query; a name with no '?' in the target, or absent
    // from the query, gives none.
    testsupport::readFormPairs(target.substr(query + 1), params);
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
    // The delay is set even when no canned answer exists, so the route's normal reply is sent
    // late.
    response.delay = wait;
    if (!answer)
        return false;
    response.status = answer->first;
    response.setContent(answer->second, "application/json");
    return true;
}

const FakeAccount* FakeSite::signedIn(const Request& request)
{
    const std::string cookies = request.header("Cookie");
    // Takes the first session whose "sessionid=value" appears anywhere in the Cookie header, then
    // finds its account by username.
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
    // Sessions are only ever added, so the count makes each value new: the first sign-in of
    // account 7 gives "s1x7".
    const std::string session = "s" + std::to_string(m_sessions.size() + 1) + "x" + std::to_string(account.id);
    m_sessions[session] = account.username;
    response.setHeader("Set-Cookie", std::string(cookieName) + "=" + session + "; Path=/; Max-Age=3600");
    response.setContent(userJSON(account), "application/json");
}

void FakeSite::load(const Request& request, Response& response)
{
    std::lock_guard lock(m_mutex);
    const std::string user = request.param("user");
    const std::string password = request.param("password");
    // Only the exact text "true" allows a new account.
    const bool create = request.param("create") == "true";
    // A known user with the wrong password gets an error, and a matching one is signed in. An
    // unknown user gets "No such account." unless `create` is set, in which case the user is added
    // with the given first name and signed in.
    for (const auto& account : m_accounts) {
        if (account.username != user)
            continue;
        if (account.password != password) {
            response.setContent(json({{"error", "Wrong password."}}), "application/json");
            return;
        }
        signIn(account, response);
        return;
    }
    if (!create) {
        response.setContent(json({{"error", "No such account."}}), "application/json");
        return;
    }
    m_accounts.push_back({m_nextID++, user, password, request.param("firstName"), ""});
    signIn(m_accounts.back(), response);
}
