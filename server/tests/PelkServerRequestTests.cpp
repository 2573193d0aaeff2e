// Verified GETs and form POSTs against a real HTTP server on loopback.
#include "server/client/PelkServer.h"

#include "tests/support/HttpServer.h"
#include "ServerTestSupport.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

#include <gtest/gtest.h>

namespace {

// Fixture: a loopback HTTP server with routes for plain success, a status chosen by the path, a
// non-UTF-8 body and form posts. The client is pointed at it over plain HTTP.
class PelkServerRequests : public testing::Test {
protected:
    void SetUp() override
    {
        // Without the variable the client keeps its default verification key, which the fixed
        // digests in these tests depend on.
        unsetenv("PELK_VERIFY_KEY");
        m_loop.get("/ok", [](const auto&, auto& res) { res.setContent("h\xC3\xA9llo", "text/plain"); });
        m_loop.get("/pelk/iam", [](const auto&, auto& res) { res.setContent("{}", "application/json"); });
        m_loop.get("/pelk/load", [](const auto&, auto& res) { res.setContent("{}", "application/json"); });
        // The status is read from the path. A 304 gets no body, since that status carries none.
        m_loop.get(R"(/status/(\d+))", [](const auto& req, auto& res) {
            res.status = std::stoi(req.matches[1]);
            if (res.status != 304)
                res.setContent("failure body", "text/plain");
        });
        // Bytes that are not valid UTF-8, served as text.
        m_loop.get("/binary", [](const auto&, auto& res) { res.setContent("\xFF\xFE\xFD", "text/plain"); });
        m_loop.post("/form", [](const auto&, auto& res) { res.setContent("saved", "text/plain"); });
        m_loop.post("/form400", [](const auto&, auto& res) {
            res.status = 400;
            res.setContent("bad field", "text/plain");
        });
        // A 500 with an empty body.
        m_loop.post("/empty500", [](const auto&, auto& res) { res.status = 500; });
        m_client.setServer("127.0.0.1");
        m_client.setPort(m_loop.port());
        m_client.setRequestHttps(false);
    }

    // Declared first, so it is built before the server and client and torn down after them.
    TemporaryHome m_home;
    testsupport::HttpServer m_loop;
    PelkServer m_client;
};

// The call count is checked as soon as request returns, to show the handler is deferred. The
// request carries the fixed User-Agent and a digest from makeVerify of the path without its
// leading slash.
TEST_F(PelkServerRequests, GetSignsAndDeliversTheBodyOnTheMainQueue)
{
    auto [record, handler] = ReplyRecord::make();
    m_client.request("/ok", handler);
    EXPECT_EQ(record->calls, 0) << "a handler never runs on the caller's stack";
    ASSERT_TRUE(record->wait());
    EXPECT_EQ(record->calls, 1);
    EXPECT_TRUE(record->onMainThread);
    EXPECT_EQ(record->result, "h\xC3\xA9llo");
    EXPECT_EQ(record->error, std::nullopt);

    const auto received = m_loop.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "GET");
    EXPECT_EQ(received[0].header("User-Agent"), "Pelk WebKit");
    EXPECT_EQ(received[0].header("PELKSERVERVERIFY"), m_client.makeVerify("ok"));
}

// The leading slash is optional: both spellings reach the same target and are signed over the same
// text.
TEST_F(PelkServerRequests, BothSpellingsOfAPathSendTheSameRequest)
{
    for (const std::string path : {"pelk/iam", "/pelk/iam"}) {
        auto [record, handler] = ReplyRecord::make();
        m_client.request(path, handler);
        ASSERT_TRUE(record->wait()) << path;
        EXPECT_EQ(record->result, "{}");
    }
    const auto received = m_loop.received();
    ASSERT_EQ(received.size(), 2u);
    for (const auto& request : received) {
        EXPECT_EQ(request.target, "/pelk/iam");
        // MD5 of "pelk/iam" followed by the default key "Qz7m".
        EXPECT_EQ(request.header("PELKSERVERVERIFY"), "491BA4F0A8B6634EFA2B2AF0CBF950B3");
    }
}

