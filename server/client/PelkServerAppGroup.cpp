// PelkServer: the account hand-over to a second process through the app group. The settings
// travel in the group's defaults suite; a site account's password only in the keychain.
#include "server/client/PelkServer.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "server/client/PelkServerKeychain.h"
#include "server/client/PelkServerUserObject.h"

// The suite follows the keychain: the keychain's thread writes the password first and the
// keys after it, all in one write. So the other process never reads the new name with the old
// password, and quitting while a keyring prompt waits leaves the old hand-over whole.
bool PelkServer::shareExtensionUpdateAppGroupsIdentifier(const std::string& suite)
{
    auto handOver = [suite](bool copyLastPassword, std::map<std::string, ns::Json> values) {
        PelkServerKeychain::setHandOverPassword(suite, copyLastPassword, [suite, values = std::move(values)] {
            ns::UserDefaults::suite(suite).setObjectsAndSynchronize(values);
        });
    };
    if (!m_currentUser) {
        handOver(false, {{"username", ns::Json("")}});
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
    handOver(m_currentUser->isDjangoUser(), {
        {"server", ns::Json(*m_server)},
        {"port", ns::Json(static_cast<long long>(m_port))},
        {"https", ns::Json(m_requestHttps)},
        {"username", ns::Json(m_currentUser->username().value_or(""))},
    });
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
    if (m_loginHandler) {
        // Another sign-in runs; its answer brings the account, and no answer would clear the flag.
        ns::logLine("Share Extension is loging now.");
        return 6;
    }
    // The password comes from the keychain's thread; until it is there and the sign-in has
    // answered, the loader counts as signing in.
    m_isShareExtensionLoginNow = true;
    PelkServerKeychain::handOverPassword(suite, [this, suite, username = *username](const std::string& password) {
        auto& group = ns::UserDefaults::suite(suite);
        m_server = group.stringForKey("server");
        m_port = group.integerForKey("port");
        m_requestHttps = group.boolForKey("https");
        // The account reaches currentUser through the sign-in answer; this only ends the wait.
        auto done = [this](bool, auto, auto) { m_isShareExtensionLoginNow = false; };
        const bool started = password.empty()
            ? pelkiOSUserLoad(username, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, done)
            : loginUserName(username, password, done);
        if (!started) {
            // A sign-in began while the password was read.
            m_isShareExtensionLoginNow = false;
            ns::logLine("Share Extension is loging now.");
        }
    });
    return 0;
}
