// The account hand-over to the app group, round trip: this process signs in against a
// loopback site and writes the hand-over; a second process (server_handover_probe, with a home
// and cookies of its own but the same user data folder and keychain) loads it and signs in.
// Built twice: inside a session with a keyring (the password travels) and on a bus where no
// keychain answers (sign-ins still work; the password is not kept and hands over empty).
#include "AccountTestSupport.h"

#include "platform/foundation/Log.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The two builds list their cases under names of their own.
#if HANDOVER_WITH_KEYCHAIN
#define PelkServerAppGroup PelkServerAppGroupWithKeychain
#else
#define PelkServerAppGroup PelkServerAppGroupWithoutKeychain
#endif

namespace {

constexpr const char* suite = "group.velmoraHub";

// Runs the probe with its own home folder and returns what it printed.
std::string runProbe(const std::string& home)
{
    const std::string probe = PELK_BINARY_DIR "/bin/server_handover_probe";
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry)
        if (std::string(*entry).rfind("MARLOWEN_HOME=", 0) != 0)
            env.emplace_back(*entry);
    env.push_back("MARLOWEN_HOME=" + home);
    std::vector<char*> envp;
    for (auto& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return "pipe failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(probe.c_str()), const_cast<char*>(suite), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, n);
    close(out[0]);
    int status = 0;
    if (spawned == 0)
        waitpid(pid, &status, 0);
    return spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? output : "probe failed";
}

class HandOver : public AccountTest {
protected:
    static ns::UserDefaults& group() { return ns::UserDefaults::suite(suite); }
    std::string probe() { return runProbe(m_place.path() + "/extension"); }
    // The sign-in requests the probe sent (those after `before` requests).
    std::vector<testsupport::HttpRequest> loadsSince(size_t before)
    {
        auto loads = m_site.requestsFor("/pelk/load");
        return {loads.begin() + std::min(before, loads.size()), loads.end()};
    }
};
using PelkServerAppGroup = HandOver;

TEST_F(PelkServerAppGroup, ASiteAccountHandsOverItsNameAndItsLastPassword)
{
    ns::LogCapture log;
    signIn("alice@example.com", "pass word&1");
    ASSERT_TRUE(server().currentUser());
    server().setRequestHttps(false);
    ASSERT_TRUE(server().shareExtensionUpdateAppGroupsIdentifier(suite));
    ASSERT_TRUE(waitForKeychain());
    EXPECT_EQ(group().stringForKey("server"), "127.0.0.1");
    EXPECT_EQ(group().integerForKey("port"), m_site.port());
    EXPECT_EQ(group().objectForKey("https"), ns::Json(false));
    EXPECT_EQ(group().stringForKey("username"), "alice@example.com");
    EXPECT_EQ(group().stringForKey("password"), std::nullopt) << "the password never enters the defaults";
    std::ifstream file(group().path());
    const std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored.find("word"), std::string::npos) << stored;

    const size_t before = m_site.requestsFor("/pelk/load").size();
    const std::string output = probe();
    const auto loads = loadsSince(before);
    ASSERT_GE(loads.size(), 1u) << output;
#if HANDOVER_WITH_KEYCHAIN
    EXPECT_EQ(loads.size(), 1u);
    EXPECT_EQ(output, "codes 0 6 7\nuser alice@example.com\n");
    EXPECT_EQ(loads[0].target, "/pelk/load?user=alice%40example.com&password=pass%20word%261&create=false");
#else
    // Without a keychain the hand-over has no password, so the loader tries the Apple sign-in,
    // which the site refuses for a site account.
    EXPECT_EQ(output, "codes 0 6 0\nuser -\n");
    EXPECT_EQ(FakeSite::queryValue(loads[0].target, "create"), "true");
    EXPECT_TRUE(server().currentUser()) << "the sign-in itself worked";
    // The read's failure said that no service answers: the hand-over's own item is left alone.
    for (const auto& line : log.lines())
        EXPECT_EQ(line.find("Keychain item \"password\""), std::string::npos) << line;
#endif
    for (const auto& line : log.lines())
        EXPECT_EQ(line.find("pass word"), std::string::npos) << line;
}

