#pragma once
// What the user allowed: plain values. The numbers are the platform's.

#include <string>

namespace un {

enum class AuthorizationStatus { notDetermined = 0, denied = 1, authorized = 2, provisional = 3, ephemeral = 4 };

// A mask of what a notification may do.
using AuthorizationOptions = unsigned;
inline constexpr AuthorizationOptions AuthorizationOptionBadge = 1 << 0;
inline constexpr AuthorizationOptions AuthorizationOptionSound = 1 << 1;
inline constexpr AuthorizationOptions AuthorizationOptionAlert = 1 << 2;

struct NotificationSettings {
    AuthorizationStatus authorizationStatus = AuthorizationStatus::notDetermined;
    // The options the user allowed; 0 unless authorised.
    AuthorizationOptions options = 0;
};

class NotificationError {
public:
    enum class Code { notAllowed = 1, noPrompt = 2, tokenUnavailable = 3 };
    NotificationError(Code code, std::string localizedDescription)
        : m_code(code), m_description(std::move(localizedDescription)) {}
    Code code() const { return m_code; }
    const std::string& localizedDescription() const { return m_description; }

private:
    Code m_code;
    std::string m_description;
};

} // namespace un
