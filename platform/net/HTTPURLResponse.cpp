/*
 * Answers header lookups through the shared case-insensitive field search.
 */
#include "platform/net/HTTPURLResponse.h"

#include "platform/net/HeaderFields.h"

namespace ns {

std::optional<std::string> HTTPURLResponse::valueForHTTPHeaderField(const std::string& field) const
{
    return detail::headerValue(m_headers, field);
}

} // namespace ns
