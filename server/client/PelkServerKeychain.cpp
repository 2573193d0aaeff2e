#include "server/client/PelkServerKeychain.h"

#include "platform/foundation/Log.h"
#include "platform/keychain/Keychain.h"

namespace {

// The application and the extension both link this framework, so they name items alike.
constexpr const char* service = "com.velmora.PelkServer";

keychain::GenericPassword lastItem()
{
    return {service, "LastDjangoAccountPassword", ""};
}

keychain::GenericPassword handOverItem(const std::string& group)
{
    return {service, "password", group};
}

// The keychain's error texts never carry the secret.
void store(const keychain::GenericPassword& item, const std::string& password)
{
    std::string error;
    if (!keychain::Keychain::setPassword(item, password, &error))
        ns::log("Keychain item \"%s\" not kept: %s", item.account.c_str(), error.c_str());
}

std::string read(const keychain::GenericPassword& item)
{
    std::string error;
    auto password = keychain::Keychain::password(item, &error);
    if (!password && !error.empty())
        ns::log("Keychain item \"%s\" not read: %s", item.account.c_str(), error.c_str());
    return password.value_or("");
}

} // namespace

void PelkServerKeychain::setLastPassword(const std::string& password) { store(lastItem(), password); }
std::string PelkServerKeychain::lastPassword() { return read(lastItem()); }

void PelkServerKeychain::setHandOverPassword(const std::string& group, const std::string& password)
{
    store(handOverItem(group), password);
}

std::string PelkServerKeychain::handOverPassword(const std::string& group) { return read(handOverItem(group)); }
