/*
 * Tests the shared PelkRequestManager against a PelkCacheTestServer on loopback. A request returns
 * the cached bytes or nothing at once, and its handler runs later on the main thread. Requests for
 * one address share one of ten pooled tasks and one download. Fresh copies are answered without a
 * request; stale ones are revalidated with the stored ETag and Last-Modified, and the answer's
 * validators and max-age decide what the cache keeps. Tests wait by running the main run loop, and
 * TearDown requires every task to be idle because the pool outlives each test. Later tests cover
 * cancellation, handlers that ask again, damaged entries, bodies streamed to files and size
 * limits.
 */
#include "server/cache/PelkCache.h"
#include "server/cache/PelkCacheFile.h"
#include "server/cache/PelkRequestManager.h"
#include "tests/support/FifoReaderWatch.h"
#include "tests/support/HttpServer.h"
#include "tests/support/PelkCacheTestServer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

ns::Bytes bytes(const std::string& text) { return ns::Bytes(text.begin(), text.end()); }

std::optional<std::string> fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One handler call. onMainThread is left out of ==, so expectations built by answer(), which leave
// it false, still compare equal; tests check it separately.
struct Call {
    std::optional<ns::Bytes> data;
    bool updated = false;
    std::optional<std::string> error;
    bool onMainThread = false;

    bool operator==(const Call& other) const
    {
        return data == other.data && updated == other.updated && error == other.error;
    }
};

// Used by gtest to print Calls when a comparison fails, for example ("new", YES, nil).
std::ostream& operator<<(std::ostream& out, const Call& call)
{
    out << "(" << (call.data ? "\"" + std::string(call.data->begin(), call.data->end()) + "\"" : "nil")
        << ", " << (call.updated ? "YES" : "NO") << ", " << call.error.value_or("nil") << ")";
    return out;
}

// Builds an expected Call from text; a missing text means no data.
Call answer(std::optional<std::string> data, bool updated, std::optional<std::string> error)
{
    return {data ? std::optional<ns::Bytes>(bytes(*data)) : std::nullopt, updated, std::move(error)};
}

using Calls = std::shared_ptr<std::vector<Call>>;

class PelkRequestManagerTest : public ::testing::Test {
protected:
    // The manager is a singleton, so settings an earlier test changed are set back here, and the
    // cache root is emptied.
    void SetUp() override
    {
        fs::remove_all(cache().rootPath());
        manager().setPrintLog(false);
        manager().setUserAgent("Pelk WebKit");
    }
    void TearDown() override
    {
        // Every test leaves the pool free, or the next one in this process inherits its load.
        EXPECT_TRUE(loop().runUntil([this] { return busyTasks() == 0; }, 5));
        ns::Clock::reset();
    }

    static ns::RunLoop& loop() { return ns::RunLoop::main(); }
    static PelkRequestManager& manager() { return PelkRequestManager::defaultPelkRequestManager(); }
    static PelkCache& cache() { return PelkCache::sharePelkCache(); }
    static std::string base(const std::string& key) { return cache().getFileForHash(cache().hashForKey(key), false); }

    // Counts the pool's tasks that report themselves busy.
    static size_t busyTasks()
    {
        size_t busy = 0;
        for (const auto& task : manager().existTaskArray())
            busy += task->isBusy();
        return busy;
    }
    // The vector is shared, so a handler that runs after its test scope has ended still writes
    // into live storage. Each call records whether it ran on the main thread.
    static PelkCacheHandler recorder(const Calls& calls)
    {
        return [calls](const std::optional<ns::Bytes>& data, bool updated, const std::optional<std::string>& error) {
            calls->push_back({data, updated, error, ns::isMainThread()});
        };
    }
    static Calls newCalls() { return std::make_shared<std::vector<Call>>(); }
    // Handlers run on the main loop, so the loop is run until `count` calls have arrived; it gives
    // false after 5 s.
    static bool waitFor(const Calls& calls, size_t count)
    {
        return loop().runUntil([&] { return calls->size() >= count; }, 5);
    }
    // A stale copy: body and validators, no expiry.
    static void storeStale(const std::string& address, const std::string& body,
        std::optional<std::string> etag = "\"v1\"", std::optional<std::string> modified = "M1")
    {
        // A lifetime of 0 writes no expiry, so this copy is never fresh and each request for it
        // goes to the server.
        cache().saveDataForKey(address, bytes(body), std::move(etag), std::move(modified), 0);
    }
    static void setNow(double seconds) { ns::Clock::setForTesting([seconds] { return seconds; }); }
    // For what only the server sees: nothing wakes the main loop then, so it is polled.
    bool waitForRequests(const std::string& path, int count)
    {
        for (int i = 0; i < 500 && server.requestCount(path) < count; ++i)
            loop().runFor(0.01);
        return server.requestCount(path) >= count;
    }

    // Each test gets a new server on a new port, so its addresses are never cached entries of an
    // earlier test.
    PelkCacheTestServer server;
};

