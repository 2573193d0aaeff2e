// Multipart uploads against the loopback server, which keeps the body's bytes as they came.
#include "server/client/PelkServer.h"

#include "ServerTestSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/net/URLSessionDataTask.h"
#include "tests/support/HttpServer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Every part starts with this separator and ends with the closing one. A two-part body therefore
// reads open, part, close, open, part, close, as TwoPartsByteForByte builds it.
const std::string open = "\r\n--TolmevardPostRequest\r\n";
const std::string close = "\r\n--TolmevardPostRequest--\r\n";
// Every part, whether file or text, carries these same two header lines after its disposition
// line.
const std::string typeLines = "Content-Type:application/octet-stream\r\n"
                              "Content-Transfer-Encoding: binary\r\n\r\n";

// Copies the characters unchanged, including embedded NULs when the string was built with an
// explicit length.
ns::Bytes bytes(const std::string& s)
{
    return ns::Bytes(s.begin(), s.end());
}

class PelkServerUploads : public testing::Test {
protected:
    void SetUp() override
    {
        m_raw.setKeepAlive(false);
        // The pattern matches every target, and the tests read what came in through received().
        m_raw.any(".*", answer);
        m_client.setServer("127.0.0.1");
        m_client.setPort(m_raw.port());
    }

    // Targets are matched by prefix, so "/slow?x" also counts as slow. A slow reply waits 0.45 s,
    // which leaves room for several 0.1 s progress reports. "/refuse" answers 413 with a body that
    // the failure test expects to see passed on.
    static void answer(const testsupport::HttpRequest& request, testsupport::HttpReply& reply)
    {
        reply.body = "uploaded";
        if (request.target.rfind("/slow", 0) == 0) {
            reply.body = "done";
            reply.delay = 0.45;
        }
        if (request.target.rfind("/refuse", 0) == 0) {
            reply.status = 413;
            reply.body = "too large";
        }
    }

    // Checks what every plain upload shares: a POST with the fixed multipart boundary, no
    // PELKSERVERVERIFY header, and a User-Agent other than "Pelk WebKit".
    void expectPlainUpload(const testsupport::HttpRequest& request)
    {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.header("Content-Type"), "multipart/form-data; boundary=TolmevardPostRequest");
        EXPECT_FALSE(request.has("PELKSERVERVERIFY"));
        EXPECT_NE(request.header("User-Agent"), "Pelk WebKit");
    }

    TemporaryHome m_home;
    testsupport::HttpServer m_raw;
    PelkServer m_client;
};

TEST_F(PelkServerUploads, TwoPartsByteForByte)
{
    // Binary content that holds a line end, hyphens and a NUL, as a JPEG may.
    const std::string jpeg("\xFF\xD8\xFF\r\n--\0\xD9", 9);
    // The record notes how often, on which thread and with what the handler ran, and wait() runs
    // the main loop until that happens.
    auto [record, handler] = ReplyRecord::make();
    // The path is given without a leading slash, and the server sees it with one, with the query
    // kept as written. The data key "image.jpg" becomes field "image" with filename "image.jpg",
    // while the string value under "text" becomes a field with no filename.
    const auto task = m_client.postManyDataURL("article/image_update?article_id=7&value=0",
        {{"image.jpg", bytes(jpeg)}, {"text", std::string("Hi")}}, handler, [](double) {});
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(record->wait());
    EXPECT_EQ(record->calls, 1);
    EXPECT_TRUE(record->onMainThread);
    EXPECT_EQ(record->result, "uploaded");
    EXPECT_EQ(record->error, std::nullopt);

    const auto received = m_raw.received();
    ASSERT_EQ(received.size(), 1u);
    expectPlainUpload(received[0]);
    EXPECT_EQ(received[0].target, "/article/image_update?article_id=7&value=0");
    // The expected body is built from the exact bytes. Because the content holds a line end and
    // hyphens that could pass for a separator, a match shows nothing was escaped or cut at the
    // NUL.
    const std::string expected =
        open + "Content-Disposition: form-data; name=\"image\"; filename=\"image.jpg\"\r\n" + typeLines
        + jpeg + close + open + "Content-Disposition: form-data; name=\"text\";\r\n" + typeLines + "Hi"
        + close;
    EXPECT_EQ(received[0].body, expected);
}

TEST_F(PelkServerUploads, SingleDataPartForTheFace)
{
    const std::string png("\x89PNG\r\n\x1A\n", 8);
    auto [record, handler] = ReplyRecord::make();
    // postDataURL takes the file name and the field name separately and yields one part with the
    // same layout as a data part of postManyDataURL.
    ASSERT_NE(m_client.postDataURL("pelk/updateface", bytes(png), "face.png", "face", handler,
                                   [](double) {}),
              nullptr);
    ASSERT_TRUE(record->wait());
    EXPECT_EQ(record->result, "uploaded");
    const auto received = m_raw.received();
    ASSERT_EQ(received.size(), 1u);
    expectPlainUpload(received[0]);
    EXPECT_EQ(received[0].body, open
                  + "Content-Disposition: form-data; name=\"face\"; filename=\"face.png\"\r\n"
                  + typeLines + png + close);
}

TEST_F(PelkServerUploads, EmptyDictionaryPostsAnEmptyBody)
{
    auto [record, handler] = ReplyRecord::make();
    ASSERT_NE(m_client.postManyDataURL("upload", {}, handler, [](double) {}), nullptr);
    ASSERT_TRUE(record->wait());
    const auto received = m_raw.received();
    ASSERT_EQ(received.size(), 1u);
    expectPlainUpload(received[0]);
    // With no parts there are no separators at all, not even the closing one, yet the multipart
    // Content-Type is still sent.
    EXPECT_EQ(received[0].body, "");
}

