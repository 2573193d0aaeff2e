/*
 * Builds an account from a parsed user JSON object and keeps its profile fields as optional text,
 * left empty when a key is missing or not a string. userJSON turns a reply text into that object,
 * and initWithDictionary then reads it. Each setter stores the new value before passing the field
 * and its JSON key to the shared PelkServer. setFace first reduces the picture to a square PNG
 * through facePNG. The account kind comes from whether the whole username matches emailPattern.
 */
#include "server/client/PelkServerUserObject.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Regex.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "server/client/PelkServer.h"

namespace {

// Side in pixels of the stored face, used both to bound decoding and to size the drawing context.
constexpr int faceSide = 128;

// A number or object under the key reads as none rather than being converted to text.
std::optional<std::string> text(const ns::Json& user, const char* key)
{
    const ns::Json* member = ns::jsonMember(user, key);
    if (!member || !member->is_string())
        return std::nullopt;
    return member->get<std::string>();
}

// False when the key is absent; otherwise whatever jsonBoolValue makes of the member.
bool flag(const ns::Json& user, const char* key)
{
    const ns::Json* member = ns::jsonMember(user, key);
    return member && ns::jsonBoolValue(*member);
}

} // namespace

std::shared_ptr<PelkServerUserObject> PelkServerUserObject::initWithDictionary(const ns::Json& user)
{
    if (!user.is_object())
        return nullptr;
    // An "error" that is empty or not text does not stop the account from being built.
    if (auto error = text(user, "error"); error && !error->empty())
        return nullptr;
    auto account = std::make_shared<PelkServerUserObject>();
    account->m_emailVerify = flag(user, "email_verified");
    account->m_mobileVerify = flag(user, "mobile_verified");
    // Unlike the other fields, the id goes through jsonStringValue, so a member that is not a
    // string may still give text.
    if (const ns::Json* id = ns::jsonMember(user, "accountID"))
        account->m_accountID = ns::jsonStringValue(*id);
    account->m_username = text(user, "username");
    account->m_firstName = text(user, "firstName");
    account->m_lastName = text(user, "lastName");
    account->m_email = text(user, "email");
    account->m_nickName = text(user, "nickName");
    account->m_whatup = text(user, "whatup");
    account->m_mobile = text(user, "mobile");
    // Characters outside the base64 alphabet are skipped rather than failing the decode.
    if (auto face = text(user, "face"))
        account->m_face = ns::base64DecodeIgnoringUnknownCharacters(*face);
    // Kept only when "devices" is an array; any other type leaves the list empty.
    if (const ns::Json* devices = ns::jsonMember(user, "devices"); devices && devices->is_array())
        account->m_devicesArray.assign(devices->begin(), devices->end());
    return account;
}

std::optional<ns::Json> PelkServerUserObject::userJSON(const std::optional<std::string>& reply,
                                                       std::string* error)
{
    std::string parseError;
    auto user = ns::JSONSerialization::JSONObjectWithData(reply.value_or(""), &parseError);
    if (!user) {
        if (error)
            *error = parseError;
        return std::nullopt;
    }
    // A list parses but names no account; reading members from it would make a phantom one.
    if (!user->is_object()) {
        if (error)
            *error = "The data couldn't be read because it isn't in the correct format.";
        return std::nullopt;
    }
    return user;
}

void PelkServerUserObject::send(std::optional<std::string>& field, std::optional<std::string> value,
                                const char* key)
{
    // The field is assigned first because the server call is given the field itself.
    field = std::move(value);
    PelkServer::shareServer()->updateUserString(field, key);
}

void PelkServerUserObject::setFirstName(std::optional<std::string> value) { send(m_firstName, std::move(value), "firstName"); }
void PelkServerUserObject::setLastName(std::optional<std::string> value) { send(m_lastName, std::move(value), "lastName"); }
void PelkServerUserObject::setEmail(std::optional<std::string> value) { send(m_email, std::move(value), "email"); }
void PelkServerUserObject::setMobile(std::optional<std::string> value) { send(m_mobile, std::move(value), "mobile"); }
void PelkServerUserObject::setNickName(std::optional<std::string> value) { send(m_nickName, std::move(value), "nickName"); }
void PelkServerUserObject::setWhatup(std::optional<std::string> value) { send(m_whatup, std::move(value), "whatup"); }

std::optional<ns::Bytes> PelkServerUserObject::facePNG(const ns::Bytes& picture)
{
    // Read no larger than the face it becomes: a large picture is shrunk while it is decoded.
    auto image = cg::Image::imageWithDataFitting(picture, cg::Size(faceSide, faceSide));
    if (!image)
        return std::nullopt;
    auto context = cg::Context::makeImage(cg::Size(faceSide, faceSide), false, 1);
    // The whole square is filled, so a 256 x 128 picture is squeezed to half its width.
    image->drawInRect(*context, cg::Rect(0, 0, faceSide, faceSide), cg::BlendMode::normal, 1);
    auto bitmap = context->makeImage();
    if (!bitmap)
        return std::nullopt;
    return cg::ImagePNGRepresentation(cg::Image::imageWithCGImage(bitmap));
}

void PelkServerUserObject::setFace(const ns::Bytes& picture)
{
    auto png = facePNG(picture);
    if (!png) {
        ns::logLine("Face error.");
        return;
    }
    // Assigned only after a PNG exists, so a picture that cannot be read leaves the old face in
    // place.
    m_face = *png;
    PelkServer::shareServer()->updateUserFace(*png);
}

bool PelkServerUserObject::isRegularAppleID() const
{
    return !ns::matchesWhole(m_username, emailPattern);
}
