#pragma once
// PelkServerUserObject: one account as the site's user JSON describes it. The sign-in answers
// keep one as the server's current user; the face loader makes short-lived ones. Each profile
// setter sends its change to the server at once through the shared PelkServer (failures are
// only logged there); the face setter sends a 128 x 128 PNG.
// The account kind is read from the username: an e-mail address is a site account, anything
// else (no username included) a Sign in with Apple account.
// Thread: main (the setters talk to the shared PelkServer). A user JSON whose "error" is a
// non-empty text makes no account.

#include "platform/foundation/Forward.h"
#include "platform/foundation/Json.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PelkServerUserObject {
public:
    // None when `user` is not an object or carries a non-empty "error" text.
    static std::shared_ptr<PelkServerUserObject> initWithDictionary(const ns::Json& user);
    // The user JSON object of a reply text; none, with the parser's description in `error`,
    // when the text is missing, does not parse or is not an object.
    static std::optional<ns::Json> userJSON(const std::optional<std::string>& reply, std::string* error);

    bool email_verify() const { return m_emailVerify; }
    bool mobile_verify() const { return m_mobileVerify; }
    const std::optional<std::string>& accountID() const { return m_accountID; }
    const std::optional<std::string>& username() const { return m_username; }
    const std::optional<std::string>& firstName() const { return m_firstName; }
    const std::optional<std::string>& lastName() const { return m_lastName; }
    const std::optional<std::string>& email() const { return m_email; }
    // The elements of "devices", in order; each an object with "model" and "name".
    const std::vector<ns::Json>& devicesArray() const { return m_devicesArray; }
    const std::optional<std::string>& nickName() const { return m_nickName; }
    const std::optional<std::string>& whatup() const { return m_whatup; }
    const std::optional<std::string>& mobile() const { return m_mobile; }
    const std::optional<ns::Bytes>& face() const { return m_face; }

    // Store the value and send it, also when it did not change.
    void setFirstName(std::optional<std::string> value);
    void setLastName(std::optional<std::string> value);
    void setEmail(std::optional<std::string> value);
    void setMobile(std::optional<std::string> value);
    void setNickName(std::optional<std::string> value);
    void setWhatup(std::optional<std::string> value);
    // Any picture, drawn into 128 x 128 pixels (aspect not kept), kept and uploaded as PNG.
    // A picture that cannot be read logs "Face error." and keeps the face as it was.
    void setFace(const ns::Bytes& picture);

    bool isRegularAppleID() const;
    bool isAppleIDUser() const { return isRegularAppleID(); }
    bool isDjangoUser() const { return !isRegularAppleID(); }

    // The e-mail address pattern, matched against the whole text; the account screens' e-mail
    // field checks its text with it too.
    static constexpr const char* emailPattern = "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}";
    // The face bytes as a 128 x 128 PNG, none when the picture cannot be read.
    static std::optional<ns::Bytes> facePNG(const ns::Bytes& picture);

private:
    void send(std::optional<std::string>& field, std::optional<std::string> value, const char* key);

    bool m_emailVerify = false;
    bool m_mobileVerify = false;
    std::optional<std::string> m_accountID;
    std::optional<std::string> m_username;
    std::optional<std::string> m_firstName;
    std::optional<std::string> m_lastName;
    std::optional<std::string> m_email;
    std::vector<ns::Json> m_devicesArray;
    std::optional<std::string> m_nickName;
    std::optional<std::string> m_whatup;
    std::optional<std::string> m_mobile;
    std::optional<ns::Bytes> m_face;
};