// Both requests return the stale "old" at once, and only one download is made. The handlers then
// run in the order their requests were made, both on the main thread and both with the downloaded
// body marked as updated.
TEST_F(PelkRequestManagerTest, RequestsForOneAddressShareOneDownload)
{
    server.setReply("/a", {200, "new", "\"v2\"", "M2", std::nullopt});
    const std::string address = server.url("/a");
    storeStale(address, "old");
    auto first = newCalls(), second = newCalls();
    std::vector<int> order;

    EXPECT_EQ(manager().request(address, [&, h = recorder(first)](auto& d, bool u, auto& e) { order.push_back(1); h(d, u, e); }),
        bytes("old"));
    EXPECT_EQ(manager().request(address, [&, h = recorder(second)](auto& d, bool u, auto& e) { order.push_back(2); h(d, u, e); }),
        bytes("old"));
    ASSERT_TRUE(waitFor(second, 1));
    EXPECT_EQ(server.requestCount("/a"), 1);
    EXPECT_EQ(order, (std::vector<int> {1, 2}));
    ASSERT_EQ(first->size(), 1u);
    EXPECT_EQ(first->at(0), answer("new", true, std::nullopt));
    EXPECT_EQ(second->at(0), first->at(0));
    EXPECT_TRUE(first->at(0).onMainThread && second->at(0).onMainThread);
}

// A joiner of an address with nothing cached also gets nothing back at once, and both handlers are
// answered from one download.
TEST_F(PelkRequestManagerTest, JoinerOfAnUncachedAddressGetsNothingAtOnce)
{
    server.setReply("/b", {200, "body", std::nullopt, std::nullopt, std::nullopt});
    auto calls = newCalls();
    EXPECT_FALSE(manager().request(server.url("/b"), recorder(calls)));
    EXPECT_FALSE(manager().request(server.url("/b"), recorder(calls)));
    ASSERT_TRUE(waitFor(calls, 2));
    EXPECT_EQ(server.requestCount("/b"), 1);
}

// Ten distinct addresses take all ten tasks. The eleventh gets no task: it returns nothing even
// though a copy is cached, logs one line, sends no request and never calls its handler.
TEST_F(PelkRequestManagerTest, EleventhAddressIsDroppedWithoutAnAnswer)
{
    ns::LogCapture log;
    auto calls = newCalls(), dropped = newCalls();
    for (int i = 0; i < 10; ++i) {
        server.setReply("/n" + std::to_string(i), {200, "x", std::nullopt, std::nullopt, std::nullopt});
        manager().request(server.url("/n" + std::to_string(i)), recorder(calls));
    }
    storeStale(server.url("/eleventh"), "cached");
    EXPECT_FALSE(manager().request(server.url("/eleventh"), recorder(dropped)));
    EXPECT_EQ(log.count("//TODO thread is busy."), 1u);
    ASSERT_TRUE(waitFor(calls, 10));
    // The short run gives a late call the chance to appear before its absence is checked.
    loop().runFor(0.1);
    EXPECT_TRUE(dropped->empty());
    EXPECT_EQ(server.requestCount("/eleventh"), 0);
    EXPECT_EQ(server.totalRequests(), 10);

    // The pool is whole again once they are answered.
    EXPECT_EQ(manager().request(server.url("/eleventh"), recorder(dropped)), bytes("cached"));
    ASSERT_TRUE(waitFor(dropped, 1));
}

// A fresh copy is returned by the call itself. The handlers run later with no data, because the
// caller already has the bytes, and the pause before them is at least 9 ms. No request reaches the
// server.
TEST_F(PelkRequestManagerTest, FreshCopyIsAnsweredAfterTheCallWithoutARequest)
{
    const std::string address = server.url("/fresh");
    cache().saveDataForKey(address, bytes("cached"), "\"v1\"", "M1", 60);
    auto calls = newCalls();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(manager().request(address, recorder(calls)), bytes("cached"));
    EXPECT_TRUE(calls->empty());
    // A joiner during the wait gets the same copy and the same answer.
    EXPECT_EQ(manager().request(address, recorder(calls)), bytes("cached"));
    ASSERT_TRUE(waitFor(calls, 2));
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.009);
    EXPECT_EQ(calls->at(0), answer(std::nullopt, false, std::nullopt));
    EXPECT_EQ(calls->at(1), calls->at(0));
    EXPECT_TRUE(calls->at(0).onMainThread);
    EXPECT_EQ(server.totalRequests(), 0);
}

// The copy a fresh hit handed out is what a joiner gets until the fan-out, whatever happens to
// the files in the meantime (the face upload removes the entry while rows still ask for it).
TEST_F(PelkRequestManagerTest, JoinerDuringTheFreshWaitGetsTheCopyAlreadyHandedOut)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& address)> meanwhile;
    };
    const Case cases[] = {
        {"entry removed", [](const std::string& address) { manager().removeCacheForUrl(address); }},
        {"entry removed twice", [](const std::string& address) {
             manager().removeCacheForUrl(address);
             manager().removeCacheForUrl(address);
         }},
    };
    // Each case uses its own address, so a case never joins the wait of an earlier one.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string address = server.url("/fresh" + std::to_string(i));
        cache().saveDataForKey(address, bytes("cached"), std::nullopt, std::nullopt, 60);
        auto calls = newCalls();
        EXPECT_EQ(manager().request(address, recorder(calls)), bytes("cached"));
        c.meanwhile(address);
        EXPECT_EQ(manager().request(address, recorder(calls)), bytes("cached"));
        ASSERT_TRUE(waitFor(calls, 2));
        EXPECT_EQ(calls->at(1), answer(std::nullopt, false, std::nullopt));
    }
    EXPECT_EQ(server.totalRequests(), 0);
}