TEST_F(PelkServerUploads, DataKeyWithoutAFullStopSendsNothingAndCallsNoHandler)
{
    // Both "photo", which has no full stop, and ".jpg", which has nothing before it, are refused
    // before anything is sent, even though a valid text part comes first.
    for (const std::string key : {"photo", ".jpg"}) {
        ns::LogCapture log;
        int replies = 0, reports = 0;
        const auto task = m_client.postManyDataURL("upload",
            {{"text", std::string("caption")}, {key, bytes("JPEG")}},
            [&](auto, auto) { ++replies; }, [&](double) { ++reports; });
        EXPECT_EQ(task, nullptr) << key;
        // Running the main loop lets any queued handler call arrive before the counts are checked.
        ns::RunLoop::main().runFor(0.3);
        EXPECT_EQ(replies + reports, 0) << key;
        // A fresh capture for each key makes exactly one refusal line per pass the expected count.
        EXPECT_EQ(log.count("NSData class must set an name.type as key, abc.jpg, bcd.mp4 etc."), 1u);
    }
    EXPECT_TRUE(m_raw.received().empty());
}

TEST_F(PelkServerUploads, FailurePassesItsBodyWithTheStatus)
{
    auto [record, handler] = ReplyRecord::make();
    m_client.postManyDataURL("refuse", {{"text", std::string("x")}}, handler, [](double) {});
    ASSERT_TRUE(record->wait());
    EXPECT_EQ(record->calls, 1);
    EXPECT_EQ(record->result, "too large");
    // One handler call carries both the failure and the server's body: the status arrives as the
    // error text "413" while result still holds the body.
    EXPECT_EQ(record->error, "413");
}

TEST_F(PelkServerUploads, ProgressArrivesOnTheMainQueueEveryTenthOfASecond)
{
    struct Report {
        double fraction;
        double at;
        bool onMain;
    };
    std::vector<Report> reports;
    auto [record, handler] = ReplyRecord::make();
    const double started = ns::Clock::now();
    // The 0.45 s delay on /slow starts only after the whole body has been read. Reports made while
    // waiting therefore carry a fraction of 1.
    const auto task = m_client.postManyDataURL("slow", {{"clip.mp4", ns::Bytes(512 * 1024, 0x42)}},
        handler, [&](double fraction) {
            reports.push_back({fraction, ns::Clock::now(), ns::isMainThread()});
        });
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(record->wait());
    const double took = ns::Clock::now() - started;
    EXPECT_EQ(record->result, "done");
    // Lets reports already queued on the main loop arrive before they are counted.
    ns::RunLoop::main().runFor(0.15);
    // The server holds its answer for 0.45 s: one report per 0.1 s the task ran, not a flood
    // and not none. A busy machine may hand two over close together, so the pace is judged
    // over the whole run.
    ASSERT_GE(reports.size(), 3u);
    // For a run that took 0.6 s, at most 0.6 / 0.1 + 2 = 8 reports may arrive.
    EXPECT_LE(static_cast<double>(reports.size()), took / 0.1 + 2) << took;
    // The average gap between the first and last report must be at least half the 0.1 s pace. For
    // example, 5 reports spread over 0.4 s average 0.1 s.
    EXPECT_GE((reports.back().at - reports.front().at) / static_cast<double>(reports.size() - 1), 0.05);
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_TRUE(reports[i].onMain);
        EXPECT_GE(reports[i].fraction, 0.0);
        EXPECT_LE(reports[i].fraction, 1.0);
        if (i > 0) {
            EXPECT_GE(reports[i].fraction, reports[i - 1].fraction);
        }
    }
    EXPECT_DOUBLE_EQ(reports.back().fraction, 1.0) << "the whole body was sent before the answer";
    const size_t settled = reports.size();
    // Another quarter second of the loop shows that the reports stopped with the task.
    ns::RunLoop::main().runFor(0.25);
    EXPECT_EQ(reports.size(), settled) << "no reports once the task has ended";
    EXPECT_FALSE(m_raw.received().at(0).has("PELKSERVERVERIFY"));
}

// Handlers may hold screens; their last reference must not drop on a worker thread.
TEST_F(PelkServerUploads, HandlersAreReleasedOnTheMainThread)
{
    // The destructor adds one to the shared counter for every destruction that happens off the
    // main thread.
    struct Probe {
        std::shared_ptr<std::atomic<int>> offMain;
        ~Probe()
        {
            if (!ns::isMainThread())
                ++*offMain;
        }
    };
    auto offMain = std::make_shared<std::atomic<int>>(0);
    std::weak_ptr<Probe> replyProbe, progressProbe;
    bool replied = false;
    {
        // Apart from these locals, only the copies captured by the two handlers own the probes, so
        // after the block ends the probes live only inside the client's handlers.
        auto forReply = std::make_shared<Probe>(Probe {offMain});
        auto forProgress = std::make_shared<Probe>(Probe {offMain});
        replyProbe = forReply;
        progressProbe = forProgress;
        m_client.postManyDataURL("slow", {{"text", std::string("x")}},
            [forReply, &replied](auto, auto) { replied = true; }, [forProgress](double) {});
    }
    // Waits up to 5 s until the reply has come and the client has dropped both handler copies.
    ASSERT_TRUE(ns::RunLoop::main().runUntil(
        [&] { return replied && replyProbe.expired() && progressProbe.expired(); }, 5));
    // Zero means the last reference to each handler was released on the main thread.
    EXPECT_EQ(offMain->load(), 0);
}

} // namespace
