// Servers that misbehave: each request still ends in exactly one completion with the right
// status or error, in bounded time.
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace nettest;
using ns::URLError;

namespace {

// One row of the fault table. The script runs on each accepted connection with its socket. A
// status of 0 means the row expects an error, with the given code and no data. Any other status
// means the row expects success with that body, and the error field is then ignored (set to
// Unknown).
struct Fault {
    const char* name;
    std::function<void(int fd, LoopbackServer&)> script;
    int status;                 // 0: no response
    URLError::Code error;       // when status is 0
    const char* body;           // when status is not 0
};

// The head carries no trailing line break, so "\r\n\r\n" ends its last line and the header block
// together. For example, answer("HTTP/1.1 200 OK", "hi") gives the status line, a blank line and
// then "hi".
std::string answer(const std::string& head, const std::string& body)
{
    return head + "\r\n\r\n" + body;
}

// Each row is run by FaultTest.EndsInOneCompletion with a 1.5 s request timeout. Rows that cut,
// reset or stall a transfer expect NetworkConnectionLost or TimedOut. Rows with a malformed head
// expect BadServerResponse. The rest expect a 200 with an exact body.
const Fault kFaults[] = {
    {"connection reset before answering",
        [](int fd, LoopbackServer& server) { server.readRequestHead(fd); LoopbackServer::resetConnection(fd); },
        0, URLError::Code::NetworkConnectionLost, nullptr},
    {"connection closed without an answer",
        [](int fd, LoopbackServer& server) { server.readRequestHead(fd); },
        0, URLError::Code::NetworkConnectionLost, nullptr},
    {"reset in the middle of the body",
        [](int fd, LoopbackServer& server) {
            server.readRequestHead(fd);
            // Only 100 of the 1000 announced bytes arrive before the reset.
            LoopbackServer::sendAll(fd, answer("HTTP/1.1 200 OK\r\nContent-Length: 1000", std::string(100, 'x')));
            LoopbackServer::resetConnection(fd);
        },
        0, URLError::Code::NetworkConnectionLost, nullptr},
    {"body cut short by a close",
        [](int fd, LoopbackServer& server) {
            server.readRequestHead(fd);
            // Again 100 of 1000 bytes, but this time the script returns without a reset.
            LoopbackServer::sendAll(fd, answer("HTTP/1.1 200 OK\r\nContent-Length: 1000", std::string(100, 'x')));
        },
        0, URLError::Code::NetworkConnectionLost, nullptr},
    {"chunked body cut short",
        [](int fd, LoopbackServer& server) {
            server.readRequestHead(fd);
            // One chunk arrives, but the zero-length last chunk that ends a chunked body is never
            // sent.
            LoopbackServer::sendAll(fd, answer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked", "5\r\nhello\r\n"));
        },
        0, URLError::Code::NetworkConnectionLost, nullptr},
    {"malformed status line",
        [](int fd, LoopbackServer& server) { server.readRequestHead(fd); LoopbackServer::sendAll(fd, answer("HTTX/1.1 200 OK", "hi")); },
        0, URLError::Code::BadServerResponse, nullptr},
    {"status that is not a number",
        [](int fd, LoopbackServer& server) { server.readRequestHead(fd); LoopbackServer::sendAll(fd, answer("HTTP/1.1 OK fine\r\nContent-Length: 2", "hi")); },
        0, URLError::Code::BadServerResponse, nullptr},
    {"garbage instead of an answer",
        [](int fd, LoopbackServer& server) { server.readRequestHead(fd); LoopbackServer::sendAll(fd, std::string("\x01\x02\xff\r\n\r\n", 7)); },
        0, URLError::Code::BadServerResponse, nullptr},
    {"malformed header block",
        [](int fd, LoopbackServer& server) {
            server.readRequestHead(fd);
            LoopbackServer::sendAll(fd, answer("HTTP/1.1 200 OK\r\nContent-Length: abc", "hi"));
        },
        0, URLError::Code::BadServerResponse, nullptr},
    {"length that overflows, short body ended by a close",
        [](int fd, LoopbackServer& server) {
            server.readRequestHead(fd);
            // The number is larger than any 64-bit value. The row expects a bad-response error
            // rather than a body cut short.
            LoopbackServer::sendAll(fd, answer("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999", "short"));
        },
        0, URLError::Code::BadServerResponse, nullptr},
    {"length one past the largest 63-bit number",
        [](int fd, LoopbackServer& server) {
            server.readRequestHead(fd);
            // 2^63 is 9223372036854775808, one more than the largest signed 64-bit value,
            // 9223372036854775807.
            LoopbackServer::sendAll(fd, answer("HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775808", "short"));
        },
        0, URLError::Code::BadServerResponse, nullptr},
    {"negative length",
        [](int fd, LoopbackServer& server) {
            server.readRequestHead(fd);
            LoopbackServer::sendAll(fd, answer("HTTP/1.1 200 OK\r\nContent-Length: -1", "short"));
        },
        0, URLError::Code::BadServerResponse, nullptr},
    {"two lengths that disagree",
        [](int fd, LoopbackServer& server) {
            server.readRequestHead(fd);
            // The two lengths disagree (5 and 3), so neither can be trusted and the answer is
            // rejected.
            LoopbackServer::sendAll(fd, answer("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 3", "hello"));
        },
        0, URLError::Code::BadServerResponse, nullptr},
    {"a list of equal lengths",
        [](int fd, LoopbackServer& server) {
            server.readRequestHead(fd);
            // The two values in the list are equal, so the row expects a length of 5 and a normal
            // answer.
            LoopbackServer::sendAll(fd, answer("HTTP/1.1 200 OK\r\nContent-Length: 5, 5", "hello"));
        },
        200, URLError::Code::Unknown, "hello"},
    {"header line without a colon",
        [](int fd, LoopbackServer& server) {
            server.readRequestHead(fd);
            LoopbackServer::sendAll(fd, answer("HTTP/1.1 200 OK\r\nNo colon here\r\nContent-Length: 2", "hi"));
        },
        0, URLError::Code::BadServerResponse, nullptr},
    {"body far larger than announced",
        [](int fd, LoopbackServer& server) {
            server.readRequestHead(fd);
            // Only the 5 announced bytes count as the body. The 1<<20 (1048576) extra bytes after
            // them must not reach the completion.
            LoopbackServer::sendAll(fd, answer("HTTP/1.1 200 OK\r\nContent-Length: 5", "hello" + std::string(1 << 20, 'x')));
        },
        200, URLError::Code::Unknown, "hello"},
    {"interim answer before the real one",
        [](int fd, LoopbackServer& server) {
            server.readRequestHead(fd);
            // The 100 answer carries its own header. The test checks that the final response does
            // not keep X-Interim and that the body is "real".
            LoopbackServer::sendAll(fd, "HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n"
                                   "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nreal");
        },
        200, URLError::Code::Unknown, "real"},
    {"no length, ended by a close",
        [](int fd, LoopbackServer& server) {
            server.readRequestHead(fd);
            // With no length and no chunking, the body runs until the server closes the
            // connection.
            LoopbackServer::sendAll(fd, answer("HTTP/1.1 200 OK\r\nConnection: close", "until the end"));
        },
        200, URLError::Code::Unknown, "until the end"},
    {"slow but steady answer",
        [](int fd, LoopbackServer& server) {
            server.readRequestHead(fd);
            // waitForStop returns true when the server is stopping, so the script quits early once
            // the test ends. The delays add up to 0.5 + 6 × 0.3 = 2.3 s, which is longer than the
            // 1.5 s timeout. Success is still expected, so the timeout limits each gap between
            // bytes, not the whole request.
            if (server.waitForStop(0.5))
                return;
            LoopbackServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n");
            for (char c : std::string("steady")) {
                if (server.waitForStop(0.3))
                    return;
                LoopbackServer::sendAll(fd, std::string(1, c));
            }
        },
        200, URLError::Code::Unknown, "steady"},
    {"never answers",
        [](int fd, LoopbackServer& server) { server.readRequestHead(fd); server.waitForStop(30); },
        0, URLError::Code::TimedOut, nullptr},
    {"stops answering in the middle of the body",
        [](int fd, LoopbackServer& server) {
            server.readRequestHead(fd);
            LoopbackServer::sendAll(fd, answer("HTTP/1.1 200 OK\r\nContent-Length: 1000", std::string(100, 'x')));
            // Part of the body has arrived, then nothing more; the timeout must still apply in the
            // middle of a body.
            server.waitForStop(30);
        },
        0, URLError::Code::TimedOut, nullptr},
};

// GoogleTest finds PrintTo through argument-dependent lookup in this namespace, so failures print
// the row's name instead of the struct's raw bytes.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class FaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(FaultTest, EndsInOneCompletion)
{
    const Fault& fault = GetParam();
    TempFolder folder;
    ns::URLSession session(folder.path() + "/cookies.txt");
    LoopbackServer server(fault.script);
    auto req = request(server.url("/fault"));
    // This 1.5 s timeout is what the TimedOut rows rely on, and it keeps every row well under the
    // 5 s bound checked below.
    req.setTimeoutInterval(1.5);

    Completions completions;
    const auto started = std::chrono::steady_clock::now();
    auto task = session.dataTask(req, completions.handler());
    task->resume();
    // Allows up to 10 s for the completion, then requires the whole run to take under 5 s, so a
    // hang and a slow path fail differently.
    ASSERT_TRUE(completions.waitFor(1, 10)) << fault.name;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 5) << fault.name;
    // Waits another 0.3 s to catch a second completion for the same task.
    EXPECT_FALSE(completions.waitFor(2, 0.3)) << "a second completion for " << fault.name;

    const Outcome out = completions.outcomes().front();
    EXPECT_EQ(out.status(), fault.status) << fault.name;
    EXPECT_EQ(task->state(), ns::URLSessionTaskState::Completed);
    if (fault.status == 0) {
        ASSERT_TRUE(out.error) << fault.name;
        EXPECT_EQ(out.error->code(), fault.error) << fault.name << ": " << out.error->description();
        EXPECT_FALSE(out.data);
    } else {
        ASSERT_FALSE(out.error) << fault.name << ": " << out.error->description();
        EXPECT_EQ(out.body(), fault.body) << fault.name;
        // For rows with an interim answer, only the final answer's fields may reach the response.
        EXPECT_FALSE(out.response->valueForHTTPHeaderField("X-Interim")) << "fields of an earlier answer";
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, FaultTest, ::testing::ValuesIn(kFaults), [](const auto& info) {
    // Test names may contain only letters, digits and underscores. Every other character becomes
    // '_', so "malformed status line" becomes malformed_status_line. The cast avoids passing a
    // negative char to isalnum, which is undefined.
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// A caller's size limit holds whether the server announces the length or not; a body of
// exactly the limit passes.
TEST(FaultTest, AnAnswerLongerThanTheRequestAllowsFails)
{
    struct Case {
        const char* name;
        std::string head;
        std::string body;
        bool fails;
    };
    const std::string kilobyte(1024, 'k');
    // The limit is 1024 bytes. Announced 1025 fails, and exactly 1024 passes. The chunked body is
    // 0x400 = 1024 bytes plus 1 more, so it fails without any announced length. A body ended by a
    // close that reaches 2048 bytes fails. A 500 with 2048 bytes reports the size error, not the
    // status.
    const std::vector<Case> cases = {
        {"announced", "HTTP/1.1 200 OK\r\nContent-Length: 1025", kilobyte + "k", true},
        {"exactly the limit", "HTTP/1.1 200 OK\r\nContent-Length: 1024", kilobyte, false},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked", "400\r\n" + kilobyte + "\r\n1\r\nk\r\n0\r\n\r\n", true},
        {"no length, ended by a close", "HTTP/1.1 200 OK\r\nConnection: close", kilobyte + kilobyte, true},
        {"a failure status too", "HTTP/1.1 500 Oops\r\nContent-Length: 2048", kilobyte + kilobyte, true},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        ns::URLSession session(folder.path() + "/cookies.txt");
        // The script captures the case by reference. This works because the server is destroyed at
        // the end of each iteration, before the case changes.
        LoopbackServer server([&](int fd, LoopbackServer& self) {
            self.readRequestHead(fd);
            LoopbackServer::sendAll(fd, answer(c.head, c.body));
        });
        auto req = request(server.url("/big"));
        req.setMaximumResponseLength(1024);
        const Outcome out = run(session, req);
        if (c.fails) {
            ASSERT_TRUE(out.error) << c.name;
            EXPECT_EQ(out.error->code(), URLError::Code::DataLengthExceedsMaximum) << c.name;
            // With this error the completion carries no response, in keeping with the rule that
            // body and response come together or the error comes alone.
            EXPECT_FALSE(out.response) << c.name;
        } else {
            ASSERT_FALSE(out.error) << c.name << ": " << out.error->description();
            EXPECT_EQ(out.body(), kilobyte) << c.name;
        }
    }
}

TEST(FaultTest, ASessionGoesOnAfterAServerFault)
{
    TempFolder folder;
    ns::URLSession session(folder.path() + "/cookies.txt");
    // Counts requests across every connection the server accepts, so only the very first request
    // gets the faulty answer.
    std::atomic<int> served {0};
    LoopbackServer server([&](int fd, LoopbackServer& self) {
        // First a body larger than announced on a kept-alive connection, then a clean answer.
        while (!self.readRequestHead(fd).empty()) {
            if (served++ == 0)
                LoopbackServer::sendAll(fd, answer("HTTP/1.1 200 OK\r\nContent-Length: 2", "okEXTRA-BYTES-THAT-ARE-NOT-A-RESPONSE"));
            else
                LoopbackServer::sendAll(fd, answer("HTTP/1.1 201 Created\r\nContent-Length: 4", "next"));
        }
    });
    // The extra bytes after the 2 announced ones must not be read as the start of the next answer:
    // the second request must still see 201 and "next".
    EXPECT_EQ(run(session, request(server.url("/a"))).body(), "ok");
    const Outcome second = run(session, request(server.url("/b")));
    EXPECT_EQ(second.status(), 201);
    EXPECT_EQ(second.body(), "next");
}

} // namespace
