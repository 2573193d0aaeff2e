// PelkServer: the push-token registration and the notification to another user.
#include "server/client/PelkServer.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MD5.h"
#include "platform/foundation/UserDefaults.h"
#include "server/client/NSDjangoStringEncoder.h"

namespace {

constexpr const char* userIDKey = "DJANGO_USER_ID";
constexpr const char* deviceTokenKey = "KEY_REMOTE_NOTIFICATION_DEVICETOKEN";

} // namespace

void PelkServer::thisDeviceNotificationToken(const ns::Bytes& token)
{
    auto& defaults = ns::UserDefaults::standardUserDefaults();
    // The token is stored and synchronized before registering, and the account is the stored user
    // ID, none when no ID was ever stored.
    defaults.setData(token, deviceTokenKey);
    defaults.synchronize();
    freshNotificationDevice(token, defaults.stringForKey(userIDKey));
}

bool PelkServer::freshNotificationDevice(const ns::Bytes& token, const std::optional<std::string>& accountID)
{
    const ns::Device& device = ns::Device::currentDevice();
    // Storing again here records the token when this method is called directly, without the
    // earlier synchronize.
    ns::UserDefaults::standardUserDefaults().setData(token, deviceTokenKey);
    if (!accountID)
        ns::logLine("匿名用户 注册 Remote Notification");
    // The platform's texts go form-encoded like the name: their usual letters, digits, dots and
    // hyphens pass unchanged, and an odd one ("&", "#", a space) still reaches the site whole.
    std::string path = "pelk/freshNotificationToken?deviceToken=" + ns::hexString(token)
        + "&name=" + NSDjangoStringEncoder::formEncoder(device.name())
        + "&model=" + NSDjangoStringEncoder::formEncoder(device.model())
        + "&systemName=" + NSDjangoStringEncoder::formEncoder(device.systemName())
        + "&systemVersion=" + NSDjangoStringEncoder::formEncoder(device.systemVersion());
    // The account goes through encoder, not formEncoder, and is left out entirely for an anonymous
    // device.
    if (accountID)
        path += "&accountID=" + NSDjangoStringEncoder::encoder(accountID);
    // Development tokens add a debug flag; production tokens send no flag at all.
    if (m_isDevelopmentToken) {
        path += "&debug=development";
        ns::logLine("Notification this for Development.");
    } else {
        ns::logLine("Notification this for Production.");
    }
    // A missing or empty bundle identifier leaves the parameter out.
    if (m_bundleIdentifierForToken && !m_bundleIdentifierForToken->empty())
        path += "&bundle=" + NSDjangoStringEncoder::formEncoder(*m_bundleIdentifierForToken);
    // The reply is only logged, and the method returns true whatever the server answers.
    request(path, [](std::optional<std::string> result, std::optional<std::string> error) {
        if (error)
            ns::log("fresh notification token failed:%s", error->c_str());
        else
            ns::log("fresh notification token:%s", result.value_or("(null)").c_str());
    });
    return true;
}

bool PelkServer::notificationUserID(const std::optional<std::string>& userID, const std::optional<std::string>& title,
                                    const std::optional<std::string>& text)
{
    // A title is required and must not be empty, while the text is optional and an empty text is
    // not sent.
    if (!userID || !title || title->empty())
        return false;
    std::string path = "pelk/push_user_notification?userid=" + NSDjangoStringEncoder::encoder(userID) + "&title=" + NSDjangoStringEncoder::encoder(title);
    if (text && !text->empty())
        path += "&text=" + NSDjangoStringEncoder::encoder(text);
    // The handler ignores the reply, so success or failure of the push is never reported.
    request(path, [](std::optional<std::string>, std::optional<std::string>) {});
    return true;
}
