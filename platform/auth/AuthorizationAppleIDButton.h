#pragma once
// The Sign in with Apple button (ASAuthorizationAppleIDButton): a rounded button whose title
// and colours follow its type and style. Pressing it only fires its actions; the screen that
// owns it starts the request. Main thread.

#include "platform/ui/Button.h"

namespace asauth {

class AuthorizationAppleIDButton : public ui::Button {
public:
    enum class Type { signIn = 0, continueType = 1, signUp = 2 };
    enum class Style { white = 0, whiteOutline = 1, black = 2 };

    static std::shared_ptr<AuthorizationAppleIDButton> make(Type type = Type::signIn, Style style = Style::black);

    Type authorizationButtonType() const { return m_type; }
    Style authorizationButtonStyle() const { return m_style; }
    double cornerRadius() const;
    void setCornerRadius(double radius);

protected:
    AuthorizationAppleIDButton(Type type, Style style);

private:
    Type m_type;
    Style m_style;
};

} // namespace asauth
