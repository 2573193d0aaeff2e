/*
 * Builds request addresses from the configured scheme, host and port, and signs requests to that
 * same server with an upper-case MD5 digest of the path plus the key. GETs, form POSTs and
 * multipart uploads all go through the shared session. Each completion tests the status on the
 * session's worker and gives the outcome to reply, which moves the handler to the main queue.
 * shareServer creates the singleton and reads the framework's version values on its first call.
 * Uploads also start a detached thread that samples the task's progress until it stops running.
 */
#include "server/client/PelkServer.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MD5.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Thread.h"
#include "platform/net/URLSession.h"

#include <cstdlib>

std::shared_ptr<PelkServer> shareDjangoObject;
std::shared_ptr<ns::Bundle> PelkServerBundle;
float PelkServerVersion = 0;
long PelkServerBuildNumber = 0;

namespace {

// The key the development site also falls back to; PELK_VERIFY_KEY overrides both.
constexpr const char* defaultVerifyKey = "Qz7m";
constexpr const char* frameworkIdentifier = "com.velmora.PelkServer";

// Handlers never run on the caller's stack nor on the session's worker. The handler moves to
// the main queue whole, so whatever it holds is also released there, never on the worker.
void reply(PelkServerReplyHandler handler, std::optional<std::string> result,
           std::optional<std::string> error)
{
    if (!handler)
        return;
    ns::dispatchMain([handler = std::move(handler), result = std::move(result),
                      error = std::move(error)] { handler(result, error); });
}

// The address for the log, with the value of any "password" query parameter left out.
std::string addressForLog(const std::string& address)
{
    // For example, "a?user=x&password=y#f" gives "a?user=x&password=#f": "user=x" is kept, the
    // password value is dropped, and the fragment is copied whole. The "<=" bound lets a trailing
    // "?" or "&" add an empty pair and end.
    const auto query = address.find('?');
    if (query == std::string::npos)
        return address;
    std::string out = address.substr(0, query + 1);
    size_t at = query + 1;
    while (at <= address.size()) {
        size_t end = address.find_first_of("&#", at);
        if (end == std::string::npos)
            end = address.size();
        const std::string pair = address.substr(at, end - at);
        // This is a prefix test at offset 0, so only a pair starting exactly with "password=" is
        // cut; "oldpassword=z" is kept.
        out += pair.rfind("password=", 0) == 0 ? std::string("password=") : pair;
        if (end == address.size())
            break;
        if (address[end] == '#') {
            out += address.substr(end);
            break;
        }
        out += '&';
        at = end + 1;
    }
    return out;
}

bool isFullAddress(const std::string& path)
{
    return ns::utf16Length(path) >= 8 && ns::hasPrefixIgnoringCase(path, "http");
}

// The address of a request for `path`. A server path names no fragment, so a "#" that a value
// sent unencoded holds is sent as "%23" rather than cutting off the rest of the query (which
// the digest covers).
std::optional<ns::URL> requestURL(const std::optional<std::string>& address, const std::string& path)
{
    if (!address)
        return std::nullopt;
    // A full address is parsed as given, so a "#" in it stays a fragment.
    if (isFullAddress(path))
        return ns::URL::parse(*address);
    // For example, "pelk/x?a=1#2" is sent as "pelk/x?a=1%232".
    std::string escaped;
    for (char c : *address)
        escaped += c == '#' ? std::string("%23") : std::string(1, c);
    return ns::URL::parse(escaped);
}

int statusOf(const std::optional<ns::HTTPURLResponse>& response)
{
    // A missing response reads as 0, which becomes the "0" error text.
    return response ? response->statusCode() : 0;
}

// A failure's body as text, none when none came or it is not UTF-8.
std::optional<std::string> failureBody(const std::optional<ns::Bytes>& data)
{
    if (!data || data->empty())
        return std::nullopt;
    return ns::stringFromUTF8(*data);
}

// The completion of the POSTs: the body goes with success and failure alike.
ns::DataTaskCompletion postCompletion(PelkServerReplyHandler handler)
{
    return [handler = std::move(handler)](std::optional<ns::Bytes> data,
                                          std::optional<ns::HTTPURLResponse> response,
                                          std::optional<ns::URLError>) mutable {
        const int status = statusOf(response);
        // Only 200 counts as success, so a 201 or 204 reaches the handler as the error "201" or
        // "204", with its body.
        if (status == 200)
            reply(std::move(handler), data ? ns::stringFromUTF8(*data) : std::string(), std::nullopt);
        else
            reply(std::move(handler), failureBody(data), std::to_string(status));
    };
}

} // namespace

