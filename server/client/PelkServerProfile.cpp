// PelkServer: profile field updates, the face upload and face loads through the HTTP cache.
#include "server/client/PelkServer.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "server/cache/PelkRequestManager.h"
#include "server/client/NSDjangoStringEncoder.h"
#include "server/client/PelkServerUserObject.h"

namespace {

// The face a face reply names (none for no account or no face), or nothing at all when the
// reply is no user JSON: then the face handler is not called.
std::optional<std::optional<ns::Bytes>> faceOfReply(const ns::Bytes& reply)
{
    auto json = PelkServerUserObject::userJSON(ns::stringFromUTF8(reply), nullptr);
    if (!json)
        return std::nullopt;
    auto user = PelkServerUserObject::initWithDictionary(*json);
    return user ? user->face() : std::nullopt;
}

std::string faceRequestPath(const std::string& userID)
{
    return "pelk/userface?id=" + NSDjangoStringEncoder::encoder(userID);
}

} // namespace

void PelkServer::updateUserString(const std::optional<std::string>& value, const std::string& key)
{
    request("pelk/update?" + key + "=" + NSDjangoStringEncoder::encoder(value),
        [](std::optional<std::string> result, std::optional<std::string> error) {
            if (error) {
                ns::log("Update user info error:%s", error->c_str());
                return;
            }
            std::string parseError;
            auto reply = ns::JSONSerialization::JSONObjectWithData(result.value_or(""), &parseError);
            if (!reply)
                ns::log("Update user info error:%s", parseError.c_str());
            else
                ns::log("Update user info success:%s", ns::description(*reply).c_str());
        });
}

void PelkServer::updateUserFace(const ns::Bytes& png)
{
    postDataURL("pelk/updateface", png, "face.png", "face",
        [this](std::optional<std::string> result, std::optional<std::string> error) {
            if (error) {
                ns::log("post user face error:%s", error->c_str());
                return;
            }
            ns::logLine("post face image success.");
            auto json = PelkServerUserObject::userJSON(result, nullptr);
            if (!json)
                return;
            auto user = PelkServerUserObject::initWithDictionary(*json);
            // The next load of this account's face then fetches the new picture.
            if (user && user->accountID())
                PelkRequestManager::defaultPelkRequestManager().removeCacheForUrl(
                    buildURL(faceRequestPath(*user->accountID())));
        },
        [](double fraction) { ns::log("post face image progress:%.3f", fraction); });
}

bool PelkServer::loadUserFace(const std::optional<std::string>& userID, PelkUserFaceHandler handler)
{
    if (!userID || userID->empty())
        return false;
    auto cached = PelkRequestManager::defaultPelkRequestManager().request(buildURL(faceRequestPath(*userID)),
        [handler](const std::optional<ns::Bytes>& data, bool, const std::optional<std::string>&) {
            if (!data || !handler)
                return;
            if (auto face = faceOfReply(*data))
                handler(*face);
        },
        // Answered before the call returns, from the cache: a reply far larger than any face
        // is no face, and is neither read nor parsed here.
        PelkRequestManager::kFaceReplyLimit);
    if (cached && handler) {
        if (auto face = faceOfReply(*cached))
            handler(*face);
    }
    return true;
}
