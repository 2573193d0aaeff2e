#include "server/client/PelkServerKeychain.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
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

using Failure = keychain::KeychainError::Kind;

// These run on the keychain's thread and log a failure, whose text never carries the secret.
bool store(const keychain::GenericPassword& item, const std::string& password, keychain::KeychainError& error)
{
    if (keychain::Keychain::setPassword(item, password, &error))
        return true;
    ns::log("Keychain item \"%s\" not kept: %s", item.account.c_str(), error.message.c_str());
    return false;
}

std::string read(const keychain::GenericPassword& item, keychain::KeychainError& error)
{
    auto password = keychain::Keychain::password(item, &error);
    if (error.kind != Failure::none)
        ns::log("Keychain item \"%s\" not read: %s", item.account.c_str(), error.message.c_str());
    return password.value_or("");
}

} // namespace

void PelkServerKeychain::setLastPassword(const std::string& password)
{
    keychain::Keychain::perform([password] {
        keychain::KeychainError error;
        store(lastItem(), password, error);
    });
}

void PelkServerKeychain::setHandOverPassword(const std::string& group, bool copyLastPassword,
                                             std::function<void()> then)
{
    keychain::Keychain::perform([group, copyLastPassword, then = std::move(then)] {
        const auto item = handOverItem(group);
        keychain::KeychainError error;
        const std::string password = copyLastPassword ? read(lastItem(), error) : std::string();
        // Without a Secret Service there is nothing to write to or remove: the first failure
        // said so, and the calls after it would only fail the same way.
        const auto unavailable = [&error] { return error.kind == Failure::unavailable; };
        if (!unavailable() && !store(item, password, error) && !unavailable()) {
            // A missing item reads as no password; an old one would pair with the new name.
            if (!keychain::Keychain::removePassword(item, &error) && error.kind != Failure::notFound)
                ns::log("Keychain item \"%s\" not removed: %s", item.account.c_str(), error.message.c_str());
        }
        if (then)
            then();
    });
}

void PelkServerKeychain::handOverPassword(const std::string& group, std::function<void(std::string)> handler)
{
    keychain::Keychain::perform([group, handler = std::move(handler)] {
        keychain::KeychainError error;
        std::string password = read(handOverItem(group), error);
        ns::dispatchMain([handler, password = std::move(password)] { handler(password); });
    });
}