TEST_F(PelkServerAppGroup, AnAppleAccountHandsOverItsIdentifierAndNoPassword)
{
    const std::string id = "001234.5f3a9c.0042";
    bool done = false;
    ASSERT_TRUE(server().pelkiOSUserLoad(id, "token", "code", "Ann", "Lee", "ann@example.com",
                                         [&](bool, auto, auto) { done = true; }));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return done; }, 5));
    ASSERT_TRUE(server().currentUser() && server().currentUser()->isAppleIDUser());
    ASSERT_TRUE(server().shareExtensionUpdateAppGroupsIdentifier(suite));
    ASSERT_TRUE(waitForKeychain());
    EXPECT_EQ(group().stringForKey("username"), id);

    const size_t before = m_site.requestsFor("/pelk/load").size();
    EXPECT_EQ(probe(), "codes 0 6 7\nuser " + id + "\n");
    const auto loads = loadsSince(before);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].target, "/pelk/load?user=" + id + "&password=" + server().makePassword(id) + "&create=true")
        << "no names and no e-mail";
}

TEST_F(PelkServerAppGroup, ASignedOutHandOverStartsNothing)
{
    signIn();
    ASSERT_TRUE(server().shareExtensionUpdateAppGroupsIdentifier(suite));
    ASSERT_TRUE(waitForKeychain());
    bool out = false;
    server().logoutWithHandler([&](bool, auto) { out = true; });
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return out; }, 5));
    ASSERT_TRUE(server().shareExtensionUpdateAppGroupsIdentifier(suite));
    ASSERT_TRUE(waitForKeychain());
    EXPECT_EQ(group().stringForKey("username"), "");
    EXPECT_EQ(group().stringForKey("server"), "127.0.0.1") << "the server settings stay";

    const size_t before = m_site.received().size();
    EXPECT_EQ(probe(), "codes 5 5 5\nuser -\n");
    EXPECT_EQ(m_site.received().size(), before);

    ns::LogCapture log;
    EXPECT_EQ(server().shareExtensionLoadAppGroupsIdentifier(suite), 5);
    EXPECT_EQ(log.count("Not found PelkServer account, do you update in your main app?\n"
                        "At: shareExtensionLoadAppGroupsIdentifier"), 1u);
}

TEST_F(PelkServerAppGroup, WithoutServerOrPortTheWriterLeavesTheLastHandOver)
{
    signIn();
    ASSERT_TRUE(server().shareExtensionUpdateAppGroupsIdentifier(suite));
    ASSERT_TRUE(waitForKeychain());
    const auto port = server().port();
    struct Case {
        std::optional<std::string> host;
        std::int64_t port;
        const char* logLine;
    };
    for (const auto& c : {Case {"127.0.0.1", 0, "set account but NO port."},
                          Case {std::nullopt, 8080, "set account but NO server."}}) {
        server().setServer(c.host);
        server().setPort(c.port);
        ns::LogCapture log;
        EXPECT_FALSE(server().shareExtensionUpdateAppGroupsIdentifier(suite));
        ASSERT_TRUE(waitForKeychain());
        EXPECT_EQ(log.count(c.logLine), 1u);
        EXPECT_EQ(group().integerForKey("port"), port);
        EXPECT_EQ(group().stringForKey("username"), "alice@example.com");
    }
}