// The stale copy's ETag and Last-Modified go out as If-None-Match and If-Modified-Since, with the
// user agent set in SetUp. A 304 answers the handler with no data and no update.
TEST_F(PelkRequestManagerTest, StaleCopyIsRevalidatedWithItsValidators)
{
    const std::string address = server.url("/stale");
    storeStale(address, "old", "\"v1\"", "Wed, 21 Oct 2015 07:28:00 GMT");
    server.setReply("/stale", {304, "", std::nullopt, std::nullopt, std::nullopt});
    auto calls = newCalls();
    EXPECT_EQ(manager().request(address, recorder(calls)), bytes("old"));
    ASSERT_TRUE(waitFor(calls, 1));
    EXPECT_EQ(calls->at(0), answer(std::nullopt, false, std::nullopt));

    auto headers = server.lastHeaders("/stale");
    EXPECT_EQ(headers["if-none-match"], "\"v1\"");
    EXPECT_EQ(headers["if-modified-since"], "Wed, 21 Oct 2015 07:28:00 GMT");
    EXPECT_EQ(headers["user-agent"], "Pelk WebKit");
    EXPECT_EQ(headers.count("pelkserververify"), 0u);

    // A 304 renews nothing: the next request asks again.
    EXPECT_FALSE(fs::exists(base(address) + ".cache"));
    EXPECT_EQ(manager().request(address, recorder(calls)), bytes("old"));
    ASSERT_TRUE(waitFor(calls, 2));
    EXPECT_EQ(server.requestCount("/stale"), 2);
}

// With no stored entry, no validators are sent. Clearing the user agent leaves the header to the
// HTTP client, so it is not the text set in SetUp.
TEST_F(PelkRequestManagerTest, UncachedAddressIsFetchedWithoutValidators)
{
    manager().setUserAgent(std::nullopt);
    server.setReply("/plain", {200, "body", std::nullopt, std::nullopt, std::nullopt});
    auto calls = newCalls();
    manager().request(server.url("/plain"), recorder(calls));
    ASSERT_TRUE(waitFor(calls, 1));
    auto headers = server.lastHeaders("/plain");
    EXPECT_EQ(headers.count("if-none-match"), 0u);
    EXPECT_EQ(headers.count("if-modified-since"), 0u);
    EXPECT_NE(headers["user-agent"], "Pelk WebKit");
}

// Against a stale "old" stored with ETag "v1" and Last-Modified M1, the same version means the
// ETag, without its W/ prefix, and the Last-Modified both match. The handler then gets the sent
// bytes but not updated, the body file stays "old", and only a max-age renews the expiry. A new or
// missing ETag, or a new date, rewrites the body and reports updated. An HTTP error reports
// "Return Error:<status>" and leaves every file as it was.
TEST_F(PelkRequestManagerTest, OutcomesOfAnAnswerAgainstAStaleCopy)
{
    struct Case {
        const char* name;
        PelkCacheTestServer::Reply reply;
        Call expected;
        const char* bodyFile; // what ".dat" holds afterwards
        std::optional<std::string> etagFile;
        std::optional<std::string> expiryFile;
    };
    // With this now, max-age=60 writes 1700000060 and max-age=600 writes 1700000600.
    const double now = 1700000000.5;
    const Case cases[] = {
        {"same version, weak tag", {200, "sent", "W/\"v1\"", "M1", "max-age=60"},
            answer("sent", false, std::nullopt), "old", "\"v1\"", "1700000060"},
        {"same version, no lifetime", {200, "sent", "\"v1\"", "M1", std::nullopt},
            answer("sent", false, std::nullopt), "old", "\"v1\"", std::nullopt},
        {"new tag", {200, "sent", "\"v2\"", "M1", "max-age=600"},
            answer("sent", true, std::nullopt), "sent", "\"v2\"", "1700000600"},
        {"no tag", {200, "sent", std::nullopt, "M1", "max-age=600"},
            answer("sent", true, std::nullopt), "sent", std::nullopt, "1700000600"},
        {"new date", {200, "sent", "\"v1\"", "M2", std::nullopt},
            answer("sent", true, std::nullopt), "sent", "\"v1\"", std::nullopt},
        {"empty body", {200, "", "\"v3\"", "M1", std::nullopt},
            answer("", true, std::nullopt), "", "\"v3\"", std::nullopt},
        {"not found", {404, "gone", "\"v9\"", "M9", "max-age=60"},
            answer(std::nullopt, false, "Return Error:404"), "old", "\"v1\"", std::nullopt},
        {"server error", {500, "oops", std::nullopt, std::nullopt, std::nullopt},
            answer(std::nullopt, false, "Return Error:500"), "old", "\"v1\"", std::nullopt},
    };
    setNow(now);
    // All eight start at once, each on its own path, within the ten tasks.
    std::vector<std::pair<std::string, Calls>> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = "/case" + std::to_string(i);
        server.setReply(path, cases[i].reply);
        storeStale(server.url(path), "old");
        runs.push_back({server.url(path), newCalls()});
        manager().request(runs.back().first, recorder(runs.back().second));
    }
    ASSERT_TRUE(loop().runUntil([&] {
        for (auto& run : runs)
            if (run.second->empty())
                return false;
        return true;
    }, 5));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string stem = base(runs[i].first);
        ASSERT_EQ(runs[i].second->size(), 1u);
        EXPECT_EQ(runs[i].second->at(0), cases[i].expected);
        EXPECT_EQ(fileText(stem + ".dat"), cases[i].bodyFile);
        EXPECT_EQ(fileText(stem + ".tag"), cases[i].etagFile);
        EXPECT_EQ(fileText(stem + ".cache"), cases[i].expiryFile);
    }
}

