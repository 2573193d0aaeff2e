// Requests and answers through a session against the loopback HTTP server; the refused
// certificate against cpp-httplib's TLS server, the one TLS server the tests need.
#include "NetTestSupport.h"

#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

using namespace nettest;
using ns::URLError;

namespace {

// Echoes what arrived: method, content type, body, and every request header as "name: value".
void echo(const HttpRequest& req, HttpReply& res)
{
    // The first three lines are method, Content-Type (empty line when absent) and body, each
    // newline-terminated; header lines follow, so tests match a prefix.
    std::string text = req.method + "\n" + req.header("Content-Type") + "\n" + req.body + "\n";
    for (const auto& [name, value] : req.headers)
        text += name + ": " + value + "\n";
    res.setContent(text, "text/plain");
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every method under test is routed to the same echo handler.
        for (const char* path : {"/echo"}) {
            http.get(path, echo);
            http.post(path, echo);
            http.on("PUT", path, echo);
            http.on("PATCH", path, echo);
            http.on("DELETE", path, echo);
            http.on("OPTIONS", path, echo);
        }
        http.get("/status/(\\d+)", [](const HttpRequest& req, HttpReply& res) {
            // The status comes from the path capture: /status/404 answers 404.
            res.status = std::stoi(req.matches[1]);
            // 304 and 204 answers carry no body.
            if (res.status != 304 && res.status != 204)
                res.setContent("body of " + std::string(req.matches[1]), "text/plain");
            res.setHeader("ETag", "\"v1\"");
            res.setHeader("Cache-Control", "max-age=60");
        });
        http.get("/repeat", [](const HttpRequest&, HttpReply& res) {
            res.setHeader("X-Twice", "a");
            // Two values under one name; the session is expected to join them as "a, b".
            res.setHeader("X-Twice", "b");
            res.setContent("", "text/plain");
        });
        http.get("/redirect", [](const HttpRequest&, HttpReply& res) { res.setRedirect("/echo", 302); });
        http.post("/see-other", [](const HttpRequest&, HttpReply& res) { res.setRedirect("/echo", 303); });
        // Redirects to itself forever, so only the session's redirect limit ends it.
        http.get("/loop", [](const HttpRequest&, HttpReply& res) { res.setRedirect("/loop", 302); });
        http.get("/gzip", [](const HttpRequest& req, HttpReply& res) {
            res.setHeader("Content-Encoding", "gzip");
            // The body ends with the client's Accept-Encoding after 100000 'z's, so the decoding
            // test sees what was advertised.
            res.setContent(testsupport::gzipped(std::string(100000, 'z') + req.header("Accept-Encoding")), "text/plain");
        });
    }

    // Member order matters: the folder exists before the session takes its cookie path, and the
    // session is destroyed before the server and the folder.
    TempFolder folder;
    HttpServer http;
    ns::URLSession session {folder.path() + "/cookies.txt"};
};

