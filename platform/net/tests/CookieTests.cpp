// The session's cookie store: shared by tasks, kept on disk across sessions, reset and flush.
#include "NetTestSupport.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace nettest;

namespace {

// Reads the whole file into a string. A missing file gives an empty string, because the failed
// stream's buffer supplies no characters, so a search for a cookie in a removed file finds
// nothing.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CookieTest : public ::testing::Test {
protected:
    // Three routes. The login sets one cookie with an expiry date, one with Max-Age and one with
    // neither, which is the session cookie. The logout route deletes a cookie. The last route
    // echoes the request's Cookie header as its body, so a test sees exactly what the session
    // sent.
    void SetUp() override
    {
        // Like the site's login: a session id with an expiry, a cookie for this run only.
        http.post("/login", [](const HttpRequest&, HttpReply& res) {
            res.setHeader("Set-Cookie", "sessionid=s3cr3t; expires=Fri, 01 Jan 2100 00:00:00 GMT; HttpOnly; Path=/");
            res.setHeader("Set-Cookie", "csrftoken=tok; Max-Age=31449600; Path=/");
            res.setHeader("Set-Cookie", "visit=1; Path=/");
            res.setContent("ok", "text/plain");
        });
        http.get("/logout-by-server", [](const HttpRequest&, HttpReply& res) {
            // An empty value with Max-Age=0 is the server's way to delete the cookie; the tests
            // expect it gone from memory and from the file.
            res.setHeader("Set-Cookie", "sessionid=; Max-Age=0; Path=/");
            res.setContent("ok", "text/plain");
        });
        http.get("/iam", [](const HttpRequest& req, HttpReply& res) {
            res.setContent(req.header("Cookie"), "text/plain");
        });
    }

    // The body is the Cookie header the session sent, so it is "" when the store has nothing for
    // this host. The status is not checked here.
    std::string cookiesSeen(ns::URLSession& session) { return run(session, request(http.url("/iam"))).body(); }
    // ASSERT_EQ in a void helper returns only from the helper, so a failed login is reported but
    // the calling test goes on.
    void login(ns::URLSession& session) { ASSERT_EQ(run(session, request(http.url("/login"), "POST")).status(), 200); }

    TempFolder folder;
    // Members are built in declaration order, so the folder exists before its path is used here.
    std::string file = folder.path() + "/Cookies.txt";
    HttpServer http;
};

TEST_F(CookieTest, LoginIsSharedByTasksAndSurvivesARestart)
{
    {
        ns::URLSession session(file);
        // The file does not exist yet, so the store starts empty.
        EXPECT_EQ(cookiesSeen(session), "");
        login(session);
        const std::string seen = cookiesSeen(session);
        for (const char* cookie : {"sessionid=s3cr3t", "csrftoken=tok", "visit=1"})
            EXPECT_NE(seen.find(cookie), std::string::npos) << seen;

        // Written before the login's completion ran, readable by the user alone.
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        // The mask drops the file-type bits and keeps only the permission bits, which must be
        // exactly owner read and write.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        const std::string text = readFile(file);
        EXPECT_NE(text.find("s3cr3t"), std::string::npos);
        EXPECT_EQ(text.find("visit"), std::string::npos) << "a session cookie stays in memory";
    }
    // The first session was destroyed with its block, so this one knows only what the file holds.
    ns::URLSession restarted(file);
    const std::string seen = cookiesSeen(restarted);
    EXPECT_NE(seen.find("sessionid=s3cr3t"), std::string::npos) << seen;
    EXPECT_NE(seen.find("csrftoken=tok"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("visit"), std::string::npos) << seen;
}

TEST_F(CookieTest, ACookieTheServerExpiresIsGoneFromMemoryAndDisk)
{
    ns::URLSession session(file);
    login(session);
    EXPECT_EQ(run(session, request(http.url("/logout-by-server"))).status(), 200);
    EXPECT_EQ(cookiesSeen(session).find("sessionid"), std::string::npos);
    EXPECT_EQ(readFile(file).find("sessionid"), std::string::npos);
    ns::URLSession restarted(file);
    EXPECT_EQ(cookiesSeen(restarted).find("sessionid"), std::string::npos);
}

TEST_F(CookieTest, ResetEndsTheLoginHereAndAfterARestart)
{
    ns::URLSession session(file);
    login(session);
    Completions done;
    std::atomic<bool> onMain {true};
    // The reset callback has its own signature. It forwards to a data-task handler with all three
    // values empty, only to reuse Completions::waitFor.
    auto handler = done.handler();
    session.reset([&](std::optional<std::string> error) {
        EXPECT_EQ(error, std::nullopt);
        onMain = ns::isMainThread();
        handler(std::nullopt, std::nullopt, std::nullopt);
    });
    ASSERT_TRUE(done.waitFor(1));
    // The test expects the reset callback to run on another thread than the main one.
    EXPECT_FALSE(onMain);
    EXPECT_EQ(cookiesSeen(session), "");
    struct stat info {};
    EXPECT_NE(stat(file.c_str(), &info), 0) << "the file is removed";
    ns::URLSession restarted(file);
    EXPECT_EQ(cookiesSeen(restarted), "");
    // A new login after the reset works and persists again.
    login(session);
    EXPECT_NE(cookiesSeen(session).find("sessionid"), std::string::npos);
}

TEST_F(CookieTest, FlushWritesTheStoreAndCompletesOnAWorker)
{
    ns::URLSession session(file);
    login(session);
    std::remove(file.c_str()); // lost behind the session's back: flush writes it again
    Completions done;
    std::atomic<bool> onMain {true};
    auto handler = done.handler();
    session.flush([&] {
        onMain = ns::isMainThread();
        handler(std::nullopt, std::nullopt, std::nullopt);
    });
    ASSERT_TRUE(done.waitFor(1));
    EXPECT_FALSE(onMain);
    EXPECT_NE(readFile(file).find("s3cr3t"), std::string::npos);
}

TEST_F(CookieTest, TheSharedSessionKeepsItsCookiesInTheHomeFolder)
{
    // The last argument overwrites any earlier value, and the variable is set before shared() is
    // first called in this test.
    setenv("MARLOWEN_HOME", folder.path().c_str(), 1);
    ns::URLSession& shared = ns::URLSession::shared();
    EXPECT_EQ(&shared, &ns::URLSession::shared());
    EXPECT_EQ(shared.cookieFile(), ns::homeDirectory() + "/Cookies.txt");
    // The shared session outlives the server: keep no connection the server would wait for.
    auto req = request(http.url("/login"), "POST");
    // The value comes first and the header name second. Closing the connection leaves no
    // kept-alive socket to the server.
    req.setValue("close", "Connection");
    ASSERT_EQ(run(shared, req).status(), 200);
    EXPECT_NE(readFile(folder.path() + "/Cookies.txt").find("s3cr3t"), std::string::npos);
}

TEST_F(CookieTest, AnUnreadableOrDamagedFileGivesAnEmptyStore)
{
    {
        std::ofstream out(file);
        // No line here is a valid cookie entry: no tabs, one tab, an empty line and a comment. The
        // session must still start empty and accept new cookies.
        out << "garbage\nmore\tgarbage\n\n# comment\n";
    }
    ns::URLSession session(file);
    EXPECT_EQ(cookiesSeen(session), "");
    login(session);
    EXPECT_NE(cookiesSeen(session).find("sessionid"), std::string::npos);
}

} // namespace
