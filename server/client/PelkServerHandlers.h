#pragma once
// The handler types through which the server client answers. Every one of them is called on
// the main queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
// (the signed-in account or none, error text) of who-am-I; none with no error when the server
// names no signed-in account.
using PelkUserHandler = std::function<void(std::shared_ptr<PelkServerUserObject> user,
                                           std::optional<std::string> error)>;
// A user's face picture bytes, none when the user has no face.
using PelkUserFaceHandler = std::function<void(std::optional<std::vector<std::uint8_t>> face)>;
// Whether a user name is still free.
using PelkUserNameAvailableHandler = std::function<void(bool available)>;
// The account a registration made, none when it made none.
using PelkRegisterHandler = std::function<void(std::shared_ptr<PelkServerUserObject> user)>;