// The lifetime is the number after the first '='. So "s-maxage=100, max-age=5" gives 100, not 5,
// and a space after '=' is skipped. Zero, negative or non-numeric values and a missing header
// write no expiry. Now is 1700000000.9, so 600 becomes 1700000600.
TEST_F(PelkRequestManagerTest, LifetimeIsTheNumberAfterTheFirstEquals)
{
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {"max-age=600", "1700000600"},
        {"public, max-age=600", "1700000600"},
        {"s-maxage=100, max-age=5", "1700000100"},
        {"max-age= 42", "1700000042"},
        {"no-cache", std::nullopt},
        {"max-age=0", std::nullopt},
        {"max-age=-5", std::nullopt},
        {"max-age=soon", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    setNow(1700000000.9);
    auto calls = newCalls();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = "/life" + std::to_string(i);
        server.setReply(path, {200, "x", "\"e\"", std::nullopt, cases[i].first});
        manager().request(server.url(path), recorder(calls));
    }
    ASSERT_TRUE(waitFor(calls, std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first.value_or("(no header)"));
        EXPECT_EQ(fileText(base(server.url("/life" + std::to_string(i))) + ".cache"), cases[i].second);
    }
}

// The "W/" prefix is dropped when the ETag is stored, so the stored tag is what goes back as
// If-None-Match.
TEST_F(PelkRequestManagerTest, WeakTagIsStoredAndSentBackWithoutItsPrefix)
{
    const std::string address = server.url("/weak");
    server.setReply("/weak", {200, "x", "W/\"w1\"", std::nullopt, std::nullopt});
    auto calls = newCalls();
    manager().request(address, recorder(calls));
    ASSERT_TRUE(waitFor(calls, 1));
    EXPECT_EQ(fileText(base(address) + ".tag"), "\"w1\"");

    server.setReply("/weak", {304, "", std::nullopt, std::nullopt, std::nullopt});
    manager().request(address, recorder(calls));
    ASSERT_TRUE(waitFor(calls, 2));
    EXPECT_EQ(server.lastHeaders("/weak")["if-none-match"], "\"w1\"");
}

// The expiry is 5000 plus 10, so 5010, with the .25 dropped. At 5010.0 the copy is still fresh and
// no request is sent; at 5010.001 it is stale and one request goes out.
TEST_F(PelkRequestManagerTest, FreshnessEndsAfterTheExpiryInstant)
{
    const std::string address = server.url("/edge");
    server.setReply("/edge", {304, "", std::nullopt, std::nullopt, std::nullopt});
    setNow(5000.25);
    cache().saveDataForKey(address, bytes("x"), std::nullopt, std::nullopt, 10); // expires at 5010
    auto calls = newCalls();

    setNow(5010.0);
    manager().request(address, recorder(calls));
    ASSERT_TRUE(waitFor(calls, 1));
    EXPECT_EQ(server.requestCount("/edge"), 0);

    setNow(5010.001);
    manager().request(address, recorder(calls));
    ASSERT_TRUE(waitFor(calls, 2));
    EXPECT_EQ(server.requestCount("/edge"), 1);
}

// A connection closed without a reply reaches the handler as a non-empty error that lacks the
// "Return Error:" prefix used for HTTP statuses. The cached body is kept.
TEST_F(PelkRequestManagerTest, NoAnswerReachesTheHandlerAsTheTransportError)
{
    const std::string address = server.closingURL("/nothing");
    storeStale(address, "old");
    auto calls = newCalls();
    EXPECT_EQ(manager().request(address, recorder(calls)), bytes("old"));
    ASSERT_TRUE(waitFor(calls, 1));
    EXPECT_FALSE(calls->at(0).data);
    EXPECT_FALSE(calls->at(0).updated);
    ASSERT_TRUE(calls->at(0).error);
    EXPECT_FALSE(calls->at(0).error->empty());
    EXPECT_EQ(calls->at(0).error->rfind("Return Error:", 0), std::string::npos);
    EXPECT_EQ(cache().loadDataForKey(address).data(), bytes("old"));
}

// Each line appears once with printLog on and never with it off. "(5)" is the length of the stored
// "12345". "Expired:30" comes from the same-version answer carrying max-age=30.
TEST_F(PelkRequestManagerTest, OptionalLogLinesFollowPrintLog)
{
    setNow(1700000000);
    server.setReply("/same", {200, "abc", "\"v1\"", "M1", "max-age=30"});
    server.setReply("/new", {200, "abc", "\"v2\"", "M1", std::nullopt});
    server.setReply("/fail", {404, "", std::nullopt, std::nullopt, std::nullopt});
    for (bool printLog : {true, false}) {
        SCOPED_TRACE(printLog);
        fs::remove_all(cache().rootPath());
        for (const char* path : {"/same", "/new", "/fail"})
            storeStale(server.url(path), "12345");
        manager().setPrintLog(printLog);
        ns::LogCapture log;
        auto calls = newCalls();
        for (const char* path : {"/same", "/new", "/fail"})
            manager().request(server.url(path), recorder(calls));
        ASSERT_TRUE(waitFor(calls, 3));
        const std::vector<std::string> expected = {
            "return cached data (5) for request \"" + server.url("/same") + "\".",
            "Expired:30 for " + server.url("/same") + ".",
            "Update caches for " + server.url("/new") + ".",
            "Request Failed for for " + server.url("/fail") + ".",
        };
        for (const auto& line : expected)
            EXPECT_EQ(log.count(line), printLog ? 1u : 0u) << line;
    }
}

