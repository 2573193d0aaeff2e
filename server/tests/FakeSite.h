#pragma once
// A small stand-in for the site's account paths on a real loopback HTTP server: accounts, the
// login cookie, who-am-I, the sign-ins, push tokens, profile updates, face upload and face
// loads with ETag and Cache-Control. A test can make any path answer with a status and body
// of its choosing instead, and reads back every request that came.

#include "tests/support/HttpServer.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct FakeAccount {
    long id = 0;
    std::string username;
    std::string password; // the MD5 digest of the username for an Apple account
    std::string firstName;
    std::string face;     // picture bytes
};

class FakeSite {
public:
    FakeSite();
    int port() const { return m_loop.port(); }

    void addAccount(FakeAccount account);
    // The next requests for `path` ("/pelk/iam") get this answer instead of the site's.
    void answer(const std::string& path, int status, std::string body);
    // Stops answering `path` for `seconds` first (the answer is delayed, not dropped).
    void delay(const std::string& path, double seconds);
    // Every answer waits from `hold` until `release` (ten seconds at most).
    void hold() { m_loop.hold(); }
    void release() { m_loop.release(); }
    // How many requests came for `path`, and the raw targets that came for it.
    std::vector<testsupport::HttpRequest> requestsFor(const std::string& path) const;
    std::vector<testsupport::HttpRequest> received() const { return m_loop.received(); }
    // The "face" part of the last face upload, as the site's multipart reader saw it.
    testsupport::HttpRequest::Part lastFaceUpload() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastFaceUpload;
    }

    // The user JSON the site sends for an account.
    static std::string userJSON(const FakeAccount& account);
    // The decoded value of a query member of a raw target, none when absent.
    static std::optional<std::string> queryValue(const std::string& target, const std::string& name);

private:
    using Request = testsupport::HttpRequest;
    using Response = testsupport::HttpReply;
    bool overridden(const Request& request, Response& response);
    const FakeAccount* signedIn(const Request& request);
    void signIn(const FakeAccount& account, Response& response);
    void load(const Request& request, Response& response);

    mutable std::mutex m_mutex;
    std::vector<FakeAccount> m_accounts;
    std::map<std::string, std::string> m_sessions; // cookie value -> username
    std::map<std::string, std::pair<int, std::string>> m_answers;
    std::map<std::string, double> m_delays;
    testsupport::HttpRequest::Part m_lastFaceUpload;
    long m_nextID = 100;
    int m_faceVersion = 1;
    testsupport::HttpServer m_loop;
};
