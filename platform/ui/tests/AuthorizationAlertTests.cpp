// The permission question as the user sees it: an alert over the key window's screen, whose
// buttons decide the stored answer.
#include "platform/ui/app/AuthorizationAlert.h"
#include "platform/notify/tests/TestHome.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/tests/ControllerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace un;

namespace {

// Follows presentedViewController from the root to the topmost presented controller and returns it
// as an alert. It returns null when nothing is presented or when the topmost controller is not an
// alert.
std::shared_ptr<ui::AlertController> shownAlert(const std::shared_ptr<ui::ViewController>& root)
{
    auto controller = root->presentedViewController();
    while (controller && controller->presentedViewController())
        controller = controller->presentedViewController();
    return std::dynamic_pointer_cast<ui::AlertController>(controller);
}

// Taps the button of the first action whose title matches. A missing button or title marks the
// test failed and returns from this helper only.
void tapAction(uitest::HeadlessWindow& shown, const std::shared_ptr<ui::AlertController>& alert, const std::string& title)
{
    for (const auto& action : alert->actions()) {
        if (action->title() != title)
            continue;
        auto button = alert->buttonForAction(action.get());
        ASSERT_TRUE(button) << title;
        shown.backend->tap(button->convertPointTo(button->bounds().center(), nullptr));
        return;
    }
    FAIL() << "no action " << title;
}

} // namespace

TEST(AuthorizationAlert, TheUsersButtonDecidesTheStoredAnswer)
{
    // Both answers run in one test. Each round uses a fresh home and removes the stored status, so
    // the center asks again instead of reusing the last answer.
    for (bool allow : {true, false}) {
        test::useTemporaryHome();
        ns::UserDefaults::suite("UserNotifications").removeObjectForKey("AuthorizationStatus");
        uitest::HeadlessWindow shown({640, 480});
        auto root = std::make_shared<ui::ViewController>();
        shown.window->setRootViewController(root);
        auto& center = UserNotificationCenter::currentNotificationCenter();
        // The prompt shows its alert, naming the application, over the key window's screen.
        center.setAuthorizationPrompt(ui::alertAuthorizationPrompt("Marlowen"));

        std::atomic<int> answers {0};
        // `granted` starts as the opposite of the expected answer, so the check below passes only
        // if the completion wrote it. Both values are atomic, and the runUntil predicates read
        // them.
        std::atomic<bool> granted {!allow};
        center.requestAuthorizationWithOptions(AuthorizationOptionAlert | AuthorizationOptionSound | AuthorizationOptionBadge,
            [&](bool ok, std::optional<NotificationError>) {
                granted = ok;
                ++answers;
            });
        // The alert appears after the request returns, so the loop runs until it shows, with 5 as
        // the limit.
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return shownAlert(root) != nullptr; }, 5));
        auto alert = shownAlert(root);
        EXPECT_EQ(alert->title(), "\u201CMarlowen\u201D Would Like to Send You Notifications");
        EXPECT_EQ(alert->message(), "Notifications may include alerts, sounds, icon badges.");
        uitest::settle();
        if (allow)
            shown.backend->saveSnapshot(uitest::snapshotPath("notification-permission"));
        // The completion has not run while the alert is merely showing.
        EXPECT_EQ(answers, 0) << "nobody answered yet";

        tapAction(shown, alert, allow ? "Allow" : "Don\u2019t Allow");
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return answers == 1; }, 5));
        EXPECT_EQ(granted, allow);
        // The button's choice is also stored as the authorization status.
        EXPECT_EQ(center.currentSettings().authorizationStatus,
            allow ? AuthorizationStatus::authorized : AuthorizationStatus::denied);
        uitest::settle();
        EXPECT_EQ(root->presentedViewController(), nullptr);
        // Cleared so that the next round or test does not show an alert.
        center.setAuthorizationPrompt(nullptr);
        uitest::settle();
    }
}

TEST(AuthorizationAlert, WaitsForAWindowInsteadOfAnsweringForTheUser)
{
    test::useTemporaryHome();
    ns::UserDefaults::suite("UserNotifications").removeObjectForKey("AuthorizationStatus");
    auto& center = UserNotificationCenter::currentNotificationCenter();
    center.setAuthorizationPrompt(ui::alertAuthorizationPrompt("Marlowen"));
    std::atomic<int> answers {0};
    center.requestAuthorizationWithOptions(AuthorizationOptionAlert, [&](bool, std::optional<NotificationError>) { ++answers; });
    // With no window on screen, the request stays unanswered: no completion has run and the status
    // is still not determined.
    uitest::settle(0.5);
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(center.currentSettings().authorizationStatus, AuthorizationStatus::notDetermined);

    // Once a window with a root controller exists, the waiting prompt shows its alert there.
    uitest::HeadlessWindow shown({640, 480});
    auto root = std::make_shared<ui::ViewController>();
    shown.window->setRootViewController(root);
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return shownAlert(root) != nullptr; }, 5));
    tapAction(shown, shownAlert(root), "Allow");
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return answers == 1; }, 5));
    EXPECT_EQ(center.currentSettings().authorizationStatus, AuthorizationStatus::authorized);
    center.setAuthorizationPrompt(nullptr);
    uitest::settle();
}
