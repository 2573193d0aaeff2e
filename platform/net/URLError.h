#pragma once
// Why a request got no (complete) answer: a short list of codes with the platform's numbers
// and a readable description. A value type. Transport errors never carry an HTTP status: a
// request that ends in an error has no response (status 0 for the caller).

#include <string>

namespace ns {

class URLError {
public:
    enum class Code : int {
        Unknown = -1,
        Cancelled = -999,
        BadURL = -1000,
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        HTTPTooManyRedirects = -1007,
        ResourceUnavailable = -1008,
        NotConnectedToInternet = -1009,
        BadServerResponse = -1011,
        CannotDecodeContentData = -1016,
        CannotParseResponse = -1017,
        DataLengthExceedsMaximum = -1103,
        CannotWriteToFile = -3003,
        SecureConnectionFailed = -1200,
        ServerCertificateUntrusted = -1202,
        ClientCertificateRejected = -1205,
    };

    URLError(Code code, std::string detail = {}, std::string failingURL = {})
        : m_code(code), m_detail(std::move(detail)), m_failingURL(std::move(failingURL)) {}

    Code code() const { return m_code; }
    // A sentence for people: "Could not connect to the server."
    std::string localizedDescription() const;
    // For logs: code, sentence, the transport's own detail and the address.
    std::string description() const;
    const std::string& failingURL() const { return m_failingURL; }

private:
    Code m_code;
    std::string m_detail;
    std::string m_failingURL;
};

} // namespace ns
