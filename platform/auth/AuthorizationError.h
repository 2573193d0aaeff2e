#pragma once
// Why an authorization ended without a credential. Codes keep the platform's numbers.

#include <string>

namespace asauth {

class AuthorizationError {
public:
    enum class Code : int {
        unknown = 1000,
        canceled = 1001,
        invalidResponse = 1002,
        notHandled = 1003,
        failed = 1004,
        notInteractive = 1005,
    };

    AuthorizationError(Code code, std::string localizedDescription)
        : m_code(code), m_description(std::move(localizedDescription)) {}

    Code code() const { return m_code; }
    const std::string& localizedDescription() const { return m_description; }
    // For logs: "AuthorizationError 1003: ..."
    std::string description() const;

    // What this system answers to every request: the service does not exist here.
    static AuthorizationError notAvailable();

private:
    Code m_code;
    std::string m_description;
};

} // namespace asauth