// Every status outside success counts as a failure, 304 included. The handler gets no result and
// the status as its error text, and one "request failed." line is logged.
TEST_F(PelkServerRequests, GetFailuresGiveTheStatusAndNoText)
{
    for (const std::string status : {"304", "404", "500"}) {
        ns::LogCapture log;
        auto [record, handler] = ReplyRecord::make();
        m_client.request("status/" + status, handler);
        ASSERT_TRUE(record->wait()) << status;
        EXPECT_EQ(record->calls, 1);
        EXPECT_TRUE(record->onMainThread);
        EXPECT_EQ(record->result, std::nullopt) << status;
        EXPECT_EQ(record->error, status);
        EXPECT_EQ(log.count("request failed."), 1u);
    }
}

// The server built and destroyed in the inner block leaves a port with nothing listening. The
// connection fails, and the error is "0".
TEST_F(PelkServerRequests, NoResponseGivesZero)
{
    int closedPort;
    {
        testsupport::HttpServer gone;
        closedPort = gone.port();
    }
    m_client.setPort(closedPort);
    ns::LogCapture log;
    auto [record, handler] = ReplyRecord::make();
    m_client.request("pelk/iam", handler);
    ASSERT_TRUE(record->wait());
    EXPECT_EQ(record->calls, 1);
    EXPECT_EQ(record->result, std::nullopt);
    EXPECT_EQ(record->error, "0");
    EXPECT_EQ(log.count("request failed."), 1u);
}

// A body that is not valid UTF-8 is dropped without an error, so the handler sees neither value.
TEST_F(PelkServerRequests, BodyThatIsNotUTF8GivesNeitherTextNorError)
{
    auto [record, handler] = ReplyRecord::make();
    m_client.request("binary", handler);
    ASSERT_TRUE(record->wait());
    EXPECT_EQ(record->calls, 1);
    EXPECT_EQ(record->result, std::nullopt);
    EXPECT_EQ(record->error, std::nullopt);
}

// Requests that cannot start keep the contract: once, later, on the main queue, "0".
TEST_F(PelkServerRequests, RequestsWithoutAnAddressStillAnswerLater)
{
    // With no host no request can be built. postDataURL returns null instead of a task, yet all
    // three handlers still run.
    PelkServer unconfigured; // no host
    auto [get, getHandler] = ReplyRecord::make();
    auto [post, postHandler] = ReplyRecord::make();
    auto [upload, uploadHandler] = ReplyRecord::make();
    unconfigured.request("pelk/iam", getHandler);
    unconfigured.postURL("form", {{"a", "b"}}, postHandler);
    EXPECT_EQ(unconfigured.postDataURL("pelk/updateface", {1, 2}, "face.png", "face", uploadHandler,
                                       [](double) {}),
              nullptr);
    // None may have run on the caller's stack yet.
    EXPECT_EQ(get->calls + post->calls + upload->calls, 0);
    for (auto* record : {get.get(), post.get(), upload.get()}) {
        ASSERT_TRUE(record->wait());
        EXPECT_EQ(record->calls, 1);
        EXPECT_TRUE(record->onMainThread);
        EXPECT_EQ(record->result, std::nullopt);
        EXPECT_EQ(record->error, "0");
    }
}

// The logged address keeps every query member but leaves out the password's value. No log line may
// hold the password, the key or the digest. The site still receives the path unchanged.
TEST_F(PelkServerRequests, TheLogShowsTheAddressButNoPasswordOrKey)
{
    const std::string path = "pelk/load?user=a%40b.c&password=s3cr%26t&create=false";
    ns::LogCapture log;
    auto [record, handler] = ReplyRecord::make();
    m_client.request(path, handler);
    ASSERT_TRUE(record->wait());
    const std::string base = "http://127.0.0.1:" + std::to_string(m_client.port());
    EXPECT_TRUE(log.count(base + "/pelk/load?user=a%40b.c&password=&create=false") == 1)
        << "the address is logged with the password's value left out";
    const auto received = m_loop.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, "/" + path);
    EXPECT_EQ(received[0].header("PELKSERVERVERIFY"), "C1CC1EB49375664568B8C03C56A76D7D");
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("s3cr"), std::string::npos) << line;
        EXPECT_EQ(line.find(m_client.verifyAppendKey()), std::string::npos) << line;
        EXPECT_EQ(line.find("C1CC1EB49375664568B8C03C56A76D7D"), std::string::npos) << line;
    }
}

