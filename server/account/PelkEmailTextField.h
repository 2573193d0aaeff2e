#pragma once
// The account screens' e-mail entry field (see PelkBoardTextField for the shared look): Next
// as its return key, an e-mail keyboard, and `completed` when the whole text is a well-formed
// address. Main thread only.

#include "server/account/PelkBoardTextField.h"

#include <optional>
#include <string>

class PelkEmailTextField : public PelkBoardTextField {
public:
    static std::shared_ptr<PelkEmailTextField> make(const cg::Rect& frame = {});

    // While-editing leaves the right edge to the clear button; any other mode brings back a
    // fresh 15-point right inset.
    void setClearButtonMode(ui::TextFieldViewMode mode) override;

    // True when the whole text is an address: name, "@", domain, "." and 2 to 4 ASCII letters
    // at the end. Nothing is trimmed; no text is no address.
    static bool validateEmail(const std::optional<std::string>& text);
    bool completed() const { return validateEmail(text()); }

protected:
    explicit PelkEmailTextField(const cg::Rect& frame);
};
