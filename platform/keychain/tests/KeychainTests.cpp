// Runs inside a private D-Bus session with a keyring daemon of its own (with-session.sh).
#include "platform/foundation/FileManager.h"
#include "platform/keychain/Keychain.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <cstdlib>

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

} // namespace

TEST(Keychain, RoundTripReplaceAndRemove)
{
    const GenericPassword item{"LastDjangoAccountPassword", "ann@example.com", ""};
    std::string error;
    EXPECT_EQ(Keychain::password(item, &error), std::nullopt);
    EXPECT_EQ(error, ""); // missing is not a failure

    ASSERT_TRUE(Keychain::setPassword(item, "first secret", &error)) << error;
    EXPECT_EQ(Keychain::password(item, &error), std::optional<std::string>("first secret"));
    ASSERT_TRUE(Keychain::setPassword(item, "ünïcode ключ", &error)) << error;
    EXPECT_EQ(Keychain::password(item), std::optional<std::string>("ünïcode ключ"));

    // Service, account and group each tell items apart.
    EXPECT_EQ(Keychain::password({item.service, "bob@example.com", ""}), std::nullopt);
    EXPECT_EQ(Keychain::password({"password", item.account, ""}), std::nullopt);
    EXPECT_EQ(Keychain::password({item.service, item.account, "group.velmoraHub"}), std::nullopt);

    EXPECT_TRUE(Keychain::removePassword(item, &error)) << error;
    EXPECT_EQ(Keychain::password(item, &error), std::nullopt);
    EXPECT_EQ(error, "");
    EXPECT_FALSE(Keychain::removePassword(item, &error));
    EXPECT_EQ(error, "Keychain item not found");
}

TEST(Keychain, TheSharedGroupItemIsReadByAnotherProcessAndNeverStoredInTheClear)
{
    const GenericPassword shared{"password", "handover", "group.velmoraHub"};
    const std::string secret = "hand-over-7f3a9c";
    ASSERT_TRUE(Keychain::setPassword(shared, secret));
    EXPECT_EQ(probe(shared), secret);
    EXPECT_EQ(probe({"password", "handover", "other.group"}), "<none>");
    EXPECT_EQ(filesHolding(secret), std::vector<std::string>{});

    // The empty text is a password too, not a missing item.
    ASSERT_TRUE(Keychain::setPassword(shared, ""));
    EXPECT_EQ(Keychain::password(shared), std::optional<std::string>(""));
    EXPECT_EQ(probe(shared), "");
}