TEST_F(PelkServerRequests, FormPostSendsTheEncodedBodySigned)
{
    ns::LogCapture log;
    auto [record, handler] = ReplyRecord::make();
    // The title holds a space and an &, and the text holds a tab and a two-byte UTF-8 letter.
    m_client.postURL("/form", {{"title", "a b&c"}, {"text", "tab\there Caf\xC3\xA9"}}, handler);
    EXPECT_EQ(record->calls, 0);
    ASSERT_TRUE(record->wait());
    EXPECT_EQ(record->calls, 1);
    EXPECT_TRUE(record->onMainThread);
    EXPECT_EQ(record->result, "saved");
    EXPECT_EQ(record->error, std::nullopt);

    const auto received = m_loop.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    // The text field comes before the title although it was given second. Space, & and the UTF-8
    // bytes are percent-encoded, while the tab is sent as is.
    EXPECT_EQ(received[0].body, "text=tab\there%20Caf%C3%A9&title=a%20b%26c");
    EXPECT_EQ(received[0].header("PELKSERVERVERIFY"), "7E1DF937452F9DD53E6F43A61F34370D");
    // The form POST does not use the GET's User-Agent.
    EXPECT_NE(received[0].header("User-Agent"), "Pelk WebKit");
    // The session's default form type, which the site needs to read the fields.
    EXPECT_EQ(received[0].header("Content-Type"), "application/x-www-form-urlencoded");
    // The POST logs its full address exactly once.
    EXPECT_EQ(log.count("http://127.0.0.1:" + std::to_string(m_client.port()) + "/form"), 1u);
}

// A failed form POST hands its body to the handler as the result, beside the status. An empty body
// gives no result. Neither case writes the GET's failure line.
TEST_F(PelkServerRequests, FormPostFailurePassesItsBodyWithTheStatus)
{
    struct Case {
        std::string path;
        std::optional<std::string> result;
        std::string error;
    };
    for (const auto& c : {Case {"form400", "bad field", "400"}, Case {"empty500", std::nullopt, "500"}}) {
        ns::LogCapture log;
        auto [record, handler] = ReplyRecord::make();
        m_client.postURL(c.path, {{"text", "x"}}, handler);
        ASSERT_TRUE(record->wait()) << c.path;
        EXPECT_EQ(record->calls, 1);
        EXPECT_EQ(record->result, c.result) << c.path;
        EXPECT_EQ(record->error, c.error);
        EXPECT_EQ(log.count("request failed."), 0u) << "only the GET logs its failures";
    }
}

} // namespace

namespace {

// The verification digest lets anyone who sees it recover the short key, so it goes to the
// configured server alone: a full address naming another port or another host name gets the
// request without it, whether GET or form POST.
TEST_F(PelkServerRequests, TheVerificationHeaderGoesOnlyToTheConfiguredServer)
{
    // A second loopback server stands for a foreign destination on another port.
    testsupport::HttpServer other;
    other.get("/more", [](const auto&, auto& res) { res.setContent("{}", "application/json"); });
    other.post("/more", [](const auto&, auto& res) { res.setContent("{}", "application/json"); });
    m_loop.get("/more", [](const auto&, auto& res) { res.setContent("{}", "application/json"); });
    m_loop.post("/more", [](const auto&, auto& res) { res.setContent("{}", "application/json"); });
    const std::string port = std::to_string(m_loop.port());
    struct Case {
        std::string address;
        testsupport::HttpServer* reached;
        bool signed_;
    };
    // Another port counts as foreign, and so does localhost, though it reaches the configured
    // server. The configured host and port are signed even with the scheme in capitals. A full
    // address is signed over the address as given.
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(other.port()) + "/more?page=2", &other, false},
        {"http://localhost:" + port + "/more?page=2", &m_loop, false},
        {"http://127.0.0.1:" + port + "/more?page=2", &m_loop, true},
        {"HTTP://127.0.0.1:" + port + "/more?page=3", &m_loop, true},
    };
    for (const Case& c : cases) {
        for (const bool post : {false, true}) {
            // The count before the call shows which request is the new one.
            const size_t before = c.reached->received().size();
            auto [record, handler] = ReplyRecord::make();
            if (post)
                m_client.postURL(c.address, {{"a", "b"}}, handler);
            else
                m_client.request(c.address, handler);
            ASSERT_TRUE(record->wait()) << c.address;
            EXPECT_EQ(record->error, std::nullopt) << c.address;
            const auto received = c.reached->received();
            ASSERT_EQ(received.size(), before + 1) << c.address;
            EXPECT_EQ(received.back().has("PELKSERVERVERIFY"), c.signed_) << c.address << (post ? " POST" : " GET");
            if (c.signed_) {
                EXPECT_EQ(received.back().header("PELKSERVERVERIFY"), m_client.makeVerify(c.address));
            }
        }
    }
}

