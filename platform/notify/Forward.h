#pragma once
// Declarations of the notifications module (namespace un).

namespace un {

enum class AuthorizationStatus;
struct NotificationSettings;
class NotificationError;
class UserNotificationCenter;
class RemoteNotificationDelegate;
class RemoteNotifications;
class ApplicationChannel;

}
