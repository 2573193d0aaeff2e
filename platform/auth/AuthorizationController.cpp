/*
 * Sends the first request through the installed service and reports the result to the delegate.
 * performRequests sets the running flag and captures a shared owner of the controller in each
 * callback, which keeps the controller alive until finish runs on the main loop. finish clears the
 * flag and picks which delegate call to make.
 */
#include "platform/auth/AuthorizationController.h"

#include "platform/auth/AuthorizationService.h"
#include "platform/foundation/RunLoop.h"

#include <cassert>

namespace asauth {

AuthorizationController::AuthorizationController(std::vector<std::shared_ptr<AuthorizationRequest>> requests)
    : m_requests(std::move(requests))
{
}

void AuthorizationController::performRequests()
{
    assert(ns::isMainThread() && "performRequests: call it on the main thread");
    // A repeat call while a request runs returns here and gets no answer of its own.
    if (m_running)
        return;
    m_running = true;
    auto self = shared_from_this();
    if (m_requests.empty() || !m_requests.front()) {
        // An empty list or a null first request still answers on a later turn, with
        // invalidResponse, and never on the caller's stack.
        ns::dispatchMain([self] { self->finish(AuthorizationError(AuthorizationError::Code::invalidResponse, "No authorization request.")); });
        return;
    }
    std::shared_ptr<ui::Window> anchor;
    // If no provider was set, or it is gone, the anchor stays null, which the service accepts.
    if (auto provider = m_presentationContextProvider.lock())
        anchor = provider->presentationAnchorForAuthorizationController(*this);
    AuthorizationService::shared()->perform(m_requests.front(), anchor, [self](AuthorizationService::Result result) {
        // Always a later turn, also for a service that answers on the caller's stack.
        ns::dispatchMain([self, result = std::move(result)]() mutable { self->finish(std::move(result)); });
    });
}

void AuthorizationController::finish(AuthorizationService::Result result)
{
    // The flag is cleared before the delegate is called, so the delegate may call performRequests
    // again from inside its callback.
    m_running = false;
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    // A result holding a null authorization falls through to the last branch and is reported as an
    // invalidResponse error.
    if (auto* authorization = std::get_if<std::shared_ptr<Authorization>>(&result); authorization && *authorization)
        delegate->didCompleteWithAuthorization(*this, *authorization);
    else if (auto* error = std::get_if<AuthorizationError>(&result))
        delegate->didCompleteWithError(*this, *error);
    else
        delegate->didCompleteWithError(*this, AuthorizationError(AuthorizationError::Code::invalidResponse, "The service answered with nothing."));
}

} // namespace asauth
