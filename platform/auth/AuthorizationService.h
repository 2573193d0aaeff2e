#pragma once
// Who answers authorization requests. This system has no Sign in with Apple service, so the
// installed service by default answers every request with AuthorizationError::notAvailable().
// Tests (and a future real service) install their own. A service may answer on any thread and
// at any later time, exactly once per request; the controller brings the answer to the main
// thread.

#include "platform/auth/AuthorizationAppleIDCredential.h"
#include "platform/auth/AuthorizationError.h"

#include <functional>
#include <memory>
#include <variant>

namespace ui { class Window; }

namespace asauth {

class AuthorizationRequest;

class AuthorizationService {
public:
    using Result = std::variant<std::shared_ptr<Authorization>, AuthorizationError>;
    using Completion = std::function<void(Result)>;

    virtual ~AuthorizationService() = default;
    // `anchor` is the window the service's own sheet would be shown over; it may be null.
    virtual void perform(std::shared_ptr<AuthorizationRequest> request, std::shared_ptr<ui::Window> anchor,
        Completion completion) = 0;

    static std::shared_ptr<AuthorizationService> shared();
    // Null puts the default back. Main thread.
    static void setShared(std::shared_ptr<AuthorizationService> service);
};

} // namespace asauth