// A missing address, an empty one, a two-character one and a non-ASCII one each return nothing,
// take no task and are never answered. The first three are each logged as shown.
TEST_F(PelkRequestManagerTest, RefusedAddressesAreNeverAnswered)
{
    const std::optional<std::string> refused[] = {std::nullopt, std::string(), std::string("ab"), std::string("\xc3\xa9\xc3\xa9")};
    auto refusedCalls = newCalls(), goodCalls = newCalls();
    ns::LogCapture log;
    for (const auto& address : refused)
        EXPECT_FALSE(manager().request(address, recorder(refusedCalls)));
    EXPECT_EQ(log.count("urlString error:(null)"), 1u);
    EXPECT_EQ(log.count("urlString error:"), 1u);
    EXPECT_EQ(log.count("urlString error:ab"), 1u);
    EXPECT_EQ(busyTasks(), 0u);

    server.setReply("/good", {200, "x", std::nullopt, std::nullopt, std::nullopt});
    manager().request(server.url("/good"), recorder(goodCalls));
    ASSERT_TRUE(waitFor(goodCalls, 1));
    // The short extra run shows that no late call arrives for the refused addresses.
    loop().runFor(0.05);
    EXPECT_EQ(goodCalls->size(), 1u);
    EXPECT_TRUE(refusedCalls->empty());
}

// Text that passes the checks above but is no address is not refused: its handler is called later,
// never during the call, with an error and no data.
TEST_F(PelkRequestManagerTest, TextThatIsNoAddressIsAnsweredWithAnError)
{
    auto calls = newCalls();
    EXPECT_FALSE(manager().request(std::string("not an address"), recorder(calls)));
    EXPECT_TRUE(calls->empty());
    ASSERT_TRUE(waitFor(calls, 1));
    EXPECT_FALSE(calls->at(0).data);
    EXPECT_TRUE(calls->at(0).error);
}

// A handler that asks again during the fan-out gets back the body just downloaded, and joins the
// current fan-out. It runs after the handler queued before it and sends no request of its own.
TEST_F(PelkRequestManagerTest, HandlersThatAskAgainJoinTheSameFanOut)
{
    const std::string address = server.url("/again");
    server.setReply("/again", {200, "body", "\"v1\"", std::nullopt, std::nullopt});
    std::vector<std::string> order;
    std::optional<ns::Bytes> joinedWith;
    bool fanOutDone = false;
    manager().request(address, [&](auto& data, bool, auto&) {
        order.push_back("first");
        joinedWith = manager().request(address, [&](auto&, bool, auto&) {
            order.push_back("joined");
            fanOutDone = true;
        });
    });
    manager().request(address, [&](auto&, bool, auto&) { order.push_back("second"); });
    ASSERT_TRUE(loop().runUntil([&] { return fanOutDone; }, 5));
    EXPECT_EQ(order, (std::vector<std::string> {"first", "second", "joined"}));
    EXPECT_EQ(joinedWith, bytes("body"));
    EXPECT_EQ(server.requestCount("/again"), 1);

    // After the fan-out the task is free: the next request is a request of its own.
    auto calls = newCalls();
    // The answer carried no max-age, so the copy is stale and this request downloads again.
    manager().request(address, recorder(calls));
    ASSERT_TRUE(waitFor(calls, 1));
    EXPECT_EQ(server.requestCount("/again"), 2);
}

// A handler may start a different address; that request gets its own download and answer.
TEST_F(PelkRequestManagerTest, HandlerMayStartAnotherAddress)
{
    server.setReply("/one", {200, "1", std::nullopt, std::nullopt, std::nullopt});
    server.setReply("/two", {200, "2", std::nullopt, std::nullopt, std::nullopt});
    auto calls = newCalls();
    manager().request(server.url("/one"), [&](auto&, bool, auto&) {
        manager().request(server.url("/two"), recorder(calls));
    });
    ASSERT_TRUE(waitFor(calls, 1));
    EXPECT_EQ(calls->at(0), answer("2", true, std::nullopt));
}

// The hold keeps /slow in flight. Cancelling frees its task at once, and /next takes the first
// task, which /slow had held. After the release, /next's handler gets only its own answer, and
// /slow's handler gets a single error with no data.
TEST_F(PelkRequestManagerTest, CancelledDownloadNeverAnswersTheTasksNextRequest)
{
    server.setReply("/slow", {200, "slow body", std::nullopt, std::nullopt, std::nullopt});
    server.setReply("/next", {200, "next body", std::nullopt, std::nullopt, std::nullopt});
    server.hold();
    auto slowCalls = newCalls(), nextCalls = newCalls();
    manager().request(server.url("/slow"), recorder(slowCalls));
    ASSERT_TRUE(waitForRequests("/slow", 1));

    EXPECT_TRUE(manager().cancelRequestForUrl(server.url("/slow")));
    EXPECT_EQ(busyTasks(), 0u); // freed at once, before the download has ended
    manager().request(server.url("/next"), recorder(nextCalls));
    EXPECT_EQ(manager().existTaskArray()[0]->urlString(), server.url("/next"));
    server.release();

    ASSERT_TRUE(waitFor(nextCalls, 1));
    ASSERT_TRUE(waitFor(slowCalls, 1));
    loop().runFor(0.1);
    ASSERT_EQ(nextCalls->size(), 1u);
    EXPECT_EQ(nextCalls->at(0), answer("next body", true, std::nullopt));
    ASSERT_EQ(slowCalls->size(), 1u);
    EXPECT_FALSE(slowCalls->at(0).data);
    EXPECT_TRUE(slowCalls->at(0).error); // the cancellation
}

