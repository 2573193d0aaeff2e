/*
 * Keeps header fields as an ordered list of name/value pairs and holds the body and the response
 * sink behind shared pointers to const, so copies of a request share them instead of duplicating
 * them.
 */
#include "platform/net/URLRequest.h"

#include "platform/net/HeaderFields.h"

#include <algorithm>

namespace ns {

URLRequest::URLRequest(URL url, URLRequestCachePolicy cachePolicy, double timeoutInterval)
    : m_url(std::move(url)), m_cachePolicy(cachePolicy), m_timeoutInterval(timeoutInterval)
{
}

void URLRequest::setValue(const std::string& value, const std::string& field)
{
    // Removing every case-insensitive match before appending keeps at most one entry per name, and
    // the new one is placed last.
    std::erase_if(m_headers, [&](const auto& entry) { return detail::equalsIgnoringCase(entry.first, field); });
    if (!value.empty())
        m_headers.emplace_back(field, value);
}

std::optional<std::string> URLRequest::valueForHTTPHeaderField(const std::string& field) const
{
    return detail::headerValue(m_headers, field);
}

void URLRequest::setHTTPBody(Bytes body)
{
    m_body = std::make_shared<const Bytes>(std::move(body));
}

const Bytes& URLRequest::httpBody() const
{
    static const Bytes empty;
    return m_body ? *m_body : empty;
}

const URLRequest::BodySink& URLRequest::responseBodySink() const
{
    static const BodySink none;
    return m_sink ? *m_sink : none;
}

void URLRequest::setResponseBodySink(BodySink sink)
{
    // An empty function is stored as null, so responseBodySink falls back to the static empty
    // sink.
    m_sink = sink ? std::make_shared<const BodySink>(std::move(sink)) : nullptr;
}

} // namespace ns
