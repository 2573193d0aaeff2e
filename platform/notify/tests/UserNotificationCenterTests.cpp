/*
 * Tests how the notification center asks for and keeps the user's permission. Each test gives
 * itself a temporary home and installs either a scripted prompt or none, then makes requests. It
 * then spins the main run loop until the handlers, which may run off the main thread, have
 * reported into an Answer. settingsNow reads the current settings by pumping the same loop, and
 * ScriptedPrompt holds each question until the test answers it.
 */
#include "platform/notify/UserNotificationCenter.h"
#include "platform/notify/tests/TestHome.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace un;

namespace {

// Fields are atomic because the handler may run on another thread (the test expects onMain to be
// false); the optional error is guarded by the mutex instead.
struct Answer {
    std::atomic<int> count {0};
    std::atomic<bool> granted {false};
    std::atomic<bool> onMain {false};
    std::mutex mutex;
    std::optional<NotificationError> error;
};

UserNotificationCenter::AuthorizationHandler recordInto(Answer& answer)
{
    // Captures the Answer by reference, so each test waits until count shows the call happened
    // before the Answer goes out of scope.
    return [&answer](bool granted, std::optional<NotificationError> error) {
        {
            std::lock_guard lock(answer.mutex);
            answer.error = error;
        }
        answer.granted = granted;
        answer.onMain = ns::isMainThread();
        ++answer.count;
        // An empty main-thread task wakes the loop in runUntil so it rechecks its predicate at
        // once instead of waiting.
        ns::dispatchMain([] {}); // wakes the test's loop
    };
}

// Blocks by running the main loop for up to 5 seconds until the completion sets done; on timeout
// the EXPECT fails and default settings come back.
NotificationSettings settingsNow()
{
    std::atomic<bool> done {false};
    NotificationSettings result;
    UserNotificationCenter::currentNotificationCenter().getNotificationSettingsWithCompletionHandler([&](NotificationSettings settings) {
        result = settings;
        done = true;
        ns::dispatchMain([] {});
    });
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return done.load(); }, 5));
    return result;
}

// Plays the user: it records how often and on which thread it was asked, and keeps each answer
// callback in pending so the test chooses when the user responds.
struct ScriptedPrompt {
    bool allow;
    int shown = 0;
    AuthorizationOptions asked = 0;
    bool shownOnMain = false;
    std::vector<std::function<void(bool)>> pending; // answered later, as a user would
    UserNotificationCenter::Prompt prompt()
    {
        // Captures this, so the ScriptedPrompt must stay alive while the center can still call
        // this prompt.
        return [this](AuthorizationOptions options, std::function<void(bool)> answer) {
            ++shown;
            asked = options;
            shownOnMain = ns::isMainThread();
            pending.push_back(std::move(answer));
        };
    }
    // Answers every waiting question with the same choice, then clears them so none is answered
    // twice.
    void answerAll()
    {
        for (auto& answer : pending)
            answer(allow);
        pending.clear();
    }
};

// The three options together; the first test expects the prompt to receive them as 7.
constexpr AuthorizationOptions all = AuthorizationOptionBadge | AuthorizationOptionSound | AuthorizationOptionAlert;

} // namespace

TEST(UserNotificationCenter, UndecidedAsksTheUserOnceAndKeepsTheAnswer)
{
    // Runs the whole scenario once for allow and once for deny; each pass gets a fresh home and
    // drops the stored status so it starts undecided.
    for (bool allow : {true, false}) {
        test::useTemporaryHome();
        ns::UserDefaults::suite("UserNotifications").removeObjectForKey("AuthorizationStatus");
        auto& center = UserNotificationCenter::currentNotificationCenter();
        EXPECT_EQ(settingsNow().authorizationStatus, AuthorizationStatus::notDetermined);
        ScriptedPrompt user {allow, 0, 0, false, {}};
        center.setAuthorizationPrompt(user.prompt());

        Answer first, second;
        center.requestAuthorizationWithOptions(all, recordInto(first));
        // A second request made while the question is still open must join it rather than show a
        // second prompt.
        center.requestAuthorizationWithOptions(all, recordInto(second)); // while the question shows
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return user.shown > 0; }, 5));
        // Gives a duplicate prompt time to appear before shown is checked to be exactly 1.
        ns::RunLoop::main().runFor(0.05);
        EXPECT_EQ(user.shown, 1);
        EXPECT_EQ(user.asked, 7u);
        EXPECT_TRUE(user.shownOnMain);
        // No handler may run before the user has answered.
        EXPECT_EQ(first.count, 0);
        user.answerAll();
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return first.count + second.count == 2; }, 5));
        EXPECT_EQ(first.granted, allow);
        EXPECT_EQ(second.granted, allow);
        EXPECT_FALSE(first.onMain);
        EXPECT_FALSE(first.error);

        NotificationSettings settings = settingsNow();
        EXPECT_EQ(settings.authorizationStatus, allow ? AuthorizationStatus::authorized : AuthorizationStatus::denied);
        EXPECT_EQ(settings.options, allow ? all : 0u);
        // Kept on disk for the next launch.
        EXPECT_EQ(ns::UserDefaults::suite("UserNotifications").integerForKey("AuthorizationStatus"), allow ? 2 : 1);

        // Decided: answered at once, without a prompt.
        Answer again;
        // Once decided, the request is answered without prompting; a denied status also reports an
        // error, an allowed one none.
        center.requestAuthorizationWithOptions(all, recordInto(again));
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return again.count == 1; }, 5));
        EXPECT_EQ(again.granted, allow);
        EXPECT_EQ(user.shown, 1);
        EXPECT_EQ(again.error.has_value(), !allow);
    }
}

// With no prompt set, a request fails with noPrompt and leaves the status undecided, so a later
// request can still ask.
TEST(UserNotificationCenter, WithoutAPromptNothingIsDecided)
{
    test::useTemporaryHome();
    auto& center = UserNotificationCenter::currentNotificationCenter();
    center.setAuthorizationPrompt(nullptr);
    Answer answer;
    center.requestAuthorizationWithOptions(all, recordInto(answer));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return answer.count == 1; }, 5));
    EXPECT_FALSE(answer.granted);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->code(), NotificationError::Code::noPrompt);
    EXPECT_EQ(settingsNow().authorizationStatus, AuthorizationStatus::notDetermined);
}
