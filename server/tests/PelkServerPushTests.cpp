// Push tokens, the notification to a user, and faces through the HTTP cache, against a
// loopback site.
#include "AccountTestSupport.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "server/cache/PelkCache.h"
#include "server/cache/PelkRequestManager.h"
#include "server/client/NSDjangoStringEncoder.h"

#include <fstream>
#include <map>
#include <set>

namespace {

// Fixture adding a wait on the loopback site's record of requests for one path.
class PelkServerPush : public AccountTest {
protected:
    // Waits up to five seconds for at least count requests to path, lets pending main-loop work
    // run, then returns every request to that path so far. A timeout is reported as a failure, but
    // the requests seen are still returned.
    std::vector<testsupport::HttpRequest> waitFor(const std::string& path, size_t count)
    {
        EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return m_site.requestsFor(path).size() >= count; }, 5)) << path;
        settle();
        return m_site.requestsFor(path);
    }
};

// The bytes {0x00, 0x0f, 0xab, 0x10, 0xff} must arrive as 000fab10ff: two lowercase digits per
// byte, leading zeros kept. Each case changes the development flag and bundle before sending.
TEST_F(PelkServerPush, TheTokenTravelsAsLowerCaseHexWithTheDeviceAndItsOptions)
{
    const auto& device = ns::Device::currentDevice();
    struct Case {
        std::optional<std::string> account;
        bool development;
        std::optional<std::string> bundle;
        std::string tail;
        const char* logLine;
    };
    // An account appends accountID. The development flag appends debug=development and changes the
    // logged mode. A bundle is appended only when non-empty, so "" gives the same tail as none.
    // The second log line is expected only when no account is given.
    const Case cases[] = {
        {"7", false, std::nullopt, "&accountID=7", "Notification this for Production."},
        {"7", false, "", "&accountID=7", "Notification this for Production."},
        {std::nullopt, true, "com.velmora.Marlowen", "&debug=development&bundle=com.velmora.Marlowen",
         "Notification this for Development."},
    };
    for (const auto& c : cases) {
        server().setIsDevelopmentToken(c.development);
        server().setBundleIdentifierForToken(c.bundle);
        ns::LogCapture log;
        EXPECT_TRUE(server().freshNotificationDevice({0x00, 0x0f, 0xab, 0x10, 0xff}, c.account));
        EXPECT_EQ(log.count(c.logLine), 1u);
        EXPECT_EQ(log.count("匿名用户 注册 Remote Notification"), c.account ? 0u : 1u);
        // &c - cases + 1 is the case's position counted from one. Each case adds one request, so
        // the third case waits for three and reads the newest.
        const auto sent = waitFor("/pelk/freshNotificationToken", &c - cases + 1);
        const std::string& target = sent.back().target;
        // The device values are sent as the platform reports them (the stack escapes what an
        // address cannot hold), so compare the decoded members and the shape of the query.
        EXPECT_EQ(target.rfind("/pelk/freshNotificationToken?deviceToken=000fab10ff&name=", 0), 0u) << target;
        EXPECT_EQ(FakeSite::queryValue(target, "name"), device.name());
        EXPECT_EQ(FakeSite::queryValue(target, "model"), device.model());
        EXPECT_EQ(FakeSite::queryValue(target, "systemName"), device.systemName());
        EXPECT_EQ(FakeSite::queryValue(target, "systemVersion"), device.systemVersion());
        EXPECT_TRUE(target.size() >= c.tail.size() && target.ends_with(c.tail)) << target;
        // The reply is logged later from the loop, so wait for it before the next case changes the
        // settings.
        EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return log.contains("fresh notification token:"); }, 5));
    }
    // The token is kept in the defaults as raw bytes, not as the hex text that was sent.
    EXPECT_EQ(defaults().dataForKey("KEY_REMOTE_NOTIFICATION_DEVICETOKEN"), (ns::Bytes {0x00, 0x0f, 0xab, 0x10, 0xff}));
}

// A host name or kernel release with letters an address gives a meaning to ("&", "#", "+", a
// space, "%") still reaches the site whole, and the next field after it too.
TEST_F(PelkServerPush, DeviceTextsWithAddressLettersReachTheSiteWhole)
{
    // The overrides are cleared right after the call, yet the request still carries them. The
    // query must therefore be built during freshNotificationDevice, not when the request leaves.
    ns::Device& device = ns::Device::currentDevice();
    const std::string name = "Lab & Büro #2 100%+", version = "6.1.0-rc1+deb #1 SMP&x=y";
    device.setNameForTesting(name);
    device.setSystemVersionForTesting(version);
    EXPECT_TRUE(server().freshNotificationDevice({0x01}, std::string("7")));
    device.setNameForTesting(std::nullopt);
    device.setSystemVersionForTesting(std::nullopt);
    const auto sent = waitFor("/pelk/freshNotificationToken", 1);
    const std::string& target = sent.back().target;
    EXPECT_EQ(FakeSite::queryValue(target, "name"), name) << target;
    EXPECT_EQ(FakeSite::queryValue(target, "model"), "PC") << target;
    EXPECT_EQ(FakeSite::queryValue(target, "systemVersion"), version) << target;
    EXPECT_EQ(FakeSite::queryValue(target, "accountID"), "7") << target;
    // Any raw '#' left in the target would start a fragment and cut off every field after it.
    EXPECT_EQ(target.find('#'), std::string::npos) << target;
}

