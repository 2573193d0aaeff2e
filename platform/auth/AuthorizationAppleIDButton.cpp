/*
 * Builds the Sign in with Apple button. make creates it through the protected constructor, which
 * picks the title, colours, font, border and corner from the type and style, then adds the image
 * view and title label as subviews so that both are drawn. The corner radius is stored on the
 * layer, and the layer clips the content to it.
 */
#include "platform/auth/AuthorizationAppleIDButton.h"

#include "platform/graphics/Font.h"

namespace asauth {

std::shared_ptr<AuthorizationAppleIDButton> AuthorizationAppleIDButton::make(Type type, Style style)
{
    std::shared_ptr<AuthorizationAppleIDButton> button(new AuthorizationAppleIDButton(type, style));
    button->addSubview(button->imageView());
    button->addSubview(button->titleLabel());
    return button;
}

AuthorizationAppleIDButton::AuthorizationAppleIDButton(Type type, Style style)
    : Button(cg::Rect(0, 0, 140, 30), ui::ButtonType::Custom)
    , m_type(type)
    , m_style(style)
{
    // Any type other than continueType or signUp gets the sign-in title.
    const char* title = type == Type::continueType ? "Continue with Apple" : type == Type::signUp ? "Sign up with Apple" : "Sign in with Apple";
    setTitle(title, ui::ControlState::Normal);
    bool dark = style == Style::black;
    setTitleColor(dark ? cg::Color::whiteColor() : cg::Color::blackColor(), ui::ControlState::Normal);
    setBackgroundColor(dark ? cg::Color::blackColor() : cg::Color::whiteColor());
    titleLabel()->setFont(cg::Font::systemFontOfSize(16, cg::FontWeight::medium));
    // Only the outline style gets a border; plain white has none.
    if (style == Style::whiteOutline) {
        layer()->setBorderWidth(1);
        layer()->setBorderColor(cg::Color::blackColor());
    }
    layer()->setMasksToBounds(true);
    setCornerRadius(6);
}

double AuthorizationAppleIDButton::cornerRadius() const { return layer()->cornerRadius(); }

void AuthorizationAppleIDButton::setCornerRadius(double radius) { layer()->setCornerRadius(radius); }

} // namespace asauth
