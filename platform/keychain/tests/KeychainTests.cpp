// Runs inside a private D-Bus session with a keyring daemon of its own (with-session.sh).
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/keychain/Keychain.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

using namespace keychain;

namespace {

std::string probe(const GenericPassword& item)
{
    std::string program = PELK_BINARY_DIR "/bin/keychain_probe";
    const char* argv[] = {program.c_str(), item.service.c_str(), item.account.c_str(), item.accessGroup.c_str(),
                          nullptr};
    char* out = nullptr;
    int status = 0;
    bool ran = g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                            nullptr, &status, nullptr);
    EXPECT_TRUE(ran && g_spawn_check_wait_status(status, nullptr));
    std::string text = out ? out : "";
    g_free(out);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Every file under the session's fresh folders that holds `secret` as it is.
std::vector<std::string> filesHolding(const std::string& secret)
{
    std::vector<std::string> found;
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const char* root = std::getenv(variable);
        auto entries = root ? ns::FileManager::subpaths(root) : std::nullopt;
        for (const auto& entry : entries.value_or(std::vector<std::string>{})) {
            std::string path = std::string(root) + "/" + entry;
            auto bytes = ns::FileManager::contentsOfFile(path);
            if (bytes && std::string(bytes->begin(), bytes->end()).find(secret) != std::string::npos)
                found.push_back(path);
        }
    }
    return found;
}

// Runs `work` on the keychain's thread and turns the main loop until it has run. A call that
// does not end within the wait fails the case there: the exception ends it, and `work` (which
// owns copies of what it uses) may still end later without touching the finished case.
template <typename Work>
auto onKeychain(Work work) -> decltype(work())
{
    using Result = decltype(work());
    auto result = std::make_shared<std::optional<Result>>();
    Keychain::perform([result, work = std::move(work)] {
        Result value = work();
        ns::dispatchMain([result, value = std::move(value)] { result->emplace(value); });
    });
    if (!ns::RunLoop::main().runUntil([&] { return result->has_value(); }, 60))
        throw std::runtime_error("the keychain call did not end within 60 s");
    return std::move(**result);
}

// Each call's answer and its error, taken back to the caller's `error`.
template <typename Call>
auto withError(KeychainError* error, Call call)
{
    auto [value, failure] = onKeychain([call = std::move(call)] {
        KeychainError failure;
        auto value = call(&failure);
        return std::pair(value, failure);
    });
    if (error)
        *error = failure;
    return value;
}

std::optional<std::string> password(const GenericPassword& item, KeychainError* error = nullptr)
{
    return withError(error, [item](KeychainError* failure) { return Keychain::password(item, failure); });
}
bool setPassword(const GenericPassword& item, const std::string& secret, KeychainError* error = nullptr)
{
    return withError(error, [item, secret](KeychainError* failure) { return Keychain::setPassword(item, secret, failure); });
}
bool removePassword(const GenericPassword& item, KeychainError* error = nullptr)
{
    return withError(error, [item](KeychainError* failure) { return Keychain::removePassword(item, failure); });
}

} // namespace

TEST(Keychain, RoundTripReplaceAndRemove)
{
    const GenericPassword item{"LastDjangoAccountPassword", "ann@example.com", ""};
    KeychainError error;
    EXPECT_EQ(password(item, &error), std::nullopt);
    EXPECT_EQ(error.kind, KeychainError::Kind::none) << "missing is not a failure: " << error.message;

    ASSERT_TRUE(setPassword(item, "first secret", &error)) << error.message;
    EXPECT_EQ(password(item, &error), std::optional<std::string>("first secret"));
    ASSERT_TRUE(setPassword(item, "ünïcode ключ", &error)) << error.message;
    EXPECT_EQ(password(item), std::optional<std::string>("ünïcode ключ"));

    // Service, account and group each tell items apart.
    EXPECT_EQ(password({item.service, "bob@example.com", ""}), std::nullopt);
    EXPECT_EQ(password({"password", item.account, ""}), std::nullopt);
    EXPECT_EQ(password({item.service, item.account, "group.velmoraHub"}), std::nullopt);

    EXPECT_TRUE(removePassword(item, &error)) << error.message;
    EXPECT_EQ(error.kind, KeychainError::Kind::none);
    EXPECT_EQ(password(item, &error), std::nullopt);
    EXPECT_EQ(error.kind, KeychainError::Kind::none);
    EXPECT_FALSE(removePassword(item, &error));
    EXPECT_EQ(error.kind, KeychainError::Kind::notFound) << "a missing item is no missing service";
    EXPECT_EQ(error.message, "Keychain item not found");
}

TEST(Keychain, TheSharedGroupItemIsReadByAnotherProcessAndNeverStoredInTheClear)
{
    const GenericPassword shared{"password", "handover", "group.velmoraHub"};
    const std::string secret = "hand-over-7f3a9c";
    ASSERT_TRUE(setPassword(shared, secret));
    EXPECT_EQ(probe(shared), secret);
    EXPECT_EQ(probe({"password", "handover", "other.group"}), "<none>");
    EXPECT_EQ(filesHolding(secret), std::vector<std::string>{});

    // The empty text is a password too, not a missing item.
    ASSERT_TRUE(setPassword(shared, ""));
    EXPECT_EQ(password(shared), std::optional<std::string>(""));
    EXPECT_EQ(probe(shared), "");
}

TEST(Keychain, NoCallRunsOnTheMainThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const GenericPassword item{"LastDjangoAccountPassword", "ann@example.com", ""};
    EXPECT_DEATH(Keychain::password(item), "password called on the main thread");
    EXPECT_DEATH(Keychain::setPassword(item, "x"), "setPassword called on the main thread");
    EXPECT_DEATH(Keychain::removePassword(item), "removePassword called on the main thread");
}

// The Secret Service stops answering (its daemon is stopped, as if it sat behind a prompt):
// the main loop keeps turning, and once it answers again the calls end in the order made.
TEST(Keychain, AServiceThatDoesNotAnswerFreezesNothingAndTheCallsEndInOrder)
{
    const char* daemon = std::getenv("KEYRING_DAEMON_PID");
    ASSERT_TRUE(daemon) << "with-keyring.sh names the keyring daemon";
    const pid_t pid = std::atoi(daemon);
    const GenericPassword item{"password", "held", "group.velmoraHub"};
    ASSERT_TRUE(setPassword(item, "zero")); // the session with the service is open

    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    std::vector<std::string> ended; // on the main thread only
    auto note = [&](std::string what) { ns::dispatchMain([&ended, what] { ended.push_back(what); }); };
    Keychain::perform([&] { note(Keychain::setPassword(item, "one") ? "set one" : "set failed"); });
    Keychain::perform([&] { note("read " + Keychain::password(item).value_or("-")); });
    Keychain::perform([&] { note(Keychain::setPassword(item, "two") ? "set two" : "set failed"); });
    Keychain::perform([&] { note("read " + Keychain::password(item).value_or("-")); });

    int ticks = 0;
    auto timer = ns::Timer::scheduled(0.05, true, [&](ns::Timer&) { ++ticks; });
    const bool turned = ns::RunLoop::main().runUntil([&] { return ticks >= 20; }, 30);
    EXPECT_TRUE(turned) << "timers fired " << ticks << " times";
    EXPECT_EQ(ended, std::vector<std::string>{}) << "nothing answered while the service was stopped";

    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return ended.size() == 4; }, 30));
    timer->invalidate();
    EXPECT_EQ(ended, (std::vector<std::string>{"set one", "read one", "set two", "read two"}));
    EXPECT_EQ(probe(item), "two");
}
