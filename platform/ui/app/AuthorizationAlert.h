#pragma once
// The prompt that asks the user for permission to notify: an alert on the key window, over
// whatever that window shows. The application installs it at launch with
// `un::UserNotificationCenter::setAuthorizationPrompt(ui::alertAuthorizationPrompt(name))`.
// Until a window can present it, it waits for one rather than answer for the user. Main thread.
// It lives with the view layer, which stands on platform/notify; platform/notify only knows the
// prompt as a function.

#include "platform/notify/UserNotificationCenter.h"

#include <string>

namespace ui {

un::UserNotificationCenter::Prompt alertAuthorizationPrompt(std::string applicationName);

} // namespace ui
