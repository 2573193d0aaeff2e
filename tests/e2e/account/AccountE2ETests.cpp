// The real client libraries against the development site on loopback: accounts, the cookie kept
// across a restart, push tokens, profile and face, list pages, a revalidated media download and
// a multipart upload.
#include "SiteProcess.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "server/cache/PelkCache.h"
#include "server/cache/PelkRequestManager.h"
#include "server/client/PelkServer.h"
#include "server/client/PelkServerHtmlResultObject.h"
#include "server/client/PelkServerUserObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

// The same value that E2ESite::demoPassword gives when PELK_DEMO_PASSWORD is unset, and the
// fixture unsets it.
const std::string demoPassword = "demo-pass-1";

// Ten seconds by default for each wait here, rather than kE2ETimeout, which this program does not
// use.
bool waitFor(const std::function<bool()>& condition, double seconds = 10)
{
    return ns::RunLoop::main().runUntil(condition, seconds);
}

class AccountE2E : public testing::Test {
protected:
    // Each test gets its own temporary folder holding the client's home, its XDG data and its own
    // SiteProcess. The environment is set before the SiteProcess is made.
    AccountE2E()
    {
        char pattern[] = "/tmp/pelk-e2e-XXXXXX";
        m_folder = mkdtemp(pattern);
        setenv("MARLOWEN_HOME", (m_folder + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_folder + "/data").c_str(), 1);
        // Taking both variables out of this process's environment keeps a caller's values out of
        // the run.
        unsetenv("PELK_VERIFY_KEY");
        unsetenv("PELK_DEMO_PASSWORD");
        m_site = std::make_unique<SiteProcess>(m_folder);
    }
    ~AccountE2E() override
    {
        // The site is stopped before the folder it runs in is removed.
        m_site.reset();
        std::filesystem::remove_all(m_folder);
    }
    void SetUp() override
    {
        // A port of 0 means the site did not start, and its output is printed to say why.
        if (!m_site->skipReason().empty())
            GTEST_SKIP() << m_site->skipReason();
        ASSERT_NE(m_site->port(), 0) << m_site->output();
        server().setServer("127.0.0.1");
        server().setPort(m_site->port());
        server().setRequestHttps(false);
    }
    static PelkServer& server() { return *PelkServer::shareServer(); }

    // Blocks until the handler fires. Any error text fails the test non-fatally, and the user
    // object is returned, null when none came. create chooses sign-up over login.
    std::shared_ptr<PelkServerUserObject> signIn(const std::string& email, const std::string& password, bool create = false)
    {
        bool done = false;
        std::shared_ptr<PelkServerUserObject> account;
        std::optional<std::string> error;
        // The handler's bool is ignored; success is judged by the error text alone.
        auto handler = [&](bool, auto user, auto text) { account = user; error = text; done = true; };
        EXPECT_TRUE(create ? server().signupUserName(email, password, handler)
                           : server().loginUserName(email, password, handler));
        EXPECT_TRUE(waitFor([&] { return done; }));
        EXPECT_EQ(error, std::nullopt);
        return account;
    }
    std::shared_ptr<PelkServerUserObject> who()
    {
        bool done = false;
        std::shared_ptr<PelkServerUserObject> account;
        // The error argument is ignored: a null user means nobody is signed in.
        server().who([&](auto user, auto) { account = user; done = true; });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return account;
    }
    std::optional<std::string> get(const std::string& path)
    {
        bool done = false;
        std::optional<std::string> body;
        // An error drops any result, so callers see none for each failed request.
        server().request(path, [&](auto result, auto error) { body = error ? std::nullopt : result; done = true; });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return body;
    }
    // Lines of the site's log holding `text`.
    size_t siteLog(const std::string& text) const
    {
        // The whole log is read on each call, so callers compare a count taken before an action
        // with one taken after.
        std::ifstream in(m_site->dataFolder() + "/site.log");
        size_t count = 0;
        for (std::string line; std::getline(in, line);)
            count += line.find(text) != std::string::npos;
        return count;
    }
    // The client again, as a second process on the same home folder.
    std::string restartedWho()
    {
        // A separate process given only the port; it inherits MARLOWEN_HOME through popen's shell,
        // so it sees this process's cookie file. The output is empty if popen fails.
        const std::string command = std::string(PELK_BINARY_DIR) + "/bin/e2e_client_probe "
            + std::to_string(m_site->port()) + " 2>/dev/null";
        std::string output;
        if (FILE* out = popen(command.c_str(), "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, out))
                output += line;
            pclose(out);
        }
        return output;
    }

    std::string m_folder;
    std::unique_ptr<SiteProcess> m_site;
};

TEST_F(AccountE2E, SignUpSignInAndWhoAmIAfterARestart)
{
    auto made = signIn("newcomer@example.com", "first-pass-9", true);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isDjangoUser());
    // The probe prints "user" and the name, or "user -" when no one is signed in.
    EXPECT_EQ(restartedWho(), "user newcomer@example.com\n") << "the login cookie is kept on disk";

