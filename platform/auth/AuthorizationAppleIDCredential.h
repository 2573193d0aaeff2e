#pragma once
// What a successful authorization hands back: plain values. The Apple ID credential carries
// the user's stable identifier and, on the first authorization only, the name and e-mail the
// user agreed to share; the tokens are the service's bytes (UTF-8 texts in practice).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace asauth {

inline constexpr const char* AuthorizationScopeFullName = "full_name";
inline constexpr const char* AuthorizationScopeEmail = "email";

struct PersonNameComponents {
    std::optional<std::string> givenName;
    std::optional<std::string> familyName;
    std::optional<std::string> middleName;
    std::optional<std::string> nickname;
};

class AuthorizationCredential {
public:
    virtual ~AuthorizationCredential() = default;
};

class AuthorizationAppleIDCredential : public AuthorizationCredential {
public:
    enum class UserDetectionStatus { unsupported = 0, unknown = 1, likelyReal = 2 };

    std::string user;
    std::optional<std::string> state;
    std::vector<std::string> authorizedScopes;
    std::optional<std::vector<uint8_t>> authorizationCode;
    std::optional<std::vector<uint8_t>> identityToken;
    std::optional<std::string> email;
    std::optional<PersonNameComponents> fullName;
    UserDetectionStatus realUserStatus = UserDetectionStatus::unsupported;
};

class AuthorizationProvider {
public:
    virtual ~AuthorizationProvider() = default;
};

class Authorization {
public:
    Authorization(std::shared_ptr<AuthorizationProvider> provider, std::shared_ptr<AuthorizationCredential> credential)
        : m_provider(std::move(provider)), m_credential(std::move(credential)) {}
    const std::shared_ptr<AuthorizationProvider>& provider() const { return m_provider; }
    const std::shared_ptr<AuthorizationCredential>& credential() const { return m_credential; }

private:
    std::shared_ptr<AuthorizationProvider> m_provider;
    std::shared_ptr<AuthorizationCredential> m_credential;
};

} // namespace asauth