// Cancelling an address whose fresh copy is waiting to be answered still lets its handler get its
// one no-data answer. The other address is unaffected.
TEST_F(PelkRequestManagerTest, CancelledFreshCopyStillAnswersItsOwnHandler)
{
    const std::string address = server.url("/fresh");
    cache().saveDataForKey(address, bytes("cached"), std::nullopt, std::nullopt, 60);
    server.setReply("/other", {200, "other", std::nullopt, std::nullopt, std::nullopt});
    auto freshCalls = newCalls(), otherCalls = newCalls();
    manager().request(address, recorder(freshCalls));
    manager().cancelRequestForUrl(address);
    manager().request(server.url("/other"), recorder(otherCalls));
    ASSERT_TRUE(waitFor(freshCalls, 1));
    ASSERT_TRUE(waitFor(otherCalls, 1));
    loop().runFor(0.05);
    EXPECT_EQ(freshCalls->size(), 1u);
    EXPECT_EQ(freshCalls->at(0), answer(std::nullopt, false, std::nullopt));
    EXPECT_EQ(otherCalls->size(), 1u);
    EXPECT_EQ(otherCalls->at(0), answer("other", true, std::nullopt));
}

// A handler that cancels its own address during the fan-out does not stop the next /a handler from
// getting "a" once. The /b request it starts is answered once, on its own.
TEST_F(PelkRequestManagerTest, CancelInsideAFanOutKeepsItsHandlersApart)
{
    server.setReply("/a", {200, "a", std::nullopt, std::nullopt, std::nullopt});
    server.setReply("/b", {200, "b", std::nullopt, std::nullopt, std::nullopt});
    auto second = newCalls(), other = newCalls();
    manager().request(server.url("/a"), [&](auto&, bool, auto&) {
        manager().cancelRequestForUrl(server.url("/a"));
        manager().request(server.url("/b"), recorder(other));
    });
    manager().request(server.url("/a"), recorder(second));
    ASSERT_TRUE(waitFor(other, 1));
    loop().runFor(0.05);
    ASSERT_EQ(second->size(), 1u);
    EXPECT_EQ(second->at(0), answer("a", true, std::nullopt));
    ASSERT_EQ(other->size(), 1u);
    EXPECT_EQ(other->at(0), answer("b", true, std::nullopt));
}

// An expiry file holding "tomorrow" reads as no expiry, so the copy is served as stale and
// revalidated. A body truncated to 3 bytes is served as the three bytes "who". Both are downloaded
// and replaced, and the max-age makes the first one fresh.
TEST_F(PelkRequestManagerTest, DamagedEntriesStillServeAndAreReplaced)
{
    server.setReply("/garbage", {200, "whole", "\"v2\"", "M1", "max-age=60"});
    server.setReply("/short", {200, "whole body", "\"v2\"", "M1", "max-age=60"});
    const std::string garbage = server.url("/garbage"), shortened = server.url("/short");
    cache().saveDataForKey(garbage, bytes("kept"), "\"v1\"", "M1", 60);
    std::ofstream(base(garbage) + ".cache", std::ios::trunc) << "tomorrow";
    cache().saveDataForKey(shortened, bytes("whole body"), "\"v1\"", "M1", 0);
    fs::resize_file(base(shortened) + ".dat", 3);

    auto calls = newCalls();
    EXPECT_EQ(manager().request(garbage, recorder(calls)), bytes("kept")); // stale, not fresh
    EXPECT_EQ(manager().request(shortened, recorder(calls)), bytes("who"));
    ASSERT_TRUE(waitFor(calls, 2));
    EXPECT_EQ(server.totalRequests(), 2);
    EXPECT_EQ(cache().loadDataForKey(shortened).data(), bytes("whole body"));
    EXPECT_TRUE(cache().loadDataForKey(garbage).available());
}

TEST_F(PelkRequestManagerTest, EntryWithoutAReadableBodyIsFetchedWholeAndStoredAfresh)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& body)> damage;
    };
    // The three cases leave no regular file at the body path: it is removed, replaced by a FIFO,
    // or replaced by a folder.
    const Case cases[] = {
        {"body removed", [](const std::string& body) { fs::remove(body); }},
        {"body a FIFO", [](const std::string& body) {
             fs::remove(body);
             ASSERT_EQ(::mkfifo(body.c_str(), 0600), 0);
         }},
        {"body a folder", [](const std::string& body) {
             fs::remove(body);
             fs::create_directories(body + "/inside");
         }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string path = "/nobody" + std::to_string(i);
        const std::string address = server.url(path);
        // The site still has the version whose validators are stored: sent back, they would
        // earn a 304 and leave the picture blank.
        server.setReply(path, {200, "picture", "\"v1\"", "M1", std::nullopt});
        storeStale(address, "old", "\"v1\"", "M1");
        const std::string body = base(address) + ".dat";
        cases[i].damage(body);
        // The watch reports whether anything opened the body path; opening a FIFO for reading
        // waits for a writer, so the request must not open it.
        testsupport::FifoReaderWatch watch(body);

        auto calls = newCalls();
        // With no readable body, the request returns nothing and sends no validators. So the
        // server's 200 brings the body back instead of a 304, and it is stored as a regular file
        // again.
        EXPECT_FALSE(manager().request(address, recorder(calls)));
        ASSERT_TRUE(waitFor(calls, 1));
        EXPECT_EQ(calls->at(0), answer("picture", true, std::nullopt));
        auto headers = server.lastHeaders(path);
        EXPECT_EQ(headers.count("if-none-match"), 0u);
        EXPECT_EQ(headers.count("if-modified-since"), 0u);
        EXPECT_FALSE(watch.opened());
        EXPECT_TRUE(fs::is_regular_file(body));
        EXPECT_EQ(manager().cached(address), bytes("picture"));
    }
}

