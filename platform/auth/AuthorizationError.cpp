/*
 * Formats an error for logs with its numeric code, and builds the not-available error that this
 * system gives.
 */
#include "platform/auth/AuthorizationError.h"

namespace asauth {

std::string AuthorizationError::description() const
{
    return "AuthorizationError " + std::to_string(int(m_code)) + ": " + m_description;
}

AuthorizationError AuthorizationError::notAvailable()
{
    return {Code::notHandled, "Sign in with Apple is not available on this system."};
}

} // namespace asauth
