#pragma once
// An alert (a box in the middle of the window) or an action sheet (a column of buttons; a
// popover once its presenter sets that style) with a title, a message, text fields and actions. Choosing an
// action dismisses the alert and then runs the action's handler; Return chooses the default
// action when there is exactly one non-cancel action, Escape the cancel action. Main thread.

#include "platform/ui/AlertAction.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Button;
class TextField;

enum class AlertControllerStyle { ActionSheet = 0, Alert = 1 };

class AlertController : public ViewController {
public:
    static std::shared_ptr<AlertController> alertControllerWithTitle(std::optional<std::string> title,
        std::optional<std::string> message, AlertControllerStyle preferredStyle);
    AlertController(std::optional<std::string> title, std::optional<std::string> message, AlertControllerStyle style);

    const std::optional<std::string>& message() const { return m_message; }
    AlertControllerStyle preferredStyle() const { return m_style; }
    void addAction(const std::shared_ptr<AlertAction>& action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return m_actions; }
    // Alerts only (asserts on an action sheet).
    void addTextFieldWithConfigurationHandler(const std::function<void(TextField&)>& configure);
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return m_textFields; }
    // The button shown for an action (none before the view loads).
    std::shared_ptr<Button> buttonForAction(const AlertAction* action) const;

    // What a click on the action's button does.
    void chooseAction(const std::shared_ptr<AlertAction>& action);

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void pressesBegan(const PressSet& presses, const Event& event) override;

private:
    std::optional<std::string> m_message;
    AlertControllerStyle m_style;
    std::vector<std::shared_ptr<AlertAction>> m_actions;
    std::vector<std::shared_ptr<TextField>> m_textFields;
    std::vector<std::shared_ptr<Button>> m_buttons;
    bool m_chosen = false;
};

}
