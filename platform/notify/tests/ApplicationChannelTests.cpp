/*
 * Tests the channel's parsing directly and its handover across processes. The test process becomes
 * the primary under a unique id, spawns a helper program as the second start, and runs the main
 * loop until the helper exits so that the forwarded command line can be handled. A last test
 * points the bus address at nothing to force standalone.
 */
#include "platform/notify/ApplicationChannel.h"
#include "platform/notify/RemoteNotificationDelegate.h"

#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <gio/gio.h>
#include <unistd.h>

using namespace un;

namespace {

// Records what arrives and checks that each call comes on the main thread; completions counts
// calls made after the completion ran.
struct Receiver : RemoteNotificationDelegate {
    std::vector<ns::Json> payloads;
    std::vector<std::string> urls;
    int completions = 0;
    void didReceiveRemoteNotification(const ns::Json& userInfo, std::function<void(BackgroundFetchResult)> completion) override
    {
        EXPECT_TRUE(ns::isMainThread());
        payloads.push_back(userInfo);
        completion(BackgroundFetchResult::noData);
        ++completions;
    }
    bool openURL(const std::string& url) override
    {
        EXPECT_TRUE(ns::isMainThread());
        urls.push_back(url);
        return true;
    }
};

std::string uniqueId()
{
    static int counter = 0;
    // The process id and a counter keep names apart between concurrent test runs and between the
    // tests of one run.
    return "org.marlowen.Test.p" + std::to_string(getpid()) + "n" + std::to_string(++counter);
}

// Starts the program's second copy (the test's helper) and waits for it to exit while the
// main loop runs, so this process can answer it. Gives its exit status.
int secondStart(const std::string& id, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {PELK_BINARY_DIR "/bin/notify_second_start", id};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& part : command)
        argv.push_back(part.data());
    argv.push_back(nullptr);
    GPid pid = 0;
    GError* error = nullptr;
    // G_SPAWN_DO_NOT_REAP_CHILD is needed so that g_child_watch_add can collect the exit status.
    EXPECT_TRUE(g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &error))
        << (error ? error->message : "");
    int status = -1;
    bool exited = false;
    struct Watch {
        int* status;
        bool* exited;
    } watch {&status, &exited};
    g_child_watch_add(pid, [](GPid child, gint waitStatus, gpointer data) {
        auto* w = static_cast<Watch*>(data);
        *w->status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
        *w->exited = true;
        g_spawn_close_pid(child);
    }, &watch);
    // Running the main loop lets the primary answer the helper and also fires the child watch,
    // with 20 seconds as the limit.
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return exited; }, 20));
    return status;
}

const char* payloadText = R"({"aps":{"custom":{"articleID":12}}})";

} // namespace

TEST(ApplicationChannel, ReadsPayloadsAndLinksOfItsScheme)
{
    ApplicationChannel channel("org.marlowen.Parse", "marlowen");
    // Of the six arguments after the program name, three are kept in order: the next-argument
    // payload, the upper-case link and the "=" payload. The other scheme's link and "--verbose"
    // are ignored.
    auto deliveries = channel.parse({"marlowen", "--remote-notification", payloadText, "MARLOWEN://open?articleID=5",
        "https://elsewhere.org/?articleID=1", "--remote-notification={\"aps\":{}}", "--verbose"});
    ASSERT_TRUE(deliveries);
    ASSERT_EQ(deliveries->size(), 3u);
    EXPECT_EQ((*(*deliveries)[0].payload)["aps"]["custom"]["articleID"], 12);
    EXPECT_EQ((*deliveries)[1].url, "MARLOWEN://open?articleID=5");
    EXPECT_EQ(*(*deliveries)[2].payload, ns::Json::parse(R"({"aps":{}})"));
    // Invalid JSON, an array and a string each make parse fail.
    for (const char* broken : {"{not json", "[1,2]", "\"text\""})
        EXPECT_FALSE(channel.parse({"marlowen", "--remote-notification", broken})) << broken;
    EXPECT_TRUE(channel.parse({"marlowen"})->empty());
}

TEST(ApplicationChannel, SecondStartHandsItsPayloadAndLinkToTheRunningProgram)
{
    // Without a session bus, the start would be standalone instead of primary.
    ASSERT_TRUE(g_getenv("DBUS_SESSION_BUS_ADDRESS")) << "run through platform/keychain/tests/with-session.sh";
    std::string id = uniqueId();
    auto receiver = std::make_shared<Receiver>();
    ApplicationChannel channel(id, "marlowen");
    channel.setDelegate(receiver);
    ASSERT_EQ(channel.start({"marlowen", "marlowen://open?articleID=1"}), ApplicationChannel::Role::primary);
    // The primary's own link is delivered only once the main loop runs.
    EXPECT_TRUE(receiver->urls.empty()) << "delivered on the caller's stack";
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return receiver->urls.size() == 1; }, 5));

    // The helper exits with 0 once onCommandLine has accepted the payload.
    EXPECT_EQ(secondStart(id, {"--remote-notification", payloadText}), 0);
    ASSERT_EQ(receiver->payloads.size(), 1u);
    EXPECT_EQ(receiver->payloads[0]["aps"]["custom"]["articleID"], 12);
    EXPECT_EQ(receiver->completions, 1);

    EXPECT_EQ(secondStart(id, {"marlowen://open?articleID=77"}), 0);
    EXPECT_EQ(receiver->urls, (std::vector<std::string>{"marlowen://open?articleID=1", "marlowen://open?articleID=77"}));

    // A broken payload is refused and nothing arrives.
    EXPECT_EQ(secondStart(id, {"--remote-notification", "{broken"}), 1);
    EXPECT_EQ(receiver->payloads.size(), 1u);
}

TEST(ApplicationChannel, WithoutABusTheProgramRunsOnItsOwn)
{
    // An address with no bus behind it leaves the channel no usable connection, so it falls back
    // to standalone.
    g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", TRUE);
    auto receiver = std::make_shared<Receiver>();
    ApplicationChannel channel(uniqueId(), "marlowen");
    channel.setDelegate(receiver);
    EXPECT_EQ(channel.start({"marlowen", "--remote-notification", payloadText}), ApplicationChannel::Role::standalone);
    // Standalone still delivers the launch payload on a later turn of the main loop.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return receiver->payloads.size() == 1; }, 5));
}

