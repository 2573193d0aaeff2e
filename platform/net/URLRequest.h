#pragma once
// One HTTP request as the caller builds it: address, method, header fields, body, cache policy
// and time-out. A value type; copies share the body bytes, so a large upload is held once.

#include "platform/net/Forward.h"
#include "platform/net/URL.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ns {

// The platform's values. The session keeps no HTTP cache, so every policy loads from the
// server and a 304 reaches the caller as it is.
enum class URLRequestCachePolicy : int {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2,
    ReturnCacheDataDontLoad = 3,
    ReloadIgnoringLocalAndRemoteCacheData = 4,
};

class URLRequest {
public:
    using HeaderFields = std::vector<std::pair<std::string, std::string>>;

    explicit URLRequest(URL url,
        URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy,
        double timeoutInterval = 60);

    const URL& url() const { return m_url; }
    void setURL(URL url) { m_url = std::move(url); }

    // "GET" unless set; sent as given (upper-case it yourself).
    const std::string& httpMethod() const { return m_method; }
    void setHTTPMethod(std::string method) { m_method = std::move(method); }

    // Field names compare without regard to case; setting replaces, an empty value removes.
    void setValue(const std::string& value, const std::string& field);
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;
    const HeaderFields& allHTTPHeaderFields() const { return m_headers; }

    // The body is moved in and shared by copies of the request; empty when never set.
    void setHTTPBody(Bytes body);
    const Bytes& httpBody() const;
    bool hasHTTPBody() const { return m_body != nullptr; }

    URLRequestCachePolicy cachePolicy() const { return m_cachePolicy; }
    void setCachePolicy(URLRequestCachePolicy policy) { m_cachePolicy = policy; }

    // Seconds without any byte moving (or to connect) before the request fails as timed out.
    double timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(double seconds) { m_timeoutInterval = seconds; }

    // The most bytes of (decoded) answer body the caller takes; a longer answer, or one that
    // announces more, fails with DataLengthExceedsMaximum. None: no limit.
    std::optional<std::uint64_t> maximumResponseLength() const { return m_maximumResponseLength; }
    void setMaximumResponseLength(std::optional<std::uint64_t> bytes) { m_maximumResponseLength = bytes; }

    // A compressed answer may decode to at most this many times the bytes that came over the
    // wire, past its first kCompressionAllowance bytes; more fails with DataLengthExceedsMaximum.
    // None: any ratio.
    static constexpr std::uint64_t kCompressionAllowance = 16ull << 20;
    std::optional<double> maximumCompressionRatio() const { return m_maximumCompressionRatio; }
    void setMaximumCompressionRatio(std::optional<double> ratio) { m_maximumCompressionRatio = ratio; }

    // Where the answer's body goes instead of memory: each decoded piece as it arrives, on the
    // session's queue; false ends the transfer with CannotWriteToFile. The completion then gets
    // an empty body. Shared by copies of the request.
    using BodySink = std::function<bool(const std::uint8_t* bytes, size_t count)>;
    const BodySink& responseBodySink() const;
    void setResponseBodySink(BodySink sink);

private:
    URL m_url;
    std::string m_method = "GET";
    HeaderFields m_headers;
    std::shared_ptr<const Bytes> m_body;
    URLRequestCachePolicy m_cachePolicy;
    double m_timeoutInterval;
    std::optional<std::uint64_t> m_maximumResponseLength;
    std::optional<double> m_maximumCompressionRatio;
    std::shared_ptr<const BodySink> m_sink;
};

} // namespace ns
