#pragma once
// The account screens' password field (see PelkBoardTextField for the shared look): secure
// entry, Join as its return key, and an empty text each time it takes the focus. The emptying
// is announced like a typed change, so a screen's enabling rule sees the field empty.
// `completed` needs 6 or more characters (UTF-16 units). Main thread only.

#include "server/account/PelkBoardTextField.h"

class PelkPasswordTextField : public PelkBoardTextField {
public:
    static std::shared_ptr<PelkPasswordTextField> make(const cg::Rect& frame = {});

    bool becomeFirstResponder() override;
    bool completed() const;

protected:
    explicit PelkPasswordTextField(const cg::Rect& frame);
};
