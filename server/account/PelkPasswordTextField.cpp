/*
 * The account screens' password field, built only through make because the constructor is
 * protected.
 */
#include "server/account/PelkPasswordTextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"

std::shared_ptr<PelkPasswordTextField> PelkPasswordTextField::make(const cg::Rect& frame)
{
    auto field = std::shared_ptr<PelkPasswordTextField>(new PelkPasswordTextField(frame));
    field->setUp(ui::ReturnKeyType::Join, "Password");
    field->setSecureTextEntry(true);
    return field;
}

PelkPasswordTextField::PelkPasswordTextField(const cg::Rect& frame)
    : PelkBoardTextField(frame)
{
}

bool PelkPasswordTextField::becomeFirstResponder()
{
    // The base call's result is ignored: the field is cleared and true is returned either way.
    PelkBoardTextField::becomeFirstResponder();
    if (!text().empty()) {
        setText("");
        // Otherwise a screen would keep its sign-in button enabled over an empty field.
        ns::NotificationCenter::defaultCenter().postNotificationName(ui::TextFieldTextDidChangeNotification,
            std::static_pointer_cast<ui::TextField>(sharedView()));
    }
    return true;
}

bool PelkPasswordTextField::completed() const
{
    // Counted in UTF-16 units: four letters and one emoji of two units make 6 and pass, five
    // letters fail.
    return ns::utf16Length(text()) > 5;
}
