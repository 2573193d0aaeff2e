/*
 * Turns error codes into readable text and maps libcurl result codes onto URLError codes.
 * localizedDescription gives a fixed sentence per code. description adds the numeric code, the
 * detail and the failing address. urlErrorFromCurl chooses the code and uses curl's generic
 * message when the transfer left no detail.
 */
#include "platform/net/URLError.h"

#include "platform/net/CurlError.h"

#include <curl/curl.h>

namespace ns {

std::string URLError::localizedDescription() const
{
    switch (m_code) {
    case Code::Cancelled: return "The request was cancelled.";
    case Code::BadURL: return "The address is not valid.";
    case Code::TimedOut: return "The request timed out.";
    case Code::UnsupportedURL: return "The address uses a scheme that is not supported.";
    case Code::CannotFindHost: return "No server with the given host name could be found.";
    case Code::CannotConnectToHost: return "Could not connect to the server.";
    case Code::NetworkConnectionLost: return "The network connection was lost before the answer was complete.";
    case Code::HTTPTooManyRedirects: return "The server redirected too many times.";
    case Code::ResourceUnavailable: return "The resource is not available.";
    case Code::NotConnectedToInternet: return "The computer is not connected to a network.";
    case Code::BadServerResponse: return "The server sent an answer that is not valid HTTP.";
    case Code::CannotDecodeContentData: return "The compressed answer could not be decoded.";
    case Code::CannotParseResponse: return "The answer could not be read.";
    case Code::DataLengthExceedsMaximum: return "The answer is larger than the request allows.";
    case Code::CannotWriteToFile: return "The answer could not be written.";
    case Code::SecureConnectionFailed: return "A secure connection to the server could not be made.";
    case Code::ServerCertificateUntrusted: return "The server's certificate is not trusted.";
    case Code::ClientCertificateRejected: return "The server did not accept the client certificate.";
    // Unknown, and any value without a case, falls through to the generic sentence after the
    // switch.
    case Code::Unknown: break;
    }
    return "An unknown network error occurred.";
}

std::string URLError::description() const
{
    // The text is URLError, the enum value as a number, and the sentence. The detail in
    // parentheses and the address follow, each only when not empty.
    std::string text = "URLError " + std::to_string(static_cast<int>(m_code)) + ": " + localizedDescription();
    if (!m_detail.empty())
        text += " (" + m_detail + ")";
    if (!m_failingURL.empty())
        text += " " + m_failingURL;
    return text;
}

namespace detail {

// The one place where transport errors become URL errors.
URLError urlErrorFromCurl(int curlCode, std::string detail, std::string url)
{
    using C = URLError::Code;
    // Codes without a case stay Unknown but keep curl's detail.
    C code = C::Unknown;
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        // A redirect to another scheme; otherwise an answer without a usable status line.
        code = detail.rfind("Protocol", 0) == 0 ? C::UnsupportedURL : C::BadServerResponse;
        break;
    case CURLE_URL_MALFORMAT: code = C::BadURL; break;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: code = C::CannotFindHost; break;
    case CURLE_COULDNT_CONNECT: code = C::CannotConnectToHost; break;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_QUIC_CONNECT_ERROR: code = C::BadServerResponse; break;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_FAIL_REWIND: code = C::NetworkConnectionLost; break;
    case CURLE_OPERATION_TIMEDOUT: code = C::TimedOut; break;
    case CURLE_ABORTED_BY_CALLBACK: code = C::Cancelled; break;
    case CURLE_TOO_MANY_REDIRECTS: code = C::HTTPTooManyRedirects; break;
    case CURLE_BAD_CONTENT_ENCODING: code = C::CannotDecodeContentData; break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED: code = C::SecureConnectionFailed; break;
    // Verification and pinning failures mean an untrusted server; other TLS failures map to
    // SecureConnectionFailed.
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: code = C::ServerCertificateUntrusted; break;
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CLIENTCERT: code = C::ClientCertificateRejected; break;
    default: break;
    }
    // An empty error buffer is replaced by curl's generic message for the code. The switch has
    // already used the original detail.
    if (detail.empty())
        detail = curl_easy_strerror(static_cast<CURLcode>(curlCode));
    return URLError(code, std::move(detail), std::move(url));
}

} // namespace detail
} // namespace ns
