/*
 * Collects actions and text fields, then lays them out in loadView from top to bottom: title,
 * message, fields, and finally buttons, with cancel actions moved last. m_buttons is kept parallel
 * to m_actions so buttonForAction can look a button up by index. Button clicks, Return and Escape
 * all go through chooseAction, which accepts only the first enabled choice. It dismisses the alert
 * and runs the action's handler in the dismissal's completion. Actions added after loadView get no
 * button.
 */
#include "platform/ui/AlertController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

#include <cassert>

namespace ui {

namespace {
constexpr double width = 270;
constexpr double sheetWidth = 320;
constexpr double buttonHeight = 44;
constexpr double fieldHeight = 28;
constexpr double padding = 16;
}

std::shared_ptr<AlertController> AlertController::alertControllerWithTitle(std::optional<std::string> title,
    std::optional<std::string> message, AlertControllerStyle style)
{
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message, AlertControllerStyle style)
    : m_message(std::move(message)), m_style(style)
{
    setTitle(std::move(title));
    // A screen that wants a popover sheet (the pad) sets the popover style itself.
    setModalPresentationStyle(ModalPresentationStyle::Custom);
}

void AlertController::addAction(const std::shared_ptr<AlertAction>& action)
{
    // A null action is dropped, so every entry in m_actions can be dereferenced.
    if (action)
        m_actions.push_back(action);
}

void AlertController::addTextFieldWithConfigurationHandler(const std::function<void(TextField&)>& configure)
{
    assert(m_style == AlertControllerStyle::Alert && "text fields belong to alerts, not action sheets");
    // This frame is provisional; loadView places every field again below the labels.
    auto field = TextField::make(cg::Rect(0, 0, width - 2 * padding, fieldHeight));
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    if (configure)
        configure(*field);
    m_textFields.push_back(field);
}

std::shared_ptr<Button> AlertController::buttonForAction(const AlertAction* action) const
{
    // Matches by index because m_buttons parallels m_actions; before loadView m_buttons is empty
    // and the result is null.
    for (size_t i = 0; i < m_actions.size() && i < m_buttons.size(); ++i)
        if (m_actions[i].get() == action)
            return m_buttons[i];
    return nullptr;
}

void AlertController::chooseAction(const std::shared_ptr<AlertAction>& action)
{
    // The first valid choice wins; a null or disabled action is ignored without using up the
    // single choice.
    if (m_chosen || !action || !action->isEnabled())
        return;
    m_chosen = true;
    // The handler runs only after dismissal, so it may present another controller.
    dismissViewControllerAnimated(true, [action] { action->run(); });
}

void AlertController::loadView()
{
    double boxWidth = m_style == AlertControllerStyle::Alert ? width : sheetWidth;
    // A height of 100 is only provisional; the box gets its final height once y is known.
    auto box = View::make(cg::Rect(0, 0, boxWidth, 100));
    box->setBackgroundColor(cg::Color(0.97, 0.97, 0.97, 1));
    box->layer()->setCornerRadius(12);
    box->setClipsToBounds(true);
    double y = padding;
    // Measures the wrapped text at the box's inner width with up to 1000 points of height, places
    // the label at y and moves y down by that height plus 6.
    auto addLabel = [&](const std::string& text, const cg::Font& font) {
        auto label = Label::make(cg::Rect(padding, y, boxWidth - 2 * padding, 20));
        label->setText(text);
        label->setFont(font);
        label->setNumberOfLines(0);
        label->setTextAlignment(cg::TextAlignment::center);
        cg::Size fits = label->sizeThatFits({boxWidth - 2 * padding, 1000});
        label->setFrame(cg::Rect(padding, y, boxWidth - 2 * padding, fits.height));
        box->addSubview(label);
        y += fits.height + 6;
    };
    if (title() && !title()->empty())
        addLabel(*title(), cg::Font::boldSystemFontOfSize(17));
    if (m_message && !m_message->empty())
        addLabel(*m_message, cg::Font::systemFontOfSize(13));
    for (auto& field : m_textFields) {
        field->setFrame(cg::Rect(padding, y + 4, boxWidth - 2 * padding, fieldHeight));
        box->addSubview(field);
        y += fieldHeight + 8;
    }
    y += 8;
    // Two actions sit side by side in an alert; otherwise one below the other, cancel last.
    std::vector<std::shared_ptr<AlertAction>> order;
    // Non-cancel actions keep the order they were added, and cancels follow: Cancel, Delete, Save
    // becomes Delete, Save, Cancel.
    for (auto& action : m_actions)
        if (action->style() != AlertActionStyle::Cancel)
            order.push_back(action);
    for (auto& action : m_actions)
        if (action->style() == AlertActionStyle::Cancel)
            order.push_back(action);
    // Exactly two actions in an alert share one row at half width each (135 of 270); otherwise
    // each takes a full-width row.
    bool sideBySide = m_style == AlertControllerStyle::Alert && order.size() == 2;
    std::weak_ptr<AlertController> weak = std::static_pointer_cast<AlertController>(sharedController());
    // Sized to m_actions rather than to order, and filled by finding each action's index, so it
    // stays parallel for buttonForAction.
    m_buttons.assign(m_actions.size(), nullptr);
    for (size_t i = 0; i < order.size(); ++i) {
        auto& action = order[i];
        cg::Rect frame = sideBySide ? cg::Rect(i * boxWidth / 2, y, boxWidth / 2, buttonHeight)
                                    : cg::Rect(0, y + i * buttonHeight, boxWidth, buttonHeight);
        auto button = Button::make(frame, ButtonType::System);
        button->setTitle(action->title(), ControlState::Normal);
        if (action->style() == AlertActionStyle::Destructive)
            button->setTitleColor(cg::Color(1, 0.23, 0.19, 1), ControlState::Normal);
        if (action->style() == AlertActionStyle::Cancel)
            button->titleLabel()->setFont(cg::Font::boldSystemFontOfSize(17));
        button->setEnabled(action->isEnabled());
        // Weak references keep the button from holding the action or the controller alive.
        std::weak_ptr<AlertAction> weakAction = action;
        button->addAction([weak, weakAction](Control&) {
            auto self = weak.lock();
            auto chosen = weakAction.lock();
            if (self && chosen)
                self->chooseAction(chosen);
        }, ControlEvents::TouchUpInside);
        box->addSubview(button);
        for (size_t k = 0; k < m_actions.size(); ++k)
            if (m_actions[k] == action)
                m_buttons[k] = button;
    }
    // Example: an alert with only a title of height h and two actions ends at 16 + h + 6 + 8 + 44
    // = 74 + h.
    y += sideBySide ? buttonHeight : order.size() * buttonHeight;
    box->setFrame(cg::Rect(0, 0, boxWidth, y));
    setPreferredContentSize({boxWidth, y});
    setView(box);
}

void AlertController::viewDidAppear(bool)
{
    // The first text field takes the keyboard once the alert is on screen.
    if (!m_textFields.empty())
        m_textFields.front()->becomeFirstResponder();
}

void AlertController::pressesBegan(const PressSet& presses, const Event& event)
{
    if (!presses.empty()) {
        const Key& key = presses.front().key();
        std::shared_ptr<AlertAction> cancel;
        std::vector<std::shared_ptr<AlertAction>> others;
        for (auto& action : m_actions)
            (action->style() == AlertActionStyle::Cancel ? cancel : others.emplace_back()) = action;
        if (key.keyCode == KeyCode::Escape && cancel) {
            chooseAction(cancel);
            return;
        }
        // Return acts only when a single non-cancel action exists; with two or more it passes on
        // to the default handling.
        if (key.keyCode == KeyCode::ReturnOrEnter && others.size() == 1) {
            chooseAction(others.front());
            return;
        }
    }
    ViewController::pressesBegan(presses, event);
}

}