TEST_F(SessionTest, MethodsAndBodiesArriveAsSent)
{
    struct Case { const char* method; const char* body; const char* contentType; const char* expectedType; };
    // A body without an explicit type is expected to go out as form-urlencoded; requests without a
    // body get an empty type line.
    const Case cases[] = {
        {"GET", nullptr, nullptr, ""},
        {"POST", "a=1&b=%20", nullptr, "application/x-www-form-urlencoded"},
        {"POST", "", nullptr, "application/x-www-form-urlencoded"},
        {"POST", "{}", "application/json", "application/json"},
        {"POST", "plain", "text/plain; charset=utf-8", "text/plain; charset=utf-8"},
        {"PUT", "put body", nullptr, "application/x-www-form-urlencoded"},
        {"PATCH", "patch", "text/plain", "text/plain"},
        {"DELETE", nullptr, nullptr, ""},
        {"OPTIONS", nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        auto req = request(http.url("/echo"), c.method);
        if (c.body)
            req.setHTTPBody(ns::Bytes(c.body, c.body + strlen(c.body)));
        if (c.contentType)
            req.setValue(c.contentType, "Content-Type");
        const Outcome out = run(session, req);
        ASSERT_FALSE(out.error) << c.method << " " << out.error->description();
        EXPECT_EQ(out.status(), 200) << c.method;
        // rfind(prefix, 0) == 0 tests "starts with"; for the JSON case the prefix is
        // "POST\napplication/json\n{}\n". The text is cut before any "\nREMOTE" first.
        EXPECT_EQ(out.body().substr(0, out.body().find("\nREMOTE")).rfind(
                      std::string(c.method) + "\n" + c.expectedType + "\n" + (c.body ? c.body : "") + "\n", 0), 0u)
            << c.method << ": " << out.body();
        // No Expect header may be sent, whatever the method or body size.
        EXPECT_EQ(out.body().find("Expect:"), std::string::npos) << c.method;
    }
}

TEST_F(SessionTest, HeadHasNoBody)
{
    http.get("/head", [](const HttpRequest&, HttpReply& res) { res.setContent("abc", "text/plain"); });
    const Outcome out = run(session, request(http.url("/head"), "HEAD"));
    ASSERT_FALSE(out.error);
    EXPECT_EQ(out.status(), 200);
    // HEAD gives data that is present but empty, while the headers still arrive.
    EXPECT_TRUE(out.data && out.data->empty());
    EXPECT_EQ(out.response->valueForHTTPHeaderField("content-type"), "text/plain");
}

TEST_F(SessionTest, RequestHeadersAreSentAndCannotBreakTheRequest)
{
    auto req = request(http.url("/echo"));
    req.setValue("Pelk WebKit", "User-Agent");
    req.setValue("ABCDEF0123", "PELKSERVERVERIFY");
    req.setValue("first", "X-Replaced");
    // Same name with different case: the later value replaces the earlier and is sent with the
    // later spelling.
    req.setValue("second", "x-replaced");
    // A CRLF inside a value must not start a new header line in the request.
    req.setValue("one\r\nX-Injected: yes", "X-Value");
    const Outcome out = run(session, req);
    ASSERT_FALSE(out.error);
    const std::string body = out.body();
    EXPECT_NE(body.find("User-Agent: Pelk WebKit\n"), std::string::npos) << body;
    EXPECT_NE(body.find("PELKSERVERVERIFY: ABCDEF0123\n"), std::string::npos) << body;
    EXPECT_NE(body.find("x-replaced: second\n"), std::string::npos) << body;
    EXPECT_EQ(body.find("first"), std::string::npos) << body;
    EXPECT_EQ(body.find("\nX-Injected"), std::string::npos) << body;
    EXPECT_NE(body.find("Accept: */*\n"), std::string::npos) << body;
    EXPECT_NE(body.find("gzip"), std::string::npos) << body;
}

TEST_F(SessionTest, StatusesReachTheCallerWithBodyAndHeaders)
{
    for (int status : {200, 201, 204, 304, 400, 404, 500, 503}) {
        const Outcome out = run(session, request(http.url("/status/" + std::to_string(status))));
        ASSERT_FALSE(out.error) << status;
        EXPECT_EQ(out.status(), status);
        ASSERT_TRUE(out.data);
        EXPECT_EQ(out.body(), status == 304 || status == 204 ? "" : "body of " + std::to_string(status));
        EXPECT_EQ(out.response->valueForHTTPHeaderField("etag"), "\"v1\"");
        // Response header lookup ignores case; an absent field gives nullopt.
        EXPECT_EQ(out.response->valueForHTTPHeaderField("CACHE-CONTROL"), "max-age=60");
        EXPECT_EQ(out.response->valueForHTTPHeaderField("X-Missing"), std::nullopt);
        EXPECT_FALSE(out.onMainThread);
    }
}

TEST_F(SessionTest, KeepsNoCacheAndAddsNoConditions)
{
    std::vector<std::string> conditions;
    std::mutex mutex;
    // Logs "If-None-Match|If-Modified-Since" for each request; the mutex guards the vector because
    // the handler runs on a server thread.
    http.get("/media", [&](const HttpRequest& req, HttpReply& res) {
        std::lock_guard lock(mutex);
        conditions.push_back(req.header("If-None-Match") + "|" + req.header("If-Modified-Since"));
        res.setHeader("ETag", "\"m\"");
        res.setHeader("Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT");
        res.setHeader("Cache-Control", "max-age=3600");
        if (req.header("If-None-Match") == "\"m\"")
            res.status = 304;
        else
            res.setContent("media", "text/plain");
    });
    EXPECT_EQ(run(session, request(http.url("/media"))).status(), 200);
    // Despite max-age=3600 the second request reaches the server with no conditions, so both first
    // entries are "|".
    EXPECT_EQ(run(session, request(http.url("/media"))).status(), 200);
    auto conditional = request(http.url("/media"));
    conditional.setCachePolicy(ns::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    // A condition the caller sets passes through, and the 304 reaches the caller unchanged with an
    // empty body.
    conditional.setValue("\"m\"", "If-None-Match");
    const Outcome out = run(session, conditional);
    EXPECT_EQ(out.status(), 304);
    EXPECT_EQ(out.body(), "");
    std::lock_guard lock(mutex);
    EXPECT_EQ(conditions, (std::vector<std::string> {"|", "|", "\"m\"|"}));
}

TEST_F(SessionTest, RepeatedResponseFieldsAreJoined)
{
    const Outcome out = run(session, request(http.url("/repeat")));
    EXPECT_EQ(out.response->valueForHTTPHeaderField("x-twice"), "a, b");
}

TEST_F(SessionTest, FollowsRedirectsLikeThePlatform)
{
    const Outcome get = run(session, request(http.url("/redirect")));
    ASSERT_FALSE(get.error);
    EXPECT_EQ(get.status(), 200);
    // The response reports the final address after the 302, not the one requested.
    EXPECT_EQ(get.response->url().absoluteString(), http.url("/echo"));
    EXPECT_EQ(get.body().rfind("GET\n", 0), 0u);

    auto post = request(http.url("/see-other"), "POST");
    post.setHTTPBody({'x'});
    const Outcome seeOther = run(session, post);
    EXPECT_EQ(seeOther.status(), 200);
    // A 303 turns the POST into a GET to /echo.
    EXPECT_EQ(seeOther.body().rfind("GET\n", 0), 0u) << seeOther.body();

    const Outcome loop = run(session, request(http.url("/loop")));
    ASSERT_TRUE(loop.error);
    EXPECT_EQ(loop.error->code(), URLError::Code::HTTPTooManyRedirects);
    // The loop ends with a redirect error and no response status.
    EXPECT_EQ(loop.status(), 0);
}

TEST_F(SessionTest, DecodesCompressedAnswers)
{
    const Outcome out = run(session, request(http.url("/gzip")));
    ASSERT_FALSE(out.error);
    const std::string body = out.body();
    ASSERT_GT(body.size(), 100000u);
    EXPECT_EQ(body.substr(0, 100000), std::string(100000, 'z'));
    // After the 100000 'z's, the echoed Accept-Encoding must also name deflate.
    EXPECT_NE(body.find("deflate", 100000), std::string::npos) << body.substr(100000);
}

TEST_F(SessionTest, NoResponseGivesStatusZeroAndAReadableError)
{
    const int closedPort = [] {
        // The server is destroyed when the lambda returns, so its port has nothing behind it by
        // the time the request runs.
        LoopbackServer gone([](int, LoopbackServer&) {});
        return gone.port();
    }();
    struct Case { std::string url; URLError::Code code; const char* words; };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/", URLError::Code::CannotConnectToHost, "connect"},
        {"http://nonexistent-host.invalid/", URLError::Code::CannotFindHost, "host name"},
        {"https://127.0.0.1:" + http.url("/").substr(17), URLError::Code::SecureConnectionFailed, "secure"}, // plain HTTP answers the handshake
        {"ftp://127.0.0.1/", URLError::Code::UnsupportedURL, "scheme"},
    };
    for (const auto& c : cases) {
        auto req = request(c.url);
        // Ten seconds per case bounds the wait on connects and lookups that hang.
        req.setTimeoutInterval(10);
        const Outcome out = run(session, req);
        ASSERT_TRUE(out.error) << c.url;
        EXPECT_EQ(out.error->code(), c.code) << c.url << ": " << out.error->description();
        EXPECT_EQ(out.status(), 0);
        EXPECT_FALSE(out.data);
        EXPECT_NE(out.error->localizedDescription().find(c.words), std::string::npos) << out.error->localizedDescription();
        // The full description must include the localized text, and the localized text must
        // include the case's words.
        EXPECT_NE(out.error->description().find(out.error->localizedDescription()), std::string::npos);
        EXPECT_FALSE(out.onMainThread);
    }
}

TEST_F(SessionTest, CompletionsRunOnTheSessionsOneWorkerThread)
{
    Completions completions;
    // Five tasks run at once; the session delivers each completion on its one worker thread.
    for (int i = 0; i < 5; ++i)
        session.dataTask(request(http.url("/echo")), completions.handler())->resume();
    ASSERT_TRUE(completions.waitFor(5));
    const auto outcomes = completions.outcomes();
    for (const auto& out : outcomes) {
        EXPECT_FALSE(out.onMainThread);
        EXPECT_EQ(out.thread, outcomes.front().thread);
        EXPECT_NE(out.thread, std::this_thread::get_id());
    }
}

TEST_F(SessionTest, TaskStatesFromSuspendedToCompleted)
{
    Completions completions;
    auto task = session.dataTask(request(http.url("/echo")), completions.handler());
    // A new task waits Suspended and completes nothing until resume.
    EXPECT_EQ(task->state(), ns::URLSessionTaskState::Suspended);
    EXPECT_EQ(completions.count(), 0u);
    task->resume();
    ASSERT_TRUE(completions.waitFor(1));
    EXPECT_EQ(task->state(), ns::URLSessionTaskState::Completed);
    EXPECT_EQ(task->fractionCompleted(), 1.0);
    task->resume();
    task->cancel();
    // Resume and cancel after completion do nothing: no second completion within 0.2 s, and the
    // first outcome keeps no error.
    EXPECT_FALSE(completions.waitFor(2, 0.2));
    EXPECT_FALSE(completions.outcomes().front().error);
}

} // namespace

