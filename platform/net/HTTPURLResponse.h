#pragma once
// The status line and header fields of the final HTTP answer to a request (after redirects).
// A value type, usable on any thread.

#include "platform/net/URL.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ns {

class HTTPURLResponse {
public:
    using HeaderFields = std::vector<std::pair<std::string, std::string>>;

    HTTPURLResponse(URL url, int statusCode, HeaderFields headers)
        : m_url(std::move(url)), m_statusCode(statusCode), m_headers(std::move(headers)) {}

    const URL& url() const { return m_url; }
    int statusCode() const { return m_statusCode; }
    // Fields in the order received; a name sent twice appears twice.
    const HeaderFields& allHeaderFields() const { return m_headers; }
    // Looked up without regard to case; repeated fields are joined with ", ".
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;

private:
    URL m_url;
    int m_statusCode;
    HeaderFields m_headers;
};

} // namespace ns