TEST_F(PelkServerPush, TheHandedInTokenIsKeptAndBoundToTheLastSignIn)
{
    signIn();
    // The sign-in stores the account id that later token uploads attach.
    ASSERT_EQ(defaults().stringForKey("DJANGO_USER_ID"), "7");
    // Handing in a token both stores it and sends it tagged with the signed-in account.
    server().thisDeviceNotificationToken({0x01, 0x02});
    // Written out at once: a reader of the file sees it without waiting for the loop.
    std::ifstream file(defaults().path());
    const std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(stored.find("KEY_REMOTE_NOTIFICATION_DEVICETOKEN"), std::string::npos);
    const auto sent = waitFor("/pelk/freshNotificationToken", 1);
    EXPECT_EQ(FakeSite::queryValue(sent[0].target, "deviceToken"), "0102");
    EXPECT_EQ(FakeSite::queryValue(sent[0].target, "accountID"), "7");

    // From here the site fails token uploads with 500 and no account id is stored. The next upload
    // must go out without accountID, and its failure must be logged with the status.
    m_site.answer("/pelk/freshNotificationToken", 500, "");
    ns::LogCapture log;
    defaults().removeObjectForKey("DJANGO_USER_ID");
    server().thisDeviceNotificationToken({0xaa});
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return log.count("fresh notification token failed:500") == 1; }, 5));
    // Index 1 is the second upload, sent after the id was removed.
    EXPECT_EQ(FakeSite::queryValue(m_site.requestsFor("/pelk/freshNotificationToken")[1].target, "accountID"), std::nullopt);
}

// A missing user id, or an empty or missing title, makes the call return false and send nothing.
// An empty text is left out of the query. A given text is percent-encoded, newline as %0A and & as
// %26. The two requests may arrive in either order, so they are compared as a set.
TEST_F(PelkServerPush, ANotificationToAUserNeedsATitleAndSendsTextOnlyWhenGiven)
{
    EXPECT_FALSE(server().notificationUserID(std::nullopt, "Touch You", "hi"));
    EXPECT_FALSE(server().notificationUserID("7", "", "hi"));
    EXPECT_FALSE(server().notificationUserID("7", std::nullopt, "hi"));
    EXPECT_TRUE(server().notificationUserID("7", "Touch You", ""));
    EXPECT_TRUE(server().notificationUserID("8", "Touch You", "line\none & more"));
    const auto sent = waitFor("/pelk/push_user_notification", 2);
    ASSERT_EQ(sent.size(), 2u);
    const std::set<std::string> targets = {sent[0].target, sent[1].target};
    EXPECT_EQ(targets, (std::set<std::string> {"/pelk/push_user_notification?userid=7&title=Touch%20You",
        "/pelk/push_user_notification?userid=8&title=Touch%20You&text=line%0Aone%20%26%20more"}));
}

// Only a reply that names the account evicts that account's cached face; a reply that does not
// leaves the cache as it was.
TEST_F(PelkServerPush, AFaceUploadThatNamesNoAccountRemovesNothing)
{
    auto& manager = PelkRequestManager::defaultPelkRequestManager();
    const auto address = server().buildURL("pelk/userface?id=7");
    ASSERT_TRUE(address);
    int loads = 0;
    // Loading the face first puts it in the request manager's cache under the address built for
    // user 7.
    server().loadUserFace("7", [&](auto) { ++loads; });
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return loads == 1; }, 5));
    ASSERT_TRUE(manager.cached(address));

    m_site.answer("/pelk/updateface", 200, R"({"error":"not login"})");
    ns::LogCapture log;
    server().updateUserFace(ns::bytesFromString("png"));
    // The success line is logged for a 200 reply even when its JSON holds only an error.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return log.count("post face image success.") == 1; }, 5));
    settle();
    EXPECT_TRUE(manager.cached(address)) << "a reply naming no account removes nothing";

    m_site.answer("/pelk/updateface", 200, FakeSite::userJSON({7, "alice@example.com", "", "", "new"}));
    server().updateUserFace(ns::bytesFromString("png"));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !manager.cached(address); }, 5))
        << "a reply naming the account removes its cached face";

    // The answer waits until the upload's progress shows, however quick the loopback is.
    settle();
    ns::LogCapture during;
    m_site.answer("/pelk/updateface", 500, "");
    // hold keeps the site silent until release, so the wait below can see the progress line. After
    // release the 500 must be logged as the upload's error, with its status.
    m_site.hold();
    server().updateUserFace(ns::bytesFromString("png"));
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] {
        for (const auto& line : during.lines())
            if (ns::hasPrefix(line, "post face image progress:"))
                return true;
        return false;
    }, 5)) << "no progress while the upload was under way";
    m_site.release();
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return log.count("post user face error:500") == 1; }, 5));
}