    bool out = false;
    server().logoutWithHandler([&](bool, auto) { out = true; });
    ASSERT_TRUE(waitFor([&] { return out; }));
    EXPECT_EQ(who(), nullptr);
    EXPECT_EQ(restartedWho(), "user -\n") << "logout emptied the cookie file too";

    // A sign-in with different letter case must reach the same account and report the name in
    // lower case.
    auto again = signIn("Newcomer@Example.com", "first-pass-9");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->accountID(), made->accountID());
    ASSERT_TRUE(who());
    EXPECT_EQ(who()->username(), "newcomer@example.com");
}

TEST_F(AccountE2E, TokenProfileAndFace)
{
    auto alice = signIn("alice@example.com", demoPassword);
    ASSERT_TRUE(alice && alice->accountID());
    ns::LogCapture log;
    // Completion is known only from the log line, so the LogCapture is made before the call.
    server().freshNotificationDevice({0x0a, 0x1b, 0x2c, 0x3d}, alice->accountID());
    ASSERT_TRUE(waitFor([&] { return log.contains("fresh notification token:"); }));
    // The nickname holds a newline, which must come back unchanged through who.
    alice->setNickName("Ally\nB");
    ASSERT_TRUE(waitFor([&] { return log.contains("Update user info success:"); }));
    auto now = who();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->nickName(), "Ally\nB");
    bool deviceListed = false;
    // A device named as Device::currentDevice is listed, so the token registration tied this
    // machine to the account.
    for (const auto& device : now->devicesArray())
        deviceListed = deviceListed || (device.value("name", "") == ns::Device::currentDevice().name());
    EXPECT_TRUE(deviceListed) << "the registered device joins the account";

    std::vector<std::optional<ns::Bytes>> faces;
    ASSERT_TRUE(server().loadUserFace(*alice->accountID(), [&](auto face) { faces.push_back(face); }));
    ASSERT_TRUE(waitFor([&] { return faces.size() == 1; }));
    ASSERT_TRUE(faces[0]) << "the demo account has a face";
    const auto demoFace = *faces[0];

    // A 300 by 200 solid picture, while the face read back must be 128 by 128.
    auto context = cg::Context::makeBitmap(300, 200);
    context->setFillColor(cg::Color(0.2, 0.7, 0.3, 1));
    context->fillRect(cg::Rect(0, 0, 300, 200));
    alice->setFace(*cg::ImagePNGRepresentation(cg::Image::imageWithCGImage(context->makeImage())));
    ASSERT_TRUE(waitFor([&] { return log.contains("post face image success."); }));
    // The test expects a cached face to reach the handler before loadUserFace returns; an empty
    // list right after the call shows the upload dropped it, and the new face then arrives through
    // the loop.
    faces.clear();
    ASSERT_TRUE(server().loadUserFace(*alice->accountID(), [&](auto face) { faces.push_back(face); }));
    EXPECT_TRUE(faces.empty()) << "the upload removed the cached face";
    ASSERT_TRUE(waitFor([&] { return faces.size() == 1; }));
    ASSERT_TRUE(faces[0]);
    EXPECT_NE(*faces[0], demoFace);
    const auto picture = cg::Image::imageWithData(*faces[0]);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->CGImage()->width(), 128);
    EXPECT_EQ(picture->CGImage()->height(), 128);
}

// Every character from 0x00 to 0x7F, one at a time between two letters, then letters beyond
// ASCII, then all of them in one value.
std::vector<std::string> characterTable()
{
    std::vector<std::string> values;
    std::string every;
    // 128 values of the form a, one byte, b for 0x00 to 0x7F, then 3 beyond-ASCII ones, then the
    // one holding all: 132 values, with the every-character value last.
    for (int c = 0; c < 0x80; ++c) {
        values.push_back(std::string("a") + char(c) + "b");
        every += char(c);
    }
    for (const char* beyond : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
        values.push_back(std::string("a") + beyond + "b");
        every += beyond;
    }
    values.push_back(every);
    return values;
}

std::string nameOf(const std::string& value)
{
    // Values from the first loop are 3 bytes and are named by their middle byte, so a Tab between
    // the letters shows as 0x09; the longer ones print whole.
    return value.size() == 3 ? ns::format("0x%02X", static_cast<unsigned char>(value[1])) : value;
}

