// Runs on a private D-Bus session where no Secret Service answers (with-session.sh none).
#include "platform/foundation/FileManager.h"
#include "platform/keychain/Keychain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

using namespace keychain;

namespace {

// The calls run only on the keychain's thread; this one waits for them.
template <typename Work>
auto onKeychain(Work work) -> decltype(work())
{
    // The promise carries the result back. The caller blocks on the future until the keychain
    // thread has run the work, which keeps everything captured by reference alive.
    std::promise<decltype(work())> answer;
    Keychain::perform([&] { answer.set_value(work()); });
    return answer.get_future().get();
}

} // namespace

TEST(KeychainWithoutService, EveryCallFailsClearlyAndNothingIsStored)
{
    const GenericPassword item{"LastDjangoAccountPassword", "ann@example.com", "group.velmoraHub"};
    KeychainError error;
    // Without a service, each of the three calls must report unavailable, not notFound or kind
    // none, and its message must say why.
    EXPECT_FALSE(onKeychain([&] { return Keychain::setPassword(item, "secret", &error); }));
    EXPECT_EQ(error.kind, KeychainError::Kind::unavailable);
    EXPECT_NE(error.message.find("Keychain unavailable: no Secret Service answers"), std::string::npos) << error.message;

    error = {};
    EXPECT_EQ(onKeychain([&] { return Keychain::password(item, &error); }), std::nullopt);
    EXPECT_EQ(error.kind, KeychainError::Kind::unavailable) << "no service is no missing item";
    EXPECT_NE(error.message.find("no Secret Service"), std::string::npos) << error.message;

    error = {};
    EXPECT_FALSE(onKeychain([&] { return Keychain::removePassword(item, &error); }));
    EXPECT_EQ(error.kind, KeychainError::Kind::unavailable) << "no service is no missing item";
    EXPECT_NE(error.message.find("no Secret Service"), std::string::npos) << error.message;

    // No file anywhere in the session's fresh folders: there is no fallback store.
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const char* root = std::getenv(variable);
        ASSERT_TRUE(root) << variable << " is set by with-session.sh";
        // Walks every entry under each fresh folder. Any entry that is not a directory means
        // something wrote a file, which the test treats as a fallback store.
        auto entries = ns::FileManager::subpaths(root);
        ASSERT_TRUE(entries);
        for (const auto& entry : *entries) {
            bool isDirectory = false;
            ns::FileManager::fileExists(std::string(root) + "/" + entry, &isDirectory);
            EXPECT_TRUE(isDirectory) << "a file appeared: " << root << "/" << entry;
        }
    }
}