// The first load has nothing cached, so its handler runs only later, from the network. The second
// finds a fresh copy and answers synchronously, once, with no second request. The face request
// carries no verification header. An empty or missing id makes the call return false.
TEST_F(PelkServerPush, ACachedFreshFaceIsAnsweredOnceBeforeTheCallReturns)
{
    std::vector<std::optional<ns::Bytes>> faces;
    EXPECT_TRUE(server().loadUserFace("7", [&](auto face) { faces.push_back(face); }));
    EXPECT_TRUE(faces.empty()) << "nothing cached yet";
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return faces.size() == 1; }, 5));
    EXPECT_EQ(faces[0], ns::bytesFromString("alice-face"));

    faces.clear();
    EXPECT_TRUE(server().loadUserFace("7", [&](auto face) { faces.push_back(face); }));
    ASSERT_EQ(faces.size(), 1u) << "the fresh copy is answered during the call";
    EXPECT_EQ(faces[0], ns::bytesFromString("alice-face"));
    settle(0.2);
    EXPECT_EQ(faces.size(), 1u) << "and not again";
    EXPECT_EQ(m_site.requestsFor("/pelk/userface").size(), 1u);
    EXPECT_FALSE(m_site.requestsFor("/pelk/userface")[0].has("PELKSERVERVERIFY"));

    EXPECT_FALSE(server().loadUserFace("", [&](auto) { faces.push_back(std::nullopt); }));
    EXPECT_FALSE(server().loadUserFace(std::nullopt, [&](auto) { faces.push_back(std::nullopt); }));
}

// With no cached copy to fall back on, a failed load never calls the handler, not even with an
// empty value.
TEST_F(PelkServerPush, AFailedFaceLoadWithNothingCachedAnswersNothing)
{
    int calls = 0;
    EXPECT_TRUE(server().loadUserFace("404", [&](auto) { ++calls; }));
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return m_site.requestsFor("/pelk/userface").size() == 1; }, 5));
    settle(0.2);
    EXPECT_EQ(calls, 0);
}

// A face reply nested a million lists deep, once cached, crashed every later start at the first
// list row; neither the cached copy nor a fresh download of it calls the face handler.
TEST_F(PelkServerPush, ADeepFaceReplyInTheCacheOrOnTheWireAnswersNothing)
{
    // A million opening brackets, then a million closing ones, inside an object: about two
    // megabytes of balanced JSON. The face handler must not be called for it, from the cache or
    // from the wire.
    const std::string deep = R"({"accountID":7,"devices":)" + std::string(1000000, '[') + std::string(1000000, ']') + "}";
    const auto address = server().buildURL("pelk/userface?id=7");
    ASSERT_TRUE(address);
    // Stored straight into the cache under user 7's face address, so the load below finds it as a
    // cached copy without asking the site.
    PelkCache::sharePelkCache().saveDataForKey(*address, ns::bytesFromString(deep), std::nullopt, std::nullopt, 600);
    int calls = 0;
    EXPECT_TRUE(server().loadUserFace("7", [&](auto) { ++calls; }));
    EXPECT_EQ(calls, 0) << "the cached copy does not parse";

    m_site.answer("/pelk/userface", 200, deep);
    // User 8 has nothing cached, so this load goes to the site and receives the deep reply.
    EXPECT_TRUE(server().loadUserFace("8", [&](auto) { ++calls; }));
    waitFor("/pelk/userface", 1);
    settle(0.2);
    EXPECT_EQ(calls, 0) << "nor does the downloaded one";
}

// An id is the site's text: one holding "&", "=", "#" or a space reaches the site whole in every
// query that names a user or an account.
TEST_F(PelkServerPush, IdsTravelEncodedInTheFaceNotificationAndTokenQueries)
{
    // Each id holds characters that mean something in a query. All three calls must send it
    // percent-encoded, and the site must decode it back to the same text.
    for (const std::string id : {"7&x=1", "8 #9", "10=?"}) {
        SCOPED_TRACE(id);
        const size_t before = m_site.received().size();
        server().loadUserFace(id, [](auto) {});
        server().notificationUserID(id, "Hi", std::nullopt);
        server().freshNotificationDevice({0x01}, id);
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return m_site.received().size() >= before + 3; }, 5));
        std::map<std::string, std::string> named; // path: the id it carried, decoded
        const auto received = m_site.received();
        // Only the requests made for this id are checked, counted from the size recorded before
        // the calls.
        for (auto request = received.begin() + long(before); request != received.end(); ++request) {
            // A raw space or '#' in a target means the id went out unescaped.
            if (request->target.find_first_of(" #") != std::string::npos)
                ADD_FAILURE() << "unescaped: " << request->target;
            // Each path carries the id under its own member name: id, userid or accountID.
            for (const char* member : {"id", "userid", "accountID"})
                if (request->hasParam(member))
                    named[request->path] = request->param(member);
        }
        EXPECT_EQ(named, (std::map<std::string, std::string> {{"/pelk/userface", id},
                             {"/pelk/push_user_notification", id}, {"/pelk/freshNotificationToken", id}}));
    }
}

} // namespace
