/*
 * Makes the e-mail field, manages its right inset against the clear button, and checks addresses.
 */
#include "server/account/PelkEmailTextField.h"

#include "platform/foundation/Regex.h"
#include "server/client/PelkServerUserObject.h"

std::shared_ptr<PelkEmailTextField> PelkEmailTextField::make(const cg::Rect& frame)
{
    // The constructor is protected, so make is the way to get a field, and setUp runs only once
    // the shared pointer holds it.
    auto field = std::shared_ptr<PelkEmailTextField>(new PelkEmailTextField(frame));
    field->setUp(ui::ReturnKeyType::Next, "Email Address");
    field->setKeyboardType(ui::KeyboardType::EmailAddress);
    return field;
}

PelkEmailTextField::PelkEmailTextField(const cg::Rect& frame)
    : PelkBoardTextField(frame)
{
}

void PelkEmailTextField::setClearButtonMode(ui::TextFieldViewMode mode)
{
    ui::TextField::setClearButtonMode(mode);
    // The right view is dropped so the clear button has the edge.
    if (mode == ui::TextFieldViewMode::WhileEditing) {
        setRightView(nullptr);
        return;
    }
    setRightView(insetView());
    setRightViewMode(ui::TextFieldViewMode::Always);
}

bool PelkEmailTextField::validateEmail(const std::optional<std::string>& text)
{
    // The same pattern tells a site account from an Apple one.
    return ns::matchesWhole(text, PelkServerUserObject::emailPattern);
}