std::shared_ptr<PelkServer> PelkServer::shareServer()
{
    // There is no lock; the first call must come from the main thread.
    if (shareDjangoObject)
        return shareDjangoObject;
    shareDjangoObject = std::make_shared<PelkServer>();
    shareDjangoObject->setIsShareExtensionLoginNow(false);
    if (auto path = ns::Bundle::mainBundle().pathForResource("PelkServer", "bundle"))
        PelkServerBundle = ns::Bundle::bundleWithPath(*path);
    if (auto framework = ns::Bundle::bundleWithIdentifier(frameworkIdentifier)) {
        if (const auto* version = framework->objectForInfoDictionaryKey("CFBundleShortVersionString"))
            PelkServerVersion = static_cast<float>(ns::jsonDoubleValue(*version));
        if (const auto* build = framework->objectForInfoDictionaryKey("CFBundleVersion"))
            PelkServerBuildNumber = static_cast<long>(ns::jsonIntegerValue(*build));
    }
    ns::log("Welcome PelkServer.framework %.1f(%ld)", PelkServerVersion, PelkServerBuildNumber);
    return shareDjangoObject;
}

PelkServer::PelkServer()
{
    const char* key = std::getenv("PELK_VERIFY_KEY");
    // An empty PELK_VERIFY_KEY falls back to the built-in key just as an unset one does.
    m_verifyAppendKey = key && *key ? key : defaultVerifyKey;
    if (auto identifier = ns::Bundle::mainBundle().bundleIdentifier())
        m_bundleIdentifierForToken = std::move(*identifier);
}

std::optional<std::string> PelkServer::buildURL(const std::optional<std::string>& path) const
{
    if (!path)
        return std::nullopt;
    if (isFullAddress(*path))
        return *path;
    if (!m_server)
        return std::nullopt;
    std::string address = m_requestHttps ? "https://" : "http://";
    address += *m_server;
    if (m_port != 80 && m_port != 443)
        address += ns::format(":%ld", static_cast<long>(m_port));
    // An empty path leaves no trailing slash; "a" gets "/a", and "/a" is kept as is.
    if (!path->empty() && path->front() != '/')
        address += '/';
    return address + *path;
}

std::string PelkServer::makePassword(const std::string& text) const
{
    return ns::md5HexUpper(text);
}

std::string PelkServer::makeVerify(const std::string& path) const
{
    // Only one leading slash is removed: "/pelk/iam" is signed as "pelk/iam" plus the key.
    const std::string_view rest = !path.empty() && path.front() == '/'
        ? std::string_view(path).substr(1) : std::string_view(path);
    return makePassword(std::string(rest) + m_verifyAppendKey);
}

bool PelkServer::isConfiguredServer(const ns::URL& url) const
{
    // An empty path yields the bare origin, or none when no host is set, and then nothing counts
    // as the configured server.
    const auto own = buildURL(std::string());
    const auto configured = own ? ns::URL::parse(*own) : std::nullopt;
    if (!configured)
        return false;
    const auto portOf = [](const ns::URL& address) {
        return address.port().value_or(address.scheme() == "https" ? 443 : 80);
    };
    return url.scheme() == configured->scheme() && ns::lowercaseString(url.host()) == ns::lowercaseString(configured->host())
        && portOf(url) == portOf(*configured);
}

void PelkServer::request(const std::string& path, PelkServerReplyHandler handler)
{
    const auto url = requestURL(buildURL(path), path);
    if (!url) {
        ns::logLine("request failed.");
        // There is no address when no host is set or parsing fails. reply still defers the
        // handler, so it never runs inside this call.
        reply(std::move(handler), std::nullopt, "0");
        return;
    }
    // Local and remote caches are both ignored, so each GET reaches the server.
    ns::URLRequest request(*url, ns::URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData);
    request.setValue(m_userAgent, "User-Agent");
    // A full address to another host goes unsigned. For a full address to the configured server,
    // the digest covers the whole address as given.
    if (isConfiguredServer(*url))
        request.setValue(makeVerify(path), "PELKSERVERVERIFY");
    request.setMaximumResponseLength(textReplyLimit);
    auto task = ns::URLSession::shared().dataTask(std::move(request),
        [handler = std::move(handler)](std::optional<ns::Bytes> data,
                                       std::optional<ns::HTTPURLResponse> response,
                                       std::optional<ns::URLError>) mutable {
            const int status = statusOf(response);
            if (status != 200) {
                ns::logLine("request failed.");
                reply(std::move(handler), std::nullopt, std::to_string(status));
                return;
            }
            reply(std::move(handler), data ? ns::stringFromUTF8(*data) : std::string(), std::nullopt);
        });
    // The address is logged before the task resumes, with any password value removed.
    ns::logLine(addressForLog(url->absoluteString()));
    task->resume();
}

