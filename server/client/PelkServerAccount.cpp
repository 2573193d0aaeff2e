// PelkServer: who-am-I, the sign-ins, logout, the password reset and the user-name calls.
#include "server/client/PelkServer.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLSession.h"
#include "server/client/NSDjangoStringEncoder.h"
#include "server/client/PelkServerKeychain.h"
#include "server/client/PelkServerUserObject.h"

namespace {

// The defaults key under which signInAnswer stores the signed-in account ID, or removes it.
constexpr const char* userIDKey = "DJANGO_USER_ID";
// The defaults key read to find the stored push token.
constexpr const char* deviceTokenKey = "KEY_REMOTE_NOTIFICATION_DEVICETOKEN";

std::string form(const std::string& value)
{
    // Form encoding leaves CR and LF unescaped in these query values.
    return NSDjangoStringEncoder::formEncoder(value);
}

bool given(const std::optional<std::string>& value)
{
    // An empty text counts as not given.
    return value && !value->empty();
}

} // namespace

void PelkServer::announceCurrentUser()
{
    // With no account the object stays empty, so observers get no object after a logout or an
    // answer without an account.
    std::any object;
    if (m_currentUser)
        object = m_currentUser;
    ns::NotificationCenter::defaultCenter().postNotificationName(CurrentUserChangedNotificationName, object);
}

void PelkServer::refreshStoredToken(const std::optional<std::string>& accountID)
{
    auto token = ns::UserDefaults::standardUserDefaults().dataForKey(deviceTokenKey);
    // Only a non-empty stored token is registered again.
    if (token && !token->empty())
        freshNotificationDevice(*token, accountID);
}

void PelkServer::who(PelkUserHandler handler)
{
    request("pelk/iam", [this, handler = std::move(handler)](std::optional<std::string> result,
                                                             std::optional<std::string> error) {
        // On a failed request the handler gets the status text and currentUser stays unchanged.
        if (error) {
            if (handler)
                handler(nullptr, error);
            return;
        }
        std::string parseError;
        auto json = PelkServerUserObject::userJSON(result, &parseError);
        if (!json) {
            if (handler)
                handler(nullptr, parseError);
            return;
        }
        // A dictionary that yields no account clears currentUser and is still announced.
        m_currentUser = PelkServerUserObject::initWithDictionary(*json);
        auto user = m_currentUser;
        announceCurrentUser();
        if (handler)
            handler(user, std::nullopt);
        // The token is registered again only after the handler has run, for the account of this
        // answer.
        refreshStoredToken(user ? user->accountID() : std::nullopt);
    });
}

bool PelkServer::startSignIn(PelkLoginHandler handler)
{
    // A non-empty m_loginHandler is the flag that a sign-in is running.
    if (m_loginHandler)
        return false;
    // An empty handler must still mark the sign-in as running.
    m_loginHandler = handler ? std::move(handler) : [](bool, auto, auto) {};
    return true;
}

bool PelkServer::loginUserName(const std::string& email, const std::string& password,
                               PelkLoginHandler handler)
{
    if (!startSignIn(std::move(handler)))
        return false;
    // For example, "a b@x" is sent as "a%20b%40x".
    loginWithURL("pelk/load?user=" + form(email) + "&password=" + form(password) + "&create=false");
    // The answer reaches signInAnswer through the main queue, so the password is already stored
    // when that runs.
    PelkServerKeychain::setLastPassword(password);
    return true;
}

bool PelkServer::signupUserName(const std::string& email, const std::string& password,
                                PelkLoginHandler handler)
{
    if (!startSignIn(std::move(handler)))
        return false;
    loginWithURL("pelk/load?user=" + form(email) + "&password=" + form(password) + "&email=" + form(email)
                 + "&create=true");
    PelkServerKeychain::setLastPassword(password);
    return true;
}

bool PelkServer::pelkiOSUserLoad(const std::string& appleUser, const std::optional<std::string>&,
    const std::optional<std::string>&, const std::optional<std::string>& firstName,
    const std::optional<std::string>& lastName, const std::optional<std::string>& email,
    PelkLoginHandler handler)
{
    if (!startSignIn(std::move(handler)))
        return false;
    // The identifier is letters, digits and dots, which the form encoding passes unchanged;
    // anything else in it still reaches the site whole and verifies.
    std::string path = "pelk/load?user=" + form(appleUser) + "&password=" + makePassword(appleUser);
    if (given(firstName))
        path += "&firstName=" + form(*firstName);
    if (given(lastName))
        path += "&lastName=" + form(*lastName);
    if (given(email))
        path += "&email=" + form(*email);
    loginWithURL(path + "&create=true");
    return true;
}

