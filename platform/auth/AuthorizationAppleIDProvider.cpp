/*
 * Makes requests that hold a shared reference to their provider, so the provider must already be
 * owned by a shared_ptr.
 */
#include "platform/auth/AuthorizationAppleIDProvider.h"

namespace asauth {

std::shared_ptr<AuthorizationAppleIDRequest> AuthorizationAppleIDProvider::createRequest()
{
    return std::make_shared<AuthorizationAppleIDRequest>(shared_from_this());
}

} // namespace asauth