void PelkServer::postURL(const std::string& path, const PelkServerFields& fields,
                         PelkServerReplyHandler handler)
{
    const auto url = requestURL(buildURL(path), path);
    if (!url) {
        reply(std::move(handler), std::nullopt, "0");
        return;
    }
    // This POST sets no User-Agent, unlike request.
    ns::URLRequest request(*url);
    request.setHTTPMethod("POST");
    if (isConfiguredServer(*url))
        request.setValue(makeVerify(path), "PELKSERVERVERIFY");
    request.setMaximumResponseLength(textReplyLimit);
    request.setHTTPBody(ns::bytesFromString(PelkServerBody::form(fields)));
    auto task = ns::URLSession::shared().dataTask(std::move(request), postCompletion(std::move(handler)));
    ns::logLine(addressForLog(url->absoluteString()));
    task->resume();
}

std::shared_ptr<ns::URLSessionDataTask> PelkServer::postManyDataURL(const std::string& path,
    const PelkServerParts& body, PelkServerReplyHandler handler, PelkServerProgressHandler progress)
{
    auto payload = PelkServerBody::multipart(body);
    // When the multipart body cannot be built, nothing is sent, neither handler is called, and the
    // caller gets null.
    if (!payload)
        return nullptr;
    return upload(path, std::move(*payload), std::move(handler), std::move(progress));
}

std::shared_ptr<ns::URLSessionDataTask> PelkServer::postMultipartBody(const std::string& path,
    ns::Bytes body, PelkServerReplyHandler handler, PelkServerProgressHandler progress)
{
    return upload(path, std::move(body), std::move(handler), std::move(progress));
}

std::shared_ptr<ns::URLSessionDataTask> PelkServer::postDataURL(const std::string& path,
    const ns::Bytes& data, const std::string& fileName, const std::string& datakey,
    PelkServerReplyHandler handler, PelkServerProgressHandler progress)
{
    return upload(path, PelkServerBody::dataPart(data, fileName, datakey), std::move(handler),
                  std::move(progress));
}

std::shared_ptr<ns::URLSessionDataTask> PelkServer::upload(const std::string& path,
    ns::Bytes body, PelkServerReplyHandler handler, PelkServerProgressHandler progress)
{
    const auto url = requestURL(buildURL(path), path);
    if (!url) {
        reply(std::move(handler), std::nullopt, "0");
        return nullptr;
    }
    // No verification and no User-Agent: the content type is the upload's only header.
    ns::URLRequest request(*url);
    request.setHTTPMethod("POST");
    request.setHTTPBody(std::move(body));
    request.setValue(PelkServerBody::multipartContentType(), "Content-Type");
    request.setMaximumResponseLength(textReplyLimit);
    auto task = ns::URLSession::shared().dataTask(std::move(request), postCompletion(std::move(handler)));
    // The task is resumed before the sampler starts, since the sampler stops at the first sample
    // that does not find it running.
    task->resume();
    // Progress is sampled, not pushed; the sampler ends with the transfer, without a last report.
    std::weak_ptr<ns::URLSessionDataTask> watched = task;
    ns::detachThread([watched, progress = std::move(progress)]() mutable {
        for (;;) {
            double fraction = 0;
            // Any state other than Running ends the loop, whether completed, cancelled or
            // suspended.
            if (auto running = watched.lock(); running && running->state() == ns::URLSessionTaskState::Running)
                fraction = running->fractionCompleted();
            else
                break;
            if (progress)
                ns::dispatchMain([progress, fraction] { progress(fraction); });
            ns::sleepFor(0.1);
        }
        // The handler's last hold goes back to the main thread with it.
        ns::dispatchMain([progress = std::move(progress)] {});
    });
    return task;
}