// A server path names no fragment: a "#" in a value goes as "%23" for the GET and the POST
// alike, the rest of the query still reaches the site, and the digest covers the path as given.
TEST_F(PelkServerRequests, AHashInAServerPathIsSentEncodedAndTheQueryGoesWhole)
{
    // any routes both GET and POST, and the route matches whatever query follows the path.
    m_loop.any("/tag", [](const auto&, auto& res) { res.setContent("ok", "text/plain"); });
    const std::string path = "tag?name=C#&page=2";
    for (const bool post : {false, true}) {
        auto [record, handler] = ReplyRecord::make();
        if (post)
            m_client.postURL(path, {{"a", "b"}}, handler);
        else
            m_client.request(path, handler);
        ASSERT_TRUE(record->wait()) << (post ? "POST" : "GET");
        EXPECT_EQ(record->error, std::nullopt);
        const auto received = m_loop.received();
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.back().target, "/tag?name=C%23&page=2") << (post ? "POST" : "GET");
        EXPECT_EQ(received.back().header("PELKSERVERVERIFY"), m_client.makeVerify(path));
    }
}

// A reply read as text and JSON on the main thread has an upper size: one byte more fails as a
// request without a response, for the GET, the form POST and the upload alike; the limit itself
// passes.
TEST_F(PelkServerRequests, RepliesLongerThanTheTextLimitFail)
{
    // A body of exactly textReplyLimit bytes; the over route serves one byte more.
    const std::string atLimit(PelkServer::textReplyLimit, 'x');
    m_loop.any("/size/limit", [&](const auto&, auto& res) { res.setContent(atLimit, "text/plain"); });
    m_loop.any("/size/over", [&](const auto&, auto& res) { res.setContent(atLimit + "x", "text/plain"); });
    enum class Kind { get, post, upload };
    struct Case {
        Kind kind;
        std::string name;
    };
    // Only the GET is tried at the limit. The over body is tried for all three kinds of request.
    const Case cases[] = {{Kind::get, "limit"}, {Kind::get, "over"}, {Kind::post, "over"}, {Kind::upload, "over"}};
    for (const Case& c : cases) {
        const char* kind = c.kind == Kind::get ? "GET" : c.kind == Kind::post ? "POST" : "upload";
        auto [record, handler] = ReplyRecord::make();
        switch (c.kind) {
        case Kind::get:
            m_client.request("size/" + c.name, handler);
            break;
        case Kind::post:
            m_client.postURL("size/" + c.name, {}, handler);
            break;
        case Kind::upload:
            m_client.postDataURL("size/" + c.name, ns::bytesFromString("face"), "face.jpg", "image", handler, nullptr);
            break;
        }
        ASSERT_TRUE(record->wait(20)) << c.name << " " << kind;
        if (c.name == "limit") {
            EXPECT_EQ(record->error, std::nullopt);
            EXPECT_EQ(record->result ? record->result->size() : 0, atLimit.size());
        } else {
            EXPECT_EQ(record->error, "0") << kind;
            EXPECT_FALSE(record->result.has_value()) << kind << ": a reply of " << record->result->size() << " bytes";
        }
    }
}

} // namespace
