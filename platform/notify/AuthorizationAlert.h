#pragma once
// The prompt that asks the user for permission to notify: an alert on the key window, over
// whatever that window shows. The application installs it at launch with
// `UserNotificationCenter::setAuthorizationPrompt(alertAuthorizationPrompt(name))`. Until a
// window can present it, it waits for one rather than answer for the user. Main thread.

#include "platform/notify/UserNotificationCenter.h"

#include <string>

namespace un {

UserNotificationCenter::Prompt alertAuthorizationPrompt(std::string applicationName);

} // namespace un