void PelkServer::loginWithURL(const std::string& path)
{
    request(path, [this](std::optional<std::string> result, std::optional<std::string> error) {
        signInAnswer(result, error);
    });
}

void PelkServer::signInAnswer(const std::optional<std::string>& result, const std::optional<std::string>& error)
{
    // The sign-in ends before its handler runs, so the handler (or an observer) may start the
    // next one.
    PelkLoginHandler handler = std::move(m_loginHandler);
    m_loginHandler = nullptr;
    if (error) {
        handler(false, nullptr, error);
        return;
    }
    std::string parseError;
    auto json = PelkServerUserObject::userJSON(result, &parseError);
    if (!json) {
        // A reply that does not parse fails with this prefix and the parser's text.
        handler(false, nullptr, "Received json error:" + parseError);
        return;
    }
    m_currentUser = PelkServerUserObject::initWithDictionary(*json);
    auto user = m_currentUser;
    announceCurrentUser();
    if (user) {
        handler(true, user, std::nullopt);
    } else {
        const ns::Json* refusal = ns::jsonMember(*json, "error");
        // When the reply parses but holds no account, its "error" member is passed on as text, or
        // none when that member is missing or not a string.
        handler(false, nullptr, refusal ? ns::jsonStringValue(*refusal) : std::nullopt);
    }
    auto& defaults = ns::UserDefaults::standardUserDefaults();
    // The stored ID follows the answer: it is written for an account with an ID and removed
    // otherwise, including after a refusal.
    if (user && user->accountID())
        defaults.setString(*user->accountID(), userIDKey);
    else
        defaults.removeObjectForKey(userIDKey);
    defaults.synchronize();
    refreshStoredToken(user ? user->accountID() : std::nullopt);
}

void PelkServer::logoutWithHandler(PelkLogoutHandler handler)
{
    // The member keeps a copy only; the answer goes to the copy captured below, so a second logout
    // cannot redirect the first one's reply.
    m_logoutHandler = handler;
    // Each logout answers its own caller once, also when two resets overlap.
    ns::URLSession::shared().reset([this, handler = std::move(handler)](std::optional<std::string> error) mutable {
        // The reset's callback may come on another thread; currentUser changes and observers run
        // only on the main queue.
        ns::dispatchMain([this, handler = std::move(handler), error = std::move(error)] {
            // The stored login stayed (a read-only home): the account is still signed in, here
            // and at the next start, and nothing may say otherwise.
            if (error) {
                if (handler)
                    handler(false, error);
                return;
            }
            m_currentUser = nullptr;
            announceCurrentUser();
            if (handler)
                handler(true, std::nullopt);
        });
    });
    // This runs at once, before the reset ends, and registers the token for no account even when
    // the logout then fails.
    refreshStoredToken(std::nullopt);
}

bool PelkServer::resetPassowrd(const std::optional<std::string>& email, PelkServerReplyHandler handler)
{
    // A missing handler or an address shorter than 3 UTF-16 units sends nothing and returns false.
    if (!email || ns::utf16Length(*email) < 3 || !handler)
        return false;
    request("pelk/json_reset_password?email=" + form(*email), std::move(handler));
    return true;
}

bool PelkServer::canRegisterUserName(const std::optional<std::string>& name, PelkUserNameAvailableHandler handler)
{
    if (!given(name))
        return false;
    // The query encoder escapes CR and LF as well, unlike the form encoder the sign-ins use.
    request("pelk/is_available_username?username=" + NSDjangoStringEncoder::encoder(name),
        [handler = std::move(handler)](std::optional<std::string> result, std::optional<std::string> error) {
            if (error)
                ns::log("Check username failed with error:%s", error->c_str());
            if (handler)
                handler(!error && result == "YES");
        });
    return true;
}

bool PelkServer::registerUserName(const std::optional<std::string>& name, const std::optional<std::string>& password,
                                  PelkRegisterHandler handler)
{
    if (!name || !password)
        return false;
    // The leading "/" does not change the digest, since makeVerify drops one slash; buildURL keeps
    // it as the path's own separator.
    request("/pelk/register?username=" + form(*name) + "&password=" + form(*password),
        [handler = std::move(handler)](std::optional<std::string> result, std::optional<std::string> error) {
            if (!handler)
                return;
            // Registration does not set currentUser or announce anything. A failure or an
            // unparsable reply gives the handler null.
            auto json = error ? std::nullopt : PelkServerUserObject::userJSON(result, nullptr);
            handler(json ? PelkServerUserObject::initWithDictionary(*json) : nullptr);
        });
    return true;
}
