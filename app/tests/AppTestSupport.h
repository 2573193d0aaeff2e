#pragma once
// The application launched headless against a loopback stand-in of the site: the real
// delegate, the storyboard of the build tree's bundle, a scripted permission prompt and an
// observable opener. Each launch starts from the notification state the test gives.

#include "FakeSite.h"
#include "KeychainTestSupport.h"
#include "app/AppDelegate.h"
#include "app/MarlowenScreens.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/notify/NotificationSettings.h"
#include "platform/notify/UserNotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "server/client/PelkServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace apptest {

inline ns::UserDefaults& notificationSuite() { return ns::UserDefaults::suite("UserNotifications"); }
inline ns::UserDefaults& groupSuite() { return ns::UserDefaults::suite(AppGroupsIdentifier); }

inline void setPermission(un::AuthorizationStatus status)
{
    notificationSuite().setInteger(int(status), "AuthorizationStatus");
    notificationSuite().removeObjectForKey("DeviceToken");
    notificationSuite().synchronize();
}

// Lets queued main-queue work run for a while.
// Also lets the keychain's thread finish what was queued, so a hand-over has reached its suite.
inline void settle(double seconds = 0.2)
{
    ns::RunLoop::main().runFor(seconds);
    waitForKeychain();
}

class AppLaunch : public testing::Test {
protected:
    void SetUp() override
    {
        registerMarlowenScreens();
        setenv("MARLOWEN_SERVER", ("http://127.0.0.1:" + std::to_string(m_site.port())).c_str(), 1);
        // Every case starts signed out and without a stored token or tip choice.
        PelkServer::shareServer()->setCurrentUser(nullptr);
        auto& defaults = ns::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey("KEY_REMOTE_NOTIFICATION_DEVICETOKEN");
        defaults.removeObjectForKey(DONOT_ASK_OPEN_REMOTE_NOTIFICATON_KEY);
        defaults.synchronize();
        for (const char* key : {"server", "port", "https", "username"})
            groupSuite().removeObjectForKey(key);
        groupSuite().synchronize();
        un::UserNotificationCenter::currentNotificationCenter().setAuthorizationPrompt(
            [this](un::AuthorizationOptions options, std::function<void(bool)> answer) {
                m_prompted.push_back(options);
                answer(m_allow);
            });
    }
    void TearDown() override
    {
        unsetenv("MARLOWEN_SERVER");
        auto application = ui::Application::sharedApplication();
        application->setURLOpenerForTesting(nullptr);
    }

    // The launch sequence with the real delegate; waits for the who-am-I answer's log line.
    std::shared_ptr<AppDelegate> launch(ns::LogCapture& log)
    {
        auto application = ui::Application::sharedApplication();
        m_delegate = std::make_shared<AppDelegate>();
        application->setDelegate(m_delegate);
        application->setURLOpenerForTesting([this](const std::string& url) { m_opened.push_back(url); });
        EXPECT_TRUE(application->launch("Main"));
        EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return whoAnswered(log); }, 10)) << "who-am-I never answered";
        return m_delegate;
    }
    static bool whoAnswered(const ns::LogCapture& log)
    {
        return log.count("Your sign in by Apple ID") + log.count("Your sign in by Django Account.") > 0;
    }
    std::shared_ptr<ui::ViewController> root() const
    {
        auto window = ui::Application::sharedApplication()->keyWindow();
        return window ? window->rootViewController() : nullptr;
    }

    FakeSite m_site;
    std::shared_ptr<AppDelegate> m_delegate;
    bool m_allow = true;
    std::vector<un::AuthorizationOptions> m_prompted;
    std::vector<std::string> m_opened;
};

} // namespace apptest
