#pragma once
// PelkLineStringEditViewController: a screen that edits one line of text. The caller sets the
// title, `defaultValue` and `handler`, then pushes (or presents) it; Done in the navigation bar
// or the return key reports (changed, text) to the handler and closes the screen. Without a
// handler it logs "PelkLineStringEditViewController handler is nil." and shows an empty screen.
// Main thread only.

#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"
#include "server/account/PelkStringEditHandler.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class TextField;
}

class PelkLineStringEditViewController : public ui::ViewController, public ui::TextFieldDelegate {
public:
    PelkLineStringEditViewController();

    const std::shared_ptr<ui::TextField>& ttField() const { return m_ttField; }
    const PelkStringEditHandler& handler() const { return m_handler; }
    void setHandler(PelkStringEditHandler handler) { m_handler = std::move(handler); }
    // None and the empty text differ: an editor given none reports a change for an empty field.
    const std::optional<std::string>& defaultValue() const { return m_defaultValue; }
    void setDefaultValue(std::optional<std::string> value) { m_defaultValue = std::move(value); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void doneAction();
    bool textFieldShouldReturn(ui::TextField& textField) override;

private:
    std::shared_ptr<ui::TextField> m_ttField;
    PelkStringEditHandler m_handler;
    std::optional<std::string> m_defaultValue;
};