namespace {

TEST(SecureConnection, AServerCertificateOutsideTheSystemStoreIsRefused)
{
    TempFolder folder;
    const std::string cert = folder.path() + "/cert.pem", key = folder.path() + "/key.pem";
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key
        + " -out " + cert + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "no openssl command to make a certificate";
    httplib::SSLServer tls(cert.c_str(), key.c_str());
    tls.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    const int port = tls.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { tls.listen_after_bind(); });

    ns::URLSession session(folder.path() + "/cookies.txt");
    const Outcome out = run(session, request("https://127.0.0.1:" + std::to_string(port) + "/"));
    // Stopping and joining before the assertions keeps an early ASSERT return from leaving a
    // joinable thread behind.
    tls.stop();
    thread.join();
    ASSERT_TRUE(out.error);
    // The refusal must be reported as an untrusted certificate, not as a general secure-connection
    // failure.
    EXPECT_EQ(out.error->code(), URLError::Code::ServerCertificateUntrusted) << out.error->description();
    EXPECT_EQ(out.status(), 0);
    EXPECT_FALSE(out.data);
}

} // namespace

namespace {

// Served by a thread of the loopback server: a body of `size` bytes in pieces, gzip-encoded
// when asked, so the client decodes it as it arrives.
class StreamingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        http.get("/big", [this](const HttpRequest&, HttpReply& res) { res.setContent(big, "application/octet-stream"); });
        http.get("/bomb", [this](const HttpRequest&, HttpReply& res) {
            res.setHeader("Content-Encoding", "gzip");
            res.setContent(bomb, "application/octet-stream");
        });
    }

    // 3 << 20 is 3,145,728 bytes, large enough to arrive in several pieces.
    std::string big = std::string(3 << 20, 'b');
    std::string bomb = testsupport::gzipped(std::string(40 << 20, '\0')); // 40 MB from about 40 KB
    TempFolder folder;
    HttpServer http;
    ns::URLSession session {folder.path() + "/cookies.txt"};
};

} // namespace

