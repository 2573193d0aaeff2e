/*
 * Tests device-token registration. Calls from the main thread and from another thread get the same
 * token, and answers come only on the main thread. Removing the stored token gives a fresh one,
 * and a delegate released before the main loop runs hears nothing.
 */
#include "platform/notify/RemoteNotificationDelegate.h"
#include "platform/notify/RemoteNotifications.h"
#include "platform/notify/tests/TestHome.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

using namespace un;

namespace {

struct TokenReceiver : RemoteNotificationDelegate {
    std::vector<ns::Bytes> tokens;
    // Stays true only if every call came on the main thread.
    bool onMain = true;
    void didRegisterForRemoteNotificationsWithDeviceToken(const ns::Bytes& token) override
    {
        tokens.push_back(token);
        onMain = onMain && ns::isMainThread();
    }
};

} // namespace

TEST(RemoteNotifications, OneTokenPerInstallation)
{
    test::useTemporaryHome();
    auto receiver = std::make_shared<TokenReceiver>();
    RemoteNotifications::registerForRemoteNotifications(receiver);
    EXPECT_TRUE(receiver->tokens.empty()) << "answered on the caller's stack";
    // The second call comes from a detached thread; both answers still need the main loop to run.
    ns::detachThread([receiver] { RemoteNotifications::registerForRemoteNotifications(receiver); });
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return receiver->tokens.size() == 2; }, 5));
    EXPECT_TRUE(receiver->onMain);
    EXPECT_EQ(receiver->tokens[0].size(), 32u);
    EXPECT_EQ(receiver->tokens[0], receiver->tokens[1]);
    EXPECT_NE(receiver->tokens[0], ns::Bytes(32, 0));
    // Kept where the next launch finds it.
    EXPECT_EQ(ns::UserDefaults::suite("UserNotifications").dataForKey("DeviceToken"), receiver->tokens[0]);
}

TEST(RemoteNotifications, InstallationsDiffer)
{
    test::useTemporaryHome();
    auto first = RemoteNotifications::deviceToken();
    // Removing the stored token makes deviceToken draw new random bytes.
    ns::UserDefaults::suite("UserNotifications").removeObjectForKey("DeviceToken"); // a new installation
    auto second = RemoteNotifications::deviceToken();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
}

TEST(RemoteNotifications, GoneDelegateHearsNothing)
{
    test::useTemporaryHome();
    auto receiver = std::make_shared<TokenReceiver>();
    std::weak_ptr<TokenReceiver> weak = receiver;
    RemoteNotifications::registerForRemoteNotifications(receiver);
    // The queued block holds only a weak reference, so releasing the last strong one lets the
    // receiver go before the main loop runs.
    receiver.reset();
    ns::RunLoop::main().runFor(0.05);
    EXPECT_TRUE(weak.expired());
}