// After clean, the old entry's validators are gone. The download is sent without them and its
// max-age makes the next request a fresh hit with no second download.
TEST_F(PelkRequestManagerTest, CleanedCacheIsFilledAgain)
{
    const std::string address = server.url("/again");
    server.setReply("/again", {200, "body", "\"v1\"", "M1", "max-age=60"});
    cache().saveDataForKey(address, bytes("old"), "\"v0\"", "M0", 0);
    ASSERT_TRUE(cache().clean());

    auto calls = newCalls();
    EXPECT_FALSE(manager().request(address, recorder(calls)));
    ASSERT_TRUE(waitFor(calls, 1));
    EXPECT_EQ(server.lastHeaders("/again").count("if-none-match"), 0u);
    EXPECT_EQ(calls->at(0), answer("body", true, std::nullopt));

    EXPECT_EQ(manager().request(address, recorder(calls)), bytes("body")); // fresh now
    ASSERT_TRUE(waitFor(calls, 2));
    EXPECT_EQ(server.requestCount("/again"), 1);
}

// Every answer still reaches its handler, but nothing is cached, so the second request downloads
// again. The stray file is removed at the end so that later tests can write.
TEST_F(PelkRequestManagerTest, UnwritableCacheStillAnswersEveryRequest)
{
    // A file where the cache folder should be: no save can succeed, even for root.
    fs::create_directories(fs::path(cache().rootPath()).parent_path());
    std::ofstream(cache().rootPath()) << "in the way";
    const std::string address = server.url("/nowhere");
    server.setReply("/nowhere", {200, "body", "\"v1\"", "M1", "max-age=60"});

    auto calls = newCalls();
    EXPECT_FALSE(manager().request(address, recorder(calls)));
    ASSERT_TRUE(waitFor(calls, 1));
    EXPECT_EQ(calls->at(0), answer("body", true, std::nullopt));
    EXPECT_FALSE(manager().cached(address));
    EXPECT_FALSE(manager().request(address, recorder(calls)));
    ASSERT_TRUE(waitFor(calls, 2));
    EXPECT_EQ(server.requestCount("/nowhere"), 2);
    fs::remove(cache().rootPath());
}

// The call returns the stale copy within 0.5 s even though the server holds its answer.
TEST_F(PelkRequestManagerTest, RequestReturnsAtOnceWhileTheServerIsSlow)
{
    server.setReply("/held", {200, "x", std::nullopt, std::nullopt, std::nullopt});
    storeStale(server.url("/held"), "old");
    server.hold();
    auto calls = newCalls();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(manager().request(server.url("/held"), recorder(calls)), bytes("old"));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.5);
    ASSERT_TRUE(waitForRequests("/held", 1));
    server.release();
    ASSERT_TRUE(waitFor(calls, 1));
}

// cached and removeCacheForUrl touch only the disk; removal reports success even when there was
// nothing to remove.
TEST_F(PelkRequestManagerTest, CachedAndRemoveSendNothing)
{
    const std::string address = server.url("/kept");
    storeStale(address, "old");
    EXPECT_EQ(manager().cached(address), bytes("old"));
    EXPECT_TRUE(manager().removeCacheForUrl(address));
    EXPECT_FALSE(manager().cached(address));
    EXPECT_TRUE(manager().removeCacheForUrl(address));
    EXPECT_EQ(server.totalRequests(), 0);
}

// The global pointers name the shared instances. A newly made manager has the default user agent,
// logging off and ten tasks.
TEST_F(PelkRequestManagerTest, SharedInstanceIsMadeOnceWithItsDefaults)
{
    PelkRequestManager& shared = PelkRequestManager::defaultPelkRequestManager();
    EXPECT_EQ(&shared, shareRequestManager);
    EXPECT_EQ(&PelkRequestManager::defaultPelkRequestManager(), &shared);
    PelkRequestManager fresh;
    EXPECT_EQ(fresh.userAgent(), "Pelk WebKit");
    EXPECT_FALSE(fresh.printLog());
    EXPECT_EQ(fresh.existTaskArray().size(), 10u);
    EXPECT_EQ(&PelkCache::sharePelkCache(), sharePelkCacheObject);
}

TEST(PelkRequestManagerDeathTest, CallsOffTheMainThreadAbort)
{
    // The "threadsafe" style runs the death test in a fresh run of the test program, which suits a
    // test that starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The manager is first made on the main thread; the call from another thread must abort with a
    // message containing "main thread".
    EXPECT_DEATH(
        {
            PelkRequestManager::defaultPelkRequestManager();
            std::thread([] { PelkRequestManager::defaultPelkRequestManager().request(std::string("http://x/y"), nullptr); }).join();
        },
        "main thread");
}

} // namespace

namespace {

// One call of a file handler: the file it was given, whether the body changed, and any error.
struct FileCall {
    std::shared_ptr<const PelkCacheFile> file;
    bool updated = false;
    std::optional<std::string> error;
};

// Reads the whole file from its start; a failed read gives an empty string.
std::string contents(const PelkCacheFile& file)
{
    auto read = file.read(file.size());
    return read ? std::string(read->begin(), read->end()) : std::string();
}

// What a download left in the entry's folder besides the entry's own files.
std::vector<std::string> temporariesBeside(const std::string& base)
{
    // Only names starting with '.' are listed; entry files start with hex digits. A missing folder
    // sets `error` and gives an empty list instead of throwing.
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(fs::path(base).parent_path(), error))
        if (item.path().filename().string().front() == '.')
            found.push_back(item.path().filename().string());
    return found;
}

} // namespace

