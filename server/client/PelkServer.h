#pragma once
// PelkServer: the process-wide client of the site's server. It holds the address settings
// (host, port, scheme), the verification key that signs each request, the User-Agent text, the
// push-token settings and the signed-in account, and sends every plain request of the system
// through the shared URL session: verified GETs, verified form POSTs and multipart uploads.
//
// Thread: the main thread owns the instance and its settings. Completions arrive on the URL
// session's worker, where the status is tested; every reply handler is then called exactly
// once, on the main queue, never on the caller's stack, also when a request cannot start.
// Failures reach the handler as the HTTP status in decimal text, "0" when no response came.

#include "platform/net/Forward.h"
#include "server/client/PelkServerBody.h"
#include "server/client/PelkServerHandlers.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ns {
class Bundle;
}

class PelkServer {
public:
    // The shared instance, created on first use (main thread, no lock).
    static std::shared_ptr<PelkServer> shareServer();
    // The defaults: port 80, plain HTTP, "Pelk WebKit", the verification key from the
    // environment's PELK_VERIFY_KEY (else the built-in default), the application's bundle
    // identifier for push tokens.
    PelkServer();

    const std::optional<std::string>& server() const { return m_server; }
    void setServer(std::optional<std::string> server) { m_server = std::move(server); }
    std::int64_t port() const { return m_port; }
    void setPort(std::int64_t port) { m_port = port; }
    bool requestHttps() const { return m_requestHttps; }
    void setRequestHttps(bool https) { m_requestHttps = https; }
    bool isDevelopmentToken() const { return m_isDevelopmentToken; }
    void setIsDevelopmentToken(bool development) { m_isDevelopmentToken = development; }
    bool isShareExtensionLoginNow() const { return m_isShareExtensionLoginNow; }
    void setIsShareExtensionLoginNow(bool now) { m_isShareExtensionLoginNow = now; }
    const std::optional<std::string>& bundleIdentifierForToken() const { return m_bundleIdentifierForToken; }
    void setBundleIdentifierForToken(std::optional<std::string> identifier) { m_bundleIdentifierForToken = std::move(identifier); }
    const std::string& userAgent() const { return m_userAgent; }
    void setUserAgent(std::string userAgent) { m_userAgent = std::move(userAgent); }
    // A shared secret: never logged.
    const std::string& verifyAppendKey() const { return m_verifyAppendKey; }
    void setVerifyAppendKey(std::string key) { m_verifyAppendKey = std::move(key); }
    const std::shared_ptr<PelkServerUserObject>& currentUser() const { return m_currentUser; }
    void setCurrentUser(std::shared_ptr<PelkServerUserObject> user) { m_currentUser = std::move(user); }

    // A full address ("http..." of 8 characters or more) as it is; a server path gets scheme,
    // host and port (none for 80 and 443) in front. None for no path, or no host to address.
    std::optional<std::string> buildURL(const std::optional<std::string>& path) const;
    // MD5 of the text's UTF-8 bytes as 32 upper-case hexadecimal digits.
    std::string makePassword(const std::string& text) const;
    // The digest of the path as the caller gave it, one leading "/" removed, with the key.
    std::string makeVerify(const std::string& path) const;

    // Verified GET of a server path or a full address; on failure no text, only the status.
    void request(const std::string& path, PelkServerReplyHandler handler);
    // Verified form POST; a failure passes its body (when one came) with the status.
    void postURL(const std::string& path, const PelkServerFields& fields, PelkServerReplyHandler handler);
    // Multipart upload of texts and data ("name.type" keys); none when nothing was sent:
    // a data key without a full stop after its first character sends nothing and calls
    // neither handler. Progress is reported every 0.1 s while the body goes out.
    std::shared_ptr<ns::URLSessionDataTask> postManyDataURL(const std::string& path,
        const PelkServerParts& body, PelkServerReplyHandler handler, PelkServerProgressHandler progress);
    // One data part named `datakey` with the file name `fileName`, both as given.
    std::shared_ptr<ns::URLSessionDataTask> postDataURL(const std::string& path,
        const ns::Bytes& data, const std::string& fileName, const std::string& datakey,
        PelkServerReplyHandler handler, PelkServerProgressHandler progress);

    PelkServer(const PelkServer&) = delete;
    PelkServer& operator=(const PelkServer&) = delete;

private:
    std::shared_ptr<ns::URLSessionDataTask> upload(const std::string& path, ns::Bytes body,
        PelkServerReplyHandler handler, PelkServerProgressHandler progress);

    PelkLogoutHandler m_logoutHandler;
    PelkLoginHandler m_loginHandler; // set while a sign-in runs
    bool m_requestHttps = false;
    bool m_isDevelopmentToken = false;
    bool m_isShareExtensionLoginNow = false;
    std::optional<std::string> m_server;
    std::int64_t m_port = 80;
    std::optional<std::string> m_bundleIdentifierForToken;
    std::string m_userAgent = "Pelk WebKit";
    std::string m_verifyAppendKey;
    std::shared_ptr<PelkServerUserObject> m_currentUser;
};

// Values exported by the framework; read and written only inside it.
extern std::shared_ptr<PelkServer> shareDjangoObject;      // empty until the first shareServer
extern std::shared_ptr<ns::Bundle> PelkServerBundle;       // "PelkServer.bundle"; empty when missing
extern float PelkServerVersion;                            // CFBundleShortVersionString
extern long PelkServerBuildNumber;                         // CFBundleVersion
extern const double PelkServerVersionNumber;               // 1.1
extern const char PelkServerVersionString[];
