#pragma once
// Performs authorization requests (ASAuthorizationController) and reports the one answer to
// its delegate. Main thread: `performRequests`, the anchor question and both delegate calls
// happen there, the answers always on a later turn of the main loop. The controller keeps
// itself alive until it has answered; its delegate and anchor provider are held weakly, and an
// answer that finds the delegate gone is dropped. Fails only through the delegate's
// didCompleteWithError (no request, no service, the service's own error).

#include "platform/auth/AuthorizationAppleIDProvider.h"
#include "platform/auth/AuthorizationError.h"
#include "platform/auth/AuthorizationService.h"

#include <memory>
#include <vector>

namespace ui { class Window; }

namespace asauth {

class AuthorizationController;

class AuthorizationControllerDelegate {
public:
    virtual ~AuthorizationControllerDelegate() = default;
    virtual void didCompleteWithAuthorization(AuthorizationController& controller, std::shared_ptr<Authorization> authorization) {}
    virtual void didCompleteWithError(AuthorizationController& controller, const AuthorizationError& error) {}
};

class AuthorizationControllerPresentationContextProviding {
public:
    virtual ~AuthorizationControllerPresentationContextProviding() = default;
    virtual std::shared_ptr<ui::Window> presentationAnchorForAuthorizationController(AuthorizationController& controller) = 0;
};

class AuthorizationController : public std::enable_shared_from_this<AuthorizationController> {
public:
    explicit AuthorizationController(std::vector<std::shared_ptr<AuthorizationRequest>> requests);

    const std::vector<std::shared_ptr<AuthorizationRequest>>& authorizationRequests() const { return m_requests; }
    void setDelegate(std::weak_ptr<AuthorizationControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<AuthorizationControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setPresentationContextProvider(std::weak_ptr<AuthorizationControllerPresentationContextProviding> provider)
    {
        m_presentationContextProvider = std::move(provider);
    }

    // Sends the first request to the installed service. A second call while one runs is ignored.
    void performRequests();

private:
    void finish(AuthorizationService::Result result);

    std::vector<std::shared_ptr<AuthorizationRequest>> m_requests;
    std::weak_ptr<AuthorizationControllerDelegate> m_delegate;
    std::weak_ptr<AuthorizationControllerPresentationContextProviding> m_presentationContextProvider;
    bool m_running = false;
};

} // namespace asauth