TEST_F(StreamingTest, ABodySinkTakesTheAnswerAsItArrivesInsteadOfMemory)
{
    // Held by shared_ptr so every copy of the sink writes into the same counters.
    auto taken = std::make_shared<std::string>();
    auto pieces = std::make_shared<int>(0);
    auto req = request(http.url("/big"));
    req.setResponseBodySink([taken, pieces](const std::uint8_t* bytes, size_t count) {
        taken->append(reinterpret_cast<const char*>(bytes), count);
        ++*pieces;
        return true;
    });
    const Outcome out = run(session, req);
    ASSERT_FALSE(out.error) << out.error->description();
    EXPECT_EQ(out.status(), 200);
    // With a sink set, data is present but empty.
    EXPECT_TRUE(out.data && out.data->empty()); // nothing gathered in memory
    EXPECT_TRUE(*taken == big);
    // More than one call shows the body is handed over in pieces as it arrives.
    EXPECT_GT(*pieces, 1);

    // A sink that cannot take a piece ends the transfer: no response, an error that says so.
    auto refusing = request(http.url("/big"));
    // Refusing the very first piece is enough to end the transfer.
    refusing.setResponseBodySink([](const std::uint8_t*, size_t) { return false; });
    const Outcome refused = run(session, refusing);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code(), URLError::Code::CannotWriteToFile);
    EXPECT_FALSE(refused.response);
}

