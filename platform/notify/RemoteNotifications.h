#pragma once
// Registration for remote notifications. This system has no push service: the device token is
// 32 random bytes made on the first registration and kept in the "UserNotifications" defaults
// suite, so every later registration of the same installation gives the same token.
// `registerForRemoteNotifications` may be called from any thread; the answer reaches the
// delegate on a later turn of the main thread, or never when the delegate is gone.

#include "platform/foundation/Forward.h"

#include <memory>
#include <optional>

namespace un {

class RemoteNotificationDelegate;

class RemoteNotifications {
public:
    static void registerForRemoteNotifications(std::weak_ptr<RemoteNotificationDelegate> delegate);
    // The installation's token, made now when there is none; none when it cannot be kept.
    static std::optional<ns::Bytes> deviceToken();
};

} // namespace un
