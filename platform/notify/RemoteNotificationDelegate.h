#pragma once
// What the application side hears of remote notifications: the device token, and payloads and
// links handed over by later starts of the program. The application's delegate adopts it; this
// module never knows the application. Every call comes on the main thread.

#include "platform/foundation/Forward.h"
#include "platform/foundation/Json.h"
#include "platform/notify/NotificationSettings.h"

#include <functional>
#include <string>

namespace un {

enum class BackgroundFetchResult { newData = 0, noData = 1, failed = 2 };

class RemoteNotificationDelegate {
public:
    virtual ~RemoteNotificationDelegate() = default;
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(const ns::Bytes& deviceToken) {}
    virtual void didFailToRegisterForRemoteNotificationsWithError(const NotificationError& error) {}
    // `completion` is to be called once when the payload has been handled.
    virtual void didReceiveRemoteNotification(const ns::Json& userInfo, std::function<void(BackgroundFetchResult)> completion)
    {
        completion(BackgroundFetchResult::noData);
    }
    // An address with the application's scheme; true when it was handled.
    virtual bool openURL(const std::string& url) { return false; }
};

} // namespace un