// A movie was held whole in memory, then copied: a body asked for as a file streams to the cache
// as it arrives and is handed out held open, never read; bytes handlers of the same download
// still get bytes.
TEST_F(PelkRequestManagerTest, ABodyAskedForAsAFileStreamsToTheCache)
{
    // 6 << 20 is 6,291,456 bytes.
    const std::string body(6 << 20, 'm');
    server.setReply("/movie", {200, body, "\"m1\"", "M1", "max-age=600"});
    const std::string address = server.url("/movie");
    auto files = std::make_shared<std::vector<FileCall>>();
    auto calls = newCalls();
    // Nothing is cached yet, so requestFile returns no file, and the bytes request below joins the
    // same download.
    EXPECT_EQ(manager().requestFile(address, [files](auto& file, bool updated, auto& error) {
        files->push_back({file, updated, error});
    }), nullptr);
    EXPECT_EQ(manager().request(address, recorder(calls)), std::nullopt) << "a bytes joiner";
    // When the bytes handler has run, the file handler registered first has already been called.
    ASSERT_TRUE(waitFor(calls, 1));
    ASSERT_EQ(files->size(), 1u);
    ASSERT_TRUE(files->at(0).file);
    EXPECT_TRUE(files->at(0).updated);
    EXPECT_FALSE(files->at(0).error);
    EXPECT_EQ(files->at(0).file->size(), body.size());
    EXPECT_TRUE(contents(*files->at(0).file) == body);
    EXPECT_TRUE(calls->at(0).data == bytes(body) && calls->at(0).updated);
    EXPECT_TRUE(fileText(base(address) + ".dat") == body);
    EXPECT_EQ(fileText(base(address) + ".tag"), "\"m1\"");
    EXPECT_TRUE(temporariesBeside(base(address)).empty());

    // Fresh now: handed out at once, held open, and still readable once the entry is removed.
    auto fresh = manager().requestFile(address, [](auto&, bool, auto&) {});
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->size(), body.size());
    ASSERT_TRUE(manager().removeCacheForUrl(address));
    EXPECT_TRUE(contents(*fresh) == body);
    EXPECT_EQ(server.requestCount("/movie"), 1);
}

// A gzip reply inflating without end grew memory until std::bad_alloc escaped the transfer and
// ended the program. Replies beyond what their kind can need end as failed downloads: the cache
// keeps what it had and no part of them is left on disk.
TEST_F(PelkRequestManagerTest, RepliesBeyondWhatTheirKindNeedsFailLikeAnyDownload)
{
    // This server can send a gzip-encoded reply that inflates to 64 MiB of zeros.
    testsupport::HttpServer http;
    const std::string bomb = testsupport::gzipped(std::string(64 << 20, '\0'));
    http.get("/bomb", [&](const testsupport::HttpRequest&, testsupport::HttpReply& res) {
        res.setHeader("Content-Encoding", "gzip");
        res.setContent(bomb, "video/mp4");
    });
    http.get("/picture", [](const testsupport::HttpRequest&, testsupport::HttpReply& res) {
        res.setContent(std::string(4096, 'p'), "image/jpeg");
    });
    struct Case {
        const char* path;
        bool asFile;
        std::uint64_t maxBytes;
    };
    // maxBytes applies only to the bytes case; the file request takes no limit. The picture reply
    // is 4096 bytes against a limit of 1024.
    const Case cases[] = {
        {"/bomb", true, 0},
        {"/bomb", false, PelkRequestManager::kPictureReplyLimit},
        {"/picture", false, 1024}, // larger than its caller takes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.asFile ? " as a file" : " as bytes"));
        const std::string address = http.url(c.path);
        storeStale(address, "old");
        std::optional<std::string> error;
        bool answered = false;
        std::shared_ptr<const PelkCacheFile> file;
        std::optional<ns::Bytes> data;
        if (c.asFile) {
            manager().requestFile(address, [&](auto& f, bool, auto& e) { file = f, error = e, answered = true; });
        } else {
            manager().request(address, [&](auto& d, bool, auto& e) { data = d, error = e, answered = true; }, c.maxBytes);
        }
        // Inflating the large reply can take time, hence the longer wait.
        ASSERT_TRUE(loop().runUntil([&] { return answered; }, 60));
        ASSERT_TRUE(error);
        EXPECT_NE(error->find("-1103"), std::string::npos) << *error;
        EXPECT_FALSE(file);
        EXPECT_FALSE(data);
        EXPECT_EQ(fileText(base(address) + ".dat"), "old");
        EXPECT_EQ(fileText(base(address) + ".tag"), "\"v1\"");
        // Temporaries may be removed after the handler has run, so the folder is polled until it
        // is empty.
        EXPECT_TRUE(loop().runUntil([&] { return temporariesBeside(base(address)).empty(); }, 5));
    }
}

// A cached body larger than its caller takes is never read: the call returns nothing and the
// download goes without validators, so the whole reply comes back.
TEST_F(PelkRequestManagerTest, ACachedBodyLargerThanTheCallerTakesIsNoCopy)
{
    server.setReply("/face", {200, "small", "\"v2\"", std::nullopt, std::nullopt});
    const std::string address = server.url("/face");
    // The check holds for a fresh copy (600) as well as a stale one (0): a 2048-byte body over a
    // limit of 1024 leads to a full download either way.
    for (std::int64_t lifetime : {600, 0}) {
        SCOPED_TRACE(lifetime ? "fresh" : "stale");
        cache().saveDataForKey(address, bytes(std::string(2048, 'x')), "\"v1\"", "M1", lifetime);
        auto calls = newCalls();
        EXPECT_EQ(manager().request(address, recorder(calls), 1024), std::nullopt);
        ASSERT_TRUE(waitFor(calls, 1));
        EXPECT_EQ(calls->at(0), answer("small", true, std::nullopt));
        EXPECT_EQ(server.lastHeaders("/face").count("if-none-match"), 0u);
    }
}
