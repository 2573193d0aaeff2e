#pragma once
// The handler types through which the server client answers. Every one of them is called on
// the main queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>

class PelkServerUserObject;

// (result text, error text): on HTTP status 200 the body as text and no error; otherwise the
// status in decimal ("404", "0" when no response came) and, for the POSTs, the failure's body.
using PelkServerReplyHandler =
    std::function<void(std::optional<std::string> result, std::optional<std::string> error)>;
// The fraction of an upload sent so far, 0 to 1, every 0.1 s while it runs.
using PelkServerProgressHandler = std::function<void(double fractionCompleted)>;
// (success, the signed-in account, error text) of the sign-in calls and the login screen.
using PelkLoginHandler = std::function<void(bool success, std::shared_ptr<PelkServerUserObject> user,
                                            std::optional<std::string> error)>;
// (success, error text) of a logout.
using PelkLogoutHandler = std::function<void(bool success, std::optional<std::string> error)>;
