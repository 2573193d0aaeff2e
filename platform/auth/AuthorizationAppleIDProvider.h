/*
 * Declares the request types and the provider that makes them. The base request only holds its
 * provider. The Apple ID request adds the scopes, state, nonce and user that the caller sets
 * before handing it to a controller. Nothing here checks these values; they are carried exactly as
 * given.
 */
#pragma once
// Sign in with Apple requests. The provider only makes requests; an AuthorizationController
// performs them through the installed AuthorizationService. Main thread.

#include "platform/auth/AuthorizationAppleIDCredential.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace asauth {

class AuthorizationRequest {
public:
    explicit AuthorizationRequest(std::shared_ptr<AuthorizationProvider> provider) : m_provider(std::move(provider)) {}
    virtual ~AuthorizationRequest() = default;
    const std::shared_ptr<AuthorizationProvider>& provider() const { return m_provider; }

private:
    std::shared_ptr<AuthorizationProvider> m_provider;
};

class AuthorizationAppleIDRequest : public AuthorizationRequest {
public:
    using AuthorizationRequest::AuthorizationRequest;

    const std::vector<std::string>& requestedScopes() const { return m_scopes; }
    // Replaces the whole scope list, keeping the caller's order.
    void setRequestedScopes(std::vector<std::string> scopes) { m_scopes = std::move(scopes); }
    const std::optional<std::string>& state() const { return m_state; }
    void setState(std::optional<std::string> state) { m_state = std::move(state); }
    const std::optional<std::string>& nonce() const { return m_nonce; }
    void setNonce(std::optional<std::string> nonce) { m_nonce = std::move(nonce); }
    // Set to sign in an account known before; empty for a new sign-in.
    const std::optional<std::string>& user() const { return m_user; }
    void setUser(std::optional<std::string> user) { m_user = std::move(user); }

private:
    std::vector<std::string> m_scopes;
    std::optional<std::string> m_state;
    std::optional<std::string> m_nonce;
    std::optional<std::string> m_user;
};

// enable_shared_from_this lets createRequest give each request a shared owner of this provider, so
// the provider lives as long as any of its requests. Calling createRequest on a provider that no
// shared_ptr owns throws std::bad_weak_ptr.
class AuthorizationAppleIDProvider : public AuthorizationProvider,
                                     public std::enable_shared_from_this<AuthorizationAppleIDProvider> {
public:
    static std::shared_ptr<AuthorizationAppleIDProvider> make() { return std::make_shared<AuthorizationAppleIDProvider>(); }
    std::shared_ptr<AuthorizationAppleIDRequest> createRequest();
};

} // namespace asauth
