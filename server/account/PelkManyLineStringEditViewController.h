#pragma once
// PelkManyLineStringEditViewController: a screen that edits several lines of text in a text
// area whose bottom follows the on-screen keyboard. Done stays disabled until the first edit;
// it reports (changed, text) to the handler and closes the screen. Without a handler it logs
// "PelkManyLineStringEditViewController handler is nil" and shows an empty screen.
// Main thread only.

#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "server/account/PelkStringEditHandler.h"

#include <memory>
#include <optional>
#include <string>

namespace ns {
class Notification;
}
namespace ui {
class BarButtonItem;
class TextView;
}

class PelkManyLineStringEditViewController : public ui::ViewController, public ui::TextViewDelegate {
public:
    PelkManyLineStringEditViewController();
    ~PelkManyLineStringEditViewController() override;

    const std::shared_ptr<ui::TextView>& ttView() const { return m_ttView; }
    const PelkStringEditHandler& handler() const { return m_handler; }
    void setHandler(PelkStringEditHandler handler) { m_handler = std::move(handler); }
    const std::optional<std::string>& defaultValue() const { return m_defaultValue; }
    void setDefaultValue(std::optional<std::string> value) { m_defaultValue = std::move(value); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void keyboardWillShow(const ns::Notification& notification);
    void keyboardWillHide(const ns::Notification& notification);
    void textViewDidChange(ui::TextView& textView) override;
    void doneAction();

private:
    std::shared_ptr<ui::TextView> m_ttView;
    std::shared_ptr<ui::BarButtonItem> m_doneButton;
    PelkStringEditHandler m_handler;
    std::optional<std::string> m_defaultValue;
};
