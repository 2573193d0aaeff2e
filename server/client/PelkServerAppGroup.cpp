// PelkServer: the account hand-over to a second process through the app group. The settings
// travel in the group's defaults suite; a site account's password only in the keychain.
#include "server/client/PelkServer.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "server/client/PelkServerKeychain.h"
#include "server/client/PelkServerUserObject.h"

bool PelkServer::shareExtensionUpdateAppGroupsIdentifier(const std::string& suite)
{
    auto& group = ns::UserDefaults::suite(suite);
    if (!m_currentUser) {
        group.setString("", "username");
        group.synchronize();
        PelkServerKeychain::setHandOverPassword(suite, "");
        return true;
    }
    if (!m_server) {
        ns::logLine("set account but NO server.");
        return false;
    }
    if (m_port == 0) {
        ns::logLine("set account but NO port.");
        return false;
    }
    group.setString(*m_server, "server");
    group.setInteger(m_port, "port");
    group.setBool(m_requestHttps, "https");
    group.setString(m_currentUser->username().value_or(""), "username");
    // The other process may read at once: the hand-over is written out now.
    group.synchronize();
    PelkServerKeychain::setHandOverPassword(suite,
        m_currentUser->isDjangoUser() ? PelkServerKeychain::lastPassword() : std::string());
    return true;
}

long PelkServer::shareExtensionLoadAppGroupsIdentifier(const std::string& suite)
{
    auto& group = ns::UserDefaults::suite(suite);
    const auto username = group.stringForKey("username");
    if (!username || username->empty()) {
        ns::logLine("Not found PelkServer account, do you update in your main app?\n"
                    "At: shareExtensionLoadAppGroupsIdentifier");
        return 5;
    }
    if (m_isShareExtensionLoginNow) {
        ns::logLine("Share Extension is loging now.");
        return 6;
    }
    if (m_currentUser) {
        ns::logLine("Share Extension has login.");
        return 7;
    }
    const std::string password = PelkServerKeychain::handOverPassword(suite);
    m_server = group.stringForKey("server");
    m_port = group.integerForKey("port");
    m_requestHttps = group.boolForKey("https");
    // The account reaches currentUser through the sign-in answer; this only ends the wait.
    auto done = [this](bool, auto, auto) { m_isShareExtensionLoginNow = false; };
    m_isShareExtensionLoginNow = true;
    const bool started = password.empty()
        ? pelkiOSUserLoad(*username, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, done)
        : loginUserName(*username, password, done);
    if (!started) {
        // Another sign-in runs; its answer brings the account, and no answer would clear the flag.
        m_isShareExtensionLoginNow = false;
        ns::logLine("Share Extension is loging now.");
        return 6;
    }
    return 0;
}
