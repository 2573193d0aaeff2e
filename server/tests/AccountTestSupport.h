#pragma once
// What the account tests share: a fresh home and user data folder per test (the app-group
// suite lies in the latter), the shared PelkServer pointed at a FakeSite and signed out, and a
// recorder of "Current_User_Changed_Notification_Name".

#include "FakeSite.h"
#include "KeychainTestSupport.h"
#include "ServerTestSupport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "server/client/PelkServer.h"
#include "server/client/PelkServerUserObject.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TemporaryPlace {
public:
    TemporaryPlace()
    {
        char pattern[] = "/tmp/pelk-account-test-XXXXXX";
        m_path = mkdtemp(pattern);
        setenv("MARLOWEN_HOME", (m_path + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_path + "/data").c_str(), 1);
    }
    ~TemporaryPlace() { removeTestFolder(m_path); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Every post of the current-user notification, with the account it carried (null for none).
class UserChanges {
public:
    UserChanges()
    {
        ns::NotificationCenter::defaultCenter().addObserver(this, CurrentUserChangedNotificationName,
            [this](const ns::Notification& notification) {
                auto* user = notification.objectAs<std::shared_ptr<PelkServerUserObject>>();
                posts.push_back(user ? *user : nullptr);
                onMainThread = onMainThread && ns::isMainThread();
            });
    }
    ~UserChanges() { ns::NotificationCenter::defaultCenter().removeObserver(this); }
    std::vector<std::shared_ptr<PelkServerUserObject>> posts;
    bool onMainThread = true;
};

class AccountTest : public testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("PELK_VERIFY_KEY");
        m_site.addAccount({7, "alice@example.com", "pass word&1", "Alice", "alice-face"});
        m_site.addAccount({8, "001234.5f3a9c.0042", server().makePassword("001234.5f3a9c.0042"), "Apple", ""});
        server().setServer("127.0.0.1");
        server().setPort(m_site.port());
        server().setRequestHttps(false);
        server().setIsDevelopmentToken(false);
        server().setBundleIdentifierForToken(std::nullopt);
        server().setCurrentUser(nullptr);
        server().setIsShareExtensionLoginNow(false);
    }

    static PelkServer& server() { return *PelkServer::shareServer(); }
    static ns::UserDefaults& defaults() { return ns::UserDefaults::standardUserDefaults(); }

    // Signs in through the site sign-in and waits for the answer.
    void signIn(const std::string& email = "alice@example.com", const std::string& password = "pass word&1")
    {
        bool done = false;
        ASSERT_TRUE(server().loginUserName(email, password, [&](bool, auto, auto) { done = true; }));
        ASSERT_TRUE(testsupport::waitUntil([&] { return done; }, 20));
    }
    // Runs the main loop a little so that late answers would show.
    static void settle(double seconds = 0.1) { ns::RunLoop::main().runFor(seconds); }

    TemporaryPlace m_place;
    FakeSite m_site;
};
