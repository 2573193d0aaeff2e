#include "platform/notify/UserNotificationCenter.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WorkQueue.h"

namespace un {

namespace {

constexpr const char* suiteName = "UserNotifications";
constexpr const char* statusKey = "AuthorizationStatus";
constexpr const char* optionsKey = "AuthorizationOptions";

ns::UserDefaults& defaults() { return ns::UserDefaults::suite(suiteName); }

// The platform's own queue for the answers: one at a time, in the order they were given, never
// on the caller's stack or the main thread, and no thread left running past the program's end.
ns::WorkQueue& answers()
{
    static ns::WorkQueue queue("notification answers", 1);
    return queue;
}

} // namespace

UserNotificationCenter& UserNotificationCenter::currentNotificationCenter()
{
    static UserNotificationCenter* center = new UserNotificationCenter;
    return *center;
}

void UserNotificationCenter::setAuthorizationPrompt(Prompt prompt)
{
    ns::dispatchMain([this, prompt = std::move(prompt)]() mutable { m_prompt = std::move(prompt); });
}

NotificationSettings UserNotificationCenter::currentSettings() const
{
    NotificationSettings settings;
    long long status = defaults().integerForKey(statusKey);
    if (status >= 0 && status <= int(AuthorizationStatus::ephemeral))
        settings.authorizationStatus = AuthorizationStatus(status);
    if (settings.authorizationStatus == AuthorizationStatus::authorized)
        settings.options = AuthorizationOptions(defaults().integerForKey(optionsKey));
    return settings;
}

void UserNotificationCenter::store(const NotificationSettings& settings)
{
    defaults().setInteger(int(settings.authorizationStatus), statusKey);
    defaults().setInteger(settings.options, optionsKey);
    defaults().synchronize();
}

void UserNotificationCenter::getNotificationSettingsWithCompletionHandler(SettingsHandler handler)
{
    answers().async([this, handler = std::move(handler)] { handler(currentSettings()); });
}

void UserNotificationCenter::requestAuthorizationWithOptions(AuthorizationOptions options, AuthorizationHandler handler)
{
    // The prompt and the stored status are read and written on main, so two requests made at
    // once show one prompt after the other and the second sees the first's answer.
    ns::dispatchMain([this, options, handler = std::move(handler)]() mutable {
        auto answer = [handler](bool granted, std::optional<NotificationError> error) {
            answers().async([handler, granted, error] { handler(granted, error); });
        };
        NotificationSettings settings = currentSettings();
        if (settings.authorizationStatus != AuthorizationStatus::notDetermined) {
            bool granted = settings.authorizationStatus == AuthorizationStatus::authorized;
            answer(granted, granted ? std::nullopt
                                    : std::optional(NotificationError(NotificationError::Code::notAllowed, "Notifications are not allowed.")));
            return;
        }
        if (!m_prompt) {
            answer(false, NotificationError(NotificationError::Code::noPrompt, "No one can be asked for permission to notify."));
            return;
        }
        m_waiting.push_back(answer);
        if (m_prompting)
            return; // the question on screen answers this request too
        m_prompting = true;
        m_prompt(options, [this, options](bool allowed) {
            ns::dispatchMain([this, options, allowed] {
                store({allowed ? AuthorizationStatus::authorized : AuthorizationStatus::denied, allowed ? options : 0});
                m_prompting = false;
                auto waiting = std::move(m_waiting);
                m_waiting.clear();
                for (auto& answer : waiting)
                    answer(allowed, std::nullopt);
            });
        });
    });
}

} // namespace un
