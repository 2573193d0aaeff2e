#include "server/account/PelkLocalizedString.h"

#include "platform/foundation/Bundle.h"
#include "server/client/PelkServer.h"

std::string PelkLocalizedString(const std::string& key)
{
    // The call is made only to create the shared server, so that PelkServerBundle is loaded before
    // it is read.
    PelkServer::shareServer();
    if (!PelkServerBundle)
        return key;
    return PelkServerBundle->localizedStringForKey(key, "", "PelkServer");
}
