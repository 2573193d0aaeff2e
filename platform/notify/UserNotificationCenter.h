#pragma once
// The user's permission for notifications (UNUserNotificationCenter). The status is kept in
// the "UserNotifications" defaults suite, so it holds across launches; it starts undecided.
// Asking while it is undecided shows the installed prompt on the main thread and stores the
// user's answer; once decided, asking answers at once without a prompt. Both answers arrive on
// a worker thread (never the caller's stack, never the main thread), one at a time in order. Without an installed
// prompt nobody can answer: the request is refused with `noPrompt` and the status stays
// undecided, so the next launch asks again. Any thread.

#include "platform/notify/NotificationSettings.h"

#include <functional>
#include <optional>
#include <vector>

namespace un {

class UserNotificationCenter {
public:
    // Shows the question for `options` to the user and calls `answer` once, on the main thread.
    using Prompt = std::function<void(AuthorizationOptions options, std::function<void(bool allowed)> answer)>;
    using SettingsHandler = std::function<void(NotificationSettings)>;
    using AuthorizationHandler = std::function<void(bool granted, std::optional<NotificationError> error)>;

    static UserNotificationCenter& currentNotificationCenter();

    // The ui layer installs the real prompt (an alert); tests install a scripted answer.
    void setAuthorizationPrompt(Prompt prompt);

    void getNotificationSettingsWithCompletionHandler(SettingsHandler handler);
    void requestAuthorizationWithOptions(AuthorizationOptions options, AuthorizationHandler handler);

    // The stored settings, read now.
    NotificationSettings currentSettings() const;

private:
    UserNotificationCenter() = default;
    void store(const NotificationSettings& settings);
    // Main thread only.
    Prompt m_prompt;
    bool m_prompting = false;
    std::vector<std::function<void(bool, std::optional<NotificationError>)>> m_waiting;
};

} // namespace un