size_t linesStarting(const ns::LogCapture& log, const std::string& prefix)
{
    size_t count = 0;
    // Only lines starting with the prefix count, not lines holding it elsewhere.
    for (const auto& line : log.lines())
        count += ns::hasPrefix(line, prefix);
    return count;
}

// The digest covers the caller's text while the HTTP stack escapes what an address may not
// hold (a Tab became %09 and the site answered 403, and the change was lost): with every
// character in a value of every call that builds a query, the site accepts each request
// ("verification failed" never appears in its log, "request failed." never in ours), and the
// values it stores come back whole.
TEST_F(AccountE2E, EveryCharacterPassesTheSitesCheckInEveryQuery)
{
    const auto values = characterTable();
    const size_t refusedBefore = siteLog("verification failed"); // the site may be shared
    // Sign-up and sign-in with a password holding every character: the form encoding agrees.
    auto account = signIn("every@example.com", values.back(), true);
    ASSERT_TRUE(account && account->accountID());
    ASSERT_TRUE(signIn("every@example.com", values.back()));

    ns::LogCapture log;
    for (const std::string& value : values) {
        // Waiting for any new "Update user info " line ends the wait on success and on failure
        // alike; a refused update is then caught by the who check below.
        const size_t updates = linesStarting(log, "Update user info ");
        account->setWhatup(value);
        ASSERT_TRUE(waitFor([&] { return linesStarting(log, "Update user info ") > updates; })) << nameOf(value);
        auto now = who();
        EXPECT_EQ(now ? now->whatup() : std::nullopt, value) << "profile update of " << nameOf(value);

        // notificationUserID takes no handler, so the wait is on the site's log, where either a
        // notification line or a refusal ends it.
        const size_t notes = siteLog("notification ") + siteLog("verification failed");
        EXPECT_TRUE(server().notificationUserID(account->accountID(), value, value));
        ASSERT_TRUE(waitFor([&] { return siteLog("notification ") + siteLog("verification failed") > notes; }))
            << nameOf(value);

        const size_t tokens = linesStarting(log, "fresh notification token");
        server().freshNotificationDevice({0x0a, 0x1b}, value);
        ASSERT_TRUE(waitFor([&] { return linesStarting(log, "fresh notification token") > tokens; })) << nameOf(value);

        bool checked = false;
        EXPECT_TRUE(server().canRegisterUserName(value, [&](bool) { checked = true; }));
        ASSERT_TRUE(waitFor([&] { return checked; })) << nameOf(value);

        std::optional<std::string> reset;
        bool resetAnswered = false;
        // Either the error or the result is kept and compared with "403", the answer the site
        // gives when its check fails.
        EXPECT_TRUE(server().resetPassowrd(value, [&](auto result, auto error) {
            reset = error ? error : result;
            resetAnswered = true;
        }));
        ASSERT_TRUE(waitFor([&] { return resetAnswered; })) << nameOf(value);
        EXPECT_NE(reset, "403") << "password reset of " << nameOf(value);

        EXPECT_EQ(log.count("request failed."), 0u) << "after " << nameOf(value);
        EXPECT_EQ(siteLog("verification failed"), refusedBefore) << "after " << nameOf(value);
        // Stops at the first value that failed, so the messages name that character and not each
        // later one.
        if (HasFailure())
            return;
    }
}

// The same table through the site and the Apple sign-ins, whose names, address, password and
// identifier are all built into the query.
TEST_F(AccountE2E, EveryCharacterPassesTheSitesCheckInTheSignIns)
{
    const size_t refusedBefore = siteLog("verification failed");
    for (const std::string& value : characterTable()) {
        // Each value goes both to the site login and to the Apple sign-in, filling every string
        // argument. A wrong password is expected, so only a 403 counts as a failure.
        for (const bool apple : {false, true}) {
            bool done = false;
            std::optional<std::string> error;
            auto handler = [&](bool, auto, auto text) { error = text; done = true; };
            EXPECT_TRUE(apple ? server().pelkiOSUserLoad(value, std::nullopt, std::nullopt, value, value, value, handler)
                              : server().loginUserName(value, value, handler));
            ASSERT_TRUE(waitFor([&] { return done; })) << nameOf(value);
            EXPECT_NE(error, "403") << (apple ? "Apple sign-in with " : "sign-in with ") << nameOf(value);
        }
    }
    EXPECT_EQ(siteLog("verification failed"), refusedBefore);
}