TEST_F(StreamingTest, ACompressedAnswerThatInflatesBeyondItsRatioFails)
{
    struct Case {
        const char* path;
        std::optional<double> ratio;
        bool fails;
    };
    const Case cases[] = {
        {"/bomb", 100, true},
        {"/bomb", std::nullopt, false}, // no ratio asked: decoded whole
        {"/big", 100, false},           // not compressed: the ratio does not apply
        {"/gzip", 100, false},          // inflates a thousand times, but stays within the allowance
    };
    // Compressed 'z's with nothing appended, so the decoded length is exactly 100000.
    http.get("/gzip", [](const HttpRequest&, HttpReply& res) {
        res.setHeader("Content-Encoding", "gzip");
        res.setContent(testsupport::gzipped(std::string(100000, 'z')), "text/plain");
    });
    for (const Case& c : cases) {
        // Labels any failure with the path and whether a ratio was set.
        SCOPED_TRACE(std::string(c.path) + (c.ratio ? " with a ratio" : ""));
        auto taken = std::make_shared<std::uint64_t>(0);
        auto req = request(http.url(c.path));
        // nullopt leaves decoded size unlimited.
        req.setMaximumCompressionRatio(c.ratio);
        req.setResponseBodySink([taken](const std::uint8_t*, size_t count) {
            *taken += count;
            return true;
        });
        const Outcome out = run(session, req);
        if (c.fails) {
            ASSERT_TRUE(out.error);
            EXPECT_EQ(out.error->code(), URLError::Code::DataLengthExceedsMaximum);
            EXPECT_FALSE(out.response);
            // 40u << 20 is 41,943,040, the bomb's full decoded size.
            EXPECT_LT(*taken, 40u << 20); // stopped before the end
        } else {
            ASSERT_FALSE(out.error) << out.error->description();
            EXPECT_EQ(out.status(), 200);
        }
    }
}
