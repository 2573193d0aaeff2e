/*
 * Keeps the one installed service in a function-local static that starts as UnavailableService.
 * shared returns it; setShared replaces it and installs a new UnavailableService when given null.
 */
#include "platform/auth/AuthorizationService.h"

namespace asauth {

namespace {

class UnavailableService : public AuthorizationService {
public:
    void perform(std::shared_ptr<AuthorizationRequest>, std::shared_ptr<ui::Window>, Completion completion) override
    {
        // Answers at once, on the caller's thread; the controller moves the answer to a later
        // turn.
        completion(AuthorizationError::notAvailable());
    }
};

std::shared_ptr<AuthorizationService>& installed()
{
    static std::shared_ptr<AuthorizationService> service = std::make_shared<UnavailableService>();
    return service;
}

} // namespace

std::shared_ptr<AuthorizationService> AuthorizationService::shared() { return installed(); }

void AuthorizationService::setShared(std::shared_ptr<AuthorizationService> service)
{
    installed() = service ? std::move(service) : std::make_shared<UnavailableService>();
}

} // namespace asauth