TEST_F(AccountE2E, ListPagesMediaRevalidationAndAMultipartUpload)
{
    auto first = PelkServerHtmlResultObject::initWithHtml(get("/article/articles_json.html"));
    ASSERT_TRUE(first && first->success());
    ASSERT_TRUE(first->resultsArray() && first->resultsArray()->is_array());
    ASSERT_FALSE(first->resultsArray()->empty());
    ASSERT_TRUE(first->moreResultsURL());
    auto next = PelkServerHtmlResultObject::initWithHtml(get(*first->moreResultsURL()));
    ASSERT_TRUE(next && next->success() && next->resultsArray() && !next->resultsArray()->empty());
    // Different first ids show that the next-page address moved the list on.
    EXPECT_NE((*first->resultsArray())[0]["id"], (*next->resultsArray())[0]["id"]);

    // The newest seeded article's first image (a topic no test writes to, as the site may be
    // shared), through the cache: stored, then revalidated with 304.
    auto travel = PelkServerHtmlResultObject::initWithHtml(get("/article/articles_json.html?topic=travel"));
    ASSERT_TRUE(travel && travel->resultsArray() && !travel->resultsArray()->empty());
    // The first row is taken as the newest travel article.
    const auto newest = (*travel->resultsArray())[0]["id"].get<long>();
    const auto article = get("/article/article_" + std::to_string(newest) + "_json.html");
    ASSERT_TRUE(article);
    const auto image = ns::Json::parse(*article)["images"][0]["image"].get<std::string>();
    auto& manager = PelkRequestManager::defaultPelkRequestManager();
    manager.setPrintLog(true);
    ns::LogCapture log;
    struct Answer { bool came = false; std::optional<ns::Bytes> data; bool updated = false; std::optional<std::string> error; };
    Answer stored;
    // With this test's fresh home nothing is cached, so request hands back nothing at once.
    EXPECT_EQ(manager.request(image, [&](auto data, bool updated, auto error) { stored = {true, data, updated, error}; }), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return stored.came; }));
    ASSERT_TRUE(stored.data && stored.updated);
    PelkCache::sharePelkCache().refreshExpire(0, image); // make the copy stale
    Answer revalidated;
    EXPECT_EQ(manager.request(image, [&](auto data, bool updated, auto error) { revalidated = {true, data, updated, error}; }),
              stored.data) << "the stale copy comes back at once";
    ASSERT_TRUE(waitFor([&] { return revalidated.came; }));
    EXPECT_EQ(revalidated.data, std::nullopt) << "304: nothing new";
    EXPECT_FALSE(revalidated.updated);
    EXPECT_EQ(revalidated.error, std::nullopt);
    EXPECT_EQ(log.count("Update caches for " + image + "."), 1u) << "stored once, not again";
    manager.setPrintLog(false);

    // A new article of one's own with an image and its caption in one multipart upload.
    ASSERT_TRUE(signIn("bob@example.com", demoPassword));
    bool created = false;
    std::optional<std::string> reply;
    server().postURL("/article/update_article_json.html", {{"title", "E2E"}, {"text", "from the test"}},
                     [&](auto result, auto) { reply = result; created = true; });
    ASSERT_TRUE(waitFor([&] { return created; }));
    ASSERT_TRUE(reply);
    const long id = ns::Json::parse(*reply)["id"].get<long>();
    auto context = cg::Context::makeBitmap(64, 48);
    context->setFillColor(cg::Color(0.5, 0.1, 0.9, 1));
    context->fillRect(cg::Rect(0, 0, 64, 48));
    const auto jpeg = cg::ImageJPEGRepresentation(cg::Image::imageWithCGImage(context->makeImage()), 0.8);
    ASSERT_TRUE(jpeg);
    bool uploaded = false;
    std::optional<std::string> uploadError;
    // The progress callback does nothing; a null task means nothing was sent, and the ASSERT stops
    // before waiting for a handler that would never fire.
    auto task = server().postManyDataURL("article/image_update?article_id=" + std::to_string(id) + "&value=0",
        {{"image.jpg", *jpeg}, {"text", std::string("a caption")}},
        [&](auto, auto error) { uploadError = error; uploaded = true; }, [](double) {});
    ASSERT_TRUE(task);
    ASSERT_TRUE(waitFor([&] { return uploaded; }));
    EXPECT_EQ(uploadError, std::nullopt);
    const auto saved = get("/article/article_" + std::to_string(id) + "_json.html");
    ASSERT_TRUE(saved);
    const auto images = ns::Json::parse(*saved)["images"];
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]["text"], "a caption");
    // Only the width is checked against the 64 by 48 picture that was sent.
    EXPECT_EQ(images[0]["image_width"].get<double>(), 64);
}

} // namespace
