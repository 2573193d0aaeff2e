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

#include "platform/foundation/Forward.h"
#include "platform/net/Forward.h"
#include "server/client/PelkServerBody.h"
#include "server/client/PelkServerHandlers.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ns {
class Bundle;
class URL;
}

// Posted on the default centre whenever currentUser is set from an answer or a logout.
inline constexpr const char* CurrentUserChangedNotificationName = "Current_User_Changed_Notification_Name";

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

    // The longest reply body the GET, the form POST and the uploads take (they are read as text
    // and JSON on the main thread); a longer one fails as a request without a response ("0").
    static constexpr std::uint64_t textReplyLimit = 32ull << 20;

    // Verified GET of a server path or a full address; on failure no text, only the status.
    void request(const std::string& path, PelkServerReplyHandler handler);
    // Verified form POST; a failure passes its body (when one came) with the status.
    void postURL(const std::string& path, const PelkServerFields& fields, PelkServerReplyHandler handler);
    // Multipart upload of texts and data ("name.type" keys); none when nothing was sent:
    // a data key without a full stop after its first character sends nothing and calls
    // neither handler. Progress is reported every 0.1 s while the body goes out.
    std::shared_ptr<ns::URLSessionDataTask> postManyDataURL(const std::string& path,
        const PelkServerParts& body, PelkServerReplyHandler handler, PelkServerProgressHandler progress);
    // The same upload with its body built already (PelkServerBody::multipart): a large one is
    // built on a worker and only sent from the main thread.
    std::shared_ptr<ns::URLSessionDataTask> postMultipartBody(const std::string& path, ns::Bytes body,
        PelkServerReplyHandler handler, PelkServerProgressHandler progress);
    // One data part named `datakey` with the file name `fileName`, both as given.
    std::shared_ptr<ns::URLSessionDataTask> postDataURL(const std::string& path,
        const ns::Bytes& data, const std::string& fileName, const std::string& datakey,
        PelkServerReplyHandler handler, PelkServerProgressHandler progress);

    // --- Sign-in and account state (PelkServerAccount.cpp) ---
    // Every answer that parses sets currentUser and posts
    // "Current_User_Changed_Notification_Name" (object: the account, or none). At most one
    // sign-in (site, sign-up or Apple) runs at a time: while one runs the others return false
    // and never call their handler.

    // Asks the server for the signed-in account; a failure changes nothing.
    void who(PelkUserHandler handler);
    // Site sign-in and sign-up; the password is kept in the keychain for the hand-over.
    bool loginUserName(const std::string& email, const std::string& password, PelkLoginHandler handler);
    bool signupUserName(const std::string& email, const std::string& password, PelkLoginHandler handler);
    // Sign in with Apple: the user identifier and its digest as password, the names and the
    // e-mail only when given and not empty. The two tokens are accepted and sent nowhere.
    bool pelkiOSUserLoad(const std::string& appleUser, const std::optional<std::string>& accessToken,
        const std::optional<std::string>& refreshToken, const std::optional<std::string>& firstName,
        const std::optional<std::string>& lastName, const std::optional<std::string>& email,
        PelkLoginHandler handler);
    // Resets the shared session (the login cookie goes with it); no request is sent. Where the
    // stored login can be neither removed nor emptied, the handler gets (false, why) and the
    // account stays signed in.
    void logoutWithHandler(PelkLogoutHandler handler);
    bool resetPassowrd(const std::optional<std::string>& email, PelkServerReplyHandler handler);
    bool canRegisterUserName(const std::optional<std::string>& name, PelkUserNameAvailableHandler handler);
    bool registerUserName(const std::optional<std::string>& name, const std::optional<std::string>& password,
        PelkRegisterHandler handler);

    // --- Push tokens, user notifications, profile and faces (PelkServerPush.cpp,
    // PelkServerProfile.cpp). Failures are only logged. ---

    // Keeps the token and registers it for the account of the last sign-in.
    void thisDeviceNotificationToken(const ns::Bytes& token);
    // Keeps the token and registers it for `accountID`, or for no account; always true.
    bool freshNotificationDevice(const ns::Bytes& token, const std::optional<std::string>& accountID);
    bool notificationUserID(const std::optional<std::string>& userID, const std::optional<std::string>& title,
        const std::optional<std::string>& text);
    void updateUserString(const std::optional<std::string>& value, const std::string& key);
    void updateUserFace(const ns::Bytes& png);
    // Calls `handler` with a cached face before it returns, and again when the server sends
    // data; false for no id.
    bool loadUserFace(const std::optional<std::string>& userID, PelkUserFaceHandler handler);

    // --- Account hand-over to the app group (PelkServerAppGroup.cpp) ---

    // Queues the hand-over and returns at once: the keychain's thread sets the "password" item,
    // then writes the server settings and the account to the suite in one write. False when an
    // account exists but the server or the port is not set (then nothing is queued or written).
    bool shareExtensionUpdateAppGroupsIdentifier(const std::string& suite);
    // Signs in with the handed-over account: 0 the password's read was queued, and the sign-in
    // starts on the main queue once it is read (unless another sign-in began meanwhile, which
    // is logged); 5 nothing handed over, 6 a sign-in of the loader (or another) still runs,
    // 7 already signed in. 5, 6 and 7 start nothing.
    long shareExtensionLoadAppGroupsIdentifier(const std::string& suite);

    PelkServer(const PelkServer&) = delete;
    PelkServer& operator=(const PelkServer&) = delete;

private:
    // Whether `url` names the configured server (scheme, host and port of a built address):
    // only there does the verification header go, since the key can be recovered from it.
    bool isConfiguredServer(const ns::URL& url) const;
    bool startSignIn(PelkLoginHandler handler);
    void loginWithURL(const std::string& path);
    void signInAnswer(const std::optional<std::string>& result, const std::optional<std::string>& error);
    // Registers the stored push token again for `accountID`, when a token is stored.
    void refreshStoredToken(const std::optional<std::string>& accountID);
    void announceCurrentUser();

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
