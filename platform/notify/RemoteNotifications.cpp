/*
 * Makes a 32-byte random device token once, stores it in a defaults suite, and hands it to a
 * delegate on the main thread; later calls return the stored token.
 */
#include "platform/notify/RemoteNotifications.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/notify/RemoteNotificationDelegate.h"

#include <mutex>
#include <sys/random.h>

namespace un {

namespace {
constexpr const char* suiteName = "UserNotifications";
constexpr const char* tokenKey = "DeviceToken";
constexpr size_t tokenLength = 32;
}

std::optional<ns::Bytes> RemoteNotifications::deviceToken()
{
    // The mutex makes the check and the creation one step across threads, so two first calls
    // cannot store two different tokens.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto& defaults = ns::UserDefaults::suite(suiteName);
    // A stored value of any other length is replaced by a new token.
    if (auto stored = defaults.dataForKey(tokenKey); stored && stored->size() == tokenLength)
        return stored;
    ns::Bytes token(tokenLength);
    // A short or failed read from getrandom gives no token and stores nothing.
    if (getrandom(token.data(), token.size(), 0) != ssize_t(token.size()))
        return std::nullopt;
    defaults.setData(token, tokenKey);
    // A token the server learns must survive the process, or the next launch registers another.
    if (!defaults.synchronize())
        return std::nullopt;
    return token;
}

void RemoteNotifications::registerForRemoteNotifications(std::weak_ptr<RemoteNotificationDelegate> delegate)
{
    ns::dispatchMain([delegate] {
        // The token is made and saved even when the delegate is already gone.
        auto token = deviceToken();
        auto receiver = delegate.lock();
        if (!receiver)
            return;
        if (token)
            receiver->didRegisterForRemoteNotificationsWithDeviceToken(*token);
        else
            receiver->didFailToRegisterForRemoteNotificationsWithError(
                NotificationError(NotificationError::Code::tokenUnavailable, "The device token could not be made or kept."));
    });
}

} // namespace un