TEST_F(PelkServerAppGroup, TheLoaderInThisProcessCountsItsOwnSignIn)
{
    signIn();
    ASSERT_TRUE(server().shareExtensionUpdateAppGroupsIdentifier(suite));
    ASSERT_TRUE(waitForKeychain());
    ns::LogCapture log;
    EXPECT_EQ(server().shareExtensionLoadAppGroupsIdentifier(suite), 7);
    EXPECT_EQ(log.count("Share Extension has login."), 1u);

    // A sign-in of someone else runs: the loader starts nothing and does not wait for ever.
    server().setCurrentUser(nullptr);
    bool done = false;
    ASSERT_TRUE(server().loginUserName("alice@example.com", "pass word&1", [&](bool, auto, auto) { done = true; }));
    EXPECT_EQ(server().shareExtensionLoadAppGroupsIdentifier(suite), 6);
    EXPECT_FALSE(server().isShareExtensionLoginNow());
    EXPECT_EQ(log.count("Share Extension is loging now."), 1u);
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return done; }, 5));
}

#if HANDOVER_WITH_KEYCHAIN
// The keyring holds the hand-over's password write (its daemon stopped, as behind a prompt
// nobody answers): the writer returns at once, and the other process goes on reading the old
// name, never the new name with the old password, until the new password is in.
TEST_F(PelkServerAppGroup, WhileTheKeyringHoldsTheWriteTheSuiteKeepsTheOldPair)
{
    const char* daemon = std::getenv("KEYRING_DAEMON_PID");
    ASSERT_TRUE(daemon) << "with-keyring.sh names the keyring daemon";
    m_site.addAccount({9, "bob@example.com", "bob pass 2", "Bob", ""});
    signIn();
    ASSERT_TRUE(server().shareExtensionUpdateAppGroupsIdentifier(suite));
    ASSERT_TRUE(waitForKeychain());
    signIn("bob@example.com", "bob pass 2");
    ASSERT_TRUE(waitForKeychain());

    ASSERT_EQ(kill(std::atoi(daemon), SIGSTOP), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(server().shareExtensionUpdateAppGroupsIdentifier(suite));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << "the writer waited";
    ns::RunLoop::main().runFor(0.5);
    EXPECT_EQ(group().stringForKey("username"), "alice@example.com") << "the name waits for its password";
    ASSERT_EQ(kill(std::atoi(daemon), SIGCONT), 0);
    ASSERT_TRUE(waitForKeychain());
    EXPECT_EQ(group().stringForKey("username"), "bob@example.com");

    const size_t before = m_site.requestsFor("/pelk/load").size();
    EXPECT_EQ(probe(), "codes 0 6 7\nuser bob@example.com\n");
    const auto loads = loadsSince(before);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(FakeSite::queryValue(loads[0].target, "password"), "bob pass 2");
}
#endif

#if !HANDOVER_WITH_KEYCHAIN
// With no Secret Service nothing can be kept, read or removed: each hand-over says so once and
// tries nothing that is bound to fail.
TEST_F(PelkServerAppGroup, WithoutAKeychainEachHandOverLogsOneLine)
{
    struct Case {
        const char* name;
        bool signedIn;
    };
    for (const auto& c : {Case {"signed out", false}, Case {"a site account", true}}) {
        SCOPED_TRACE(c.name);
        if (c.signedIn)
            signIn();
        ASSERT_EQ(bool(server().currentUser()), c.signedIn);
        ASSERT_TRUE(waitForKeychain());
        ns::LogCapture log;
        ASSERT_TRUE(server().shareExtensionUpdateAppGroupsIdentifier(suite));
        ASSERT_TRUE(waitForKeychain());
        std::vector<std::string> keychainLines;
        for (const auto& line : log.lines())
            if (line.find("Keychain") != std::string::npos)
                keychainLines.push_back(line);
        ASSERT_EQ(keychainLines.size(), 1u) << ::testing::PrintToString(keychainLines);
        EXPECT_NE(keychainLines[0].find("no Secret Service"), std::string::npos) << keychainLines[0];
        EXPECT_EQ(group().stringForKey("username"), c.signedIn ? "alice@example.com" : "") << "the suite is written";
    }
}
#endif

} // namespace
