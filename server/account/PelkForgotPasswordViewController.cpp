/*
 * The password-reset screen shows a header text, an e-mail field, a Reset button and a Reset bar
 * item, both disabled until the field holds a complete address. Text-change notifications,
 * observed only while the screen is visible, keep both controls in step with the field. Reset
 * sends the address to the shared server and locks the screen until the answer. The answer shows
 * an "Error" alert, or a "Success" alert whose OK pops the screen.
 */
#include "server/account/PelkForgotPasswordViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "server/account/PelkAccountScreenParts.h"
#include "server/account/PelkEmailTextField.h"
#include "server/account/PelkLabelTextView.h"
#include "server/account/UIButtonPelk.h"
#include "server/client/PelkServer.h"
#include "server/client/PelkServerHtmlResultObject.h"

using Parts = PelkAccountScreenParts;

PelkForgotPasswordViewController::~PelkForgotPasswordViewController()
{
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

void PelkForgotPasswordViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    // Targets and the field delegate need the shared self, so this screen must be held by a shared
    // pointer.
    auto self = std::dynamic_pointer_cast<PelkForgotPasswordViewController>(shared_from_this());
    if (m_titleView)
        navigationItem().setTitleView(m_titleView);
    view()->setBackgroundColor(cg::Color::whiteColor());
    const double w = view()->bounds().width();

    auto item = ui::BarButtonItem::make("Reset", ui::BarButtonItemStyle::Done,
        ui::BarButtonItem::target(self, &PelkForgotPasswordViewController::reset));
    // Stays disabled until inputTextChanged sees a complete address.
    item->setEnabled(false);
    navigationItem().setRightBarButtonItem(item);

    double top = 10;
    // A translucent bar overlaps the content, so the header starts 10 points below the bar's
    // bottom instead of 10 from the top.
    if (auto navigation = navigationController(); navigation && navigation->navigationBar()->isTranslucent())
        top = static_cast<float>(navigation->navigationBar()->frame().maxY()) + 10.0f;
    m_hearderLabel = PelkLabelTextView::make(cg::Rect(10, top, w - 20, 44));
    m_hearderLabel->setShowsVerticalScrollIndicator(false);
    m_hearderLabel->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
    m_hearderLabel->setTextColor(cg::Color(0.32, 0.23, 0.24, 1));
    m_hearderLabel->setFont(cg::Font::fontWithName("PingFangSC-Regular", 14));
    m_hearderLabel->setFormattedText(
        "Please enter your email address, and we'll send you info on how to reset your password.");
    m_hearderLabel->refresh();
    view()->addSubview(m_hearderLabel);

    m_emailTextField = PelkEmailTextField::make(cg::Rect(10, m_hearderLabel->frame().maxY() + 5, w - 20, 44));
    m_emailTextField->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    Parts::addField(m_emailTextField, *view(), m_boardColor, m_boardCurrentColor, self);

    const cg::Rect email = m_emailTextField->frame();
    m_resetButton = Parts::actionButton(cg::Rect(email.minX(), email.maxY() + 10, email.width(), 44), "Reset Password");
    m_resetButton->setTitleColor(cg::Color::whiteColor(), ui::ControlState::Normal);
    // The light grey shows while the button is disabled; the normal background is set only when a
    // login colour was given.
    UIButtonPelk::setBackgroundColor(*m_resetButton, Parts::lightBackground, ui::ControlState::Disabled);
    if (m_loginColor)
        UIButtonPelk::setBackgroundColor(*m_resetButton, *m_loginColor, ui::ControlState::Normal);
    m_resetButton->addTarget(self, &PelkForgotPasswordViewController::reset, ui::ControlEvents::TouchUpInside);
    view()->addSubview(m_resetButton);

    m_actView = ui::ActivityIndicatorView::make(ui::ActivityIndicatorViewStyle::Medium);
    // Placed after the button has its frame and title, since the spinner's position is measured
    // from both.
    Parts::placeSpinner(m_actView, *m_resetButton);
}

void PelkForgotPasswordViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    std::weak_ptr<PelkForgotPasswordViewController> weak =
        std::dynamic_pointer_cast<PelkForgotPasswordViewController>(shared_from_this());
    // The observer holds the screen weakly, so it never keeps a closed screen alive. Each
    // text-change notification re-checks the e-mail field.
    ns::NotificationCenter::defaultCenter().addObserver(this, ui::TextFieldTextDidChangeNotification,
        [weak](const ns::Notification&) {
            if (auto self = weak.lock())
                self->inputTextChanged();
        });
}

void PelkForgotPasswordViewController::viewWillDisappear(bool animated)
{
    ui::ViewController::viewWillDisappear(animated);
    // Also removed on disappearing, so a hidden screen stops reacting to text changes.
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

void PelkForgotPasswordViewController::reset()
{
    auto self = std::dynamic_pointer_cast<PelkForgotPasswordViewController>(shared_from_this());
    // The answer holds the screen strongly, so the screen lives until the request ends.
    const bool started = PelkServer::shareServer()->resetPassowrd(m_emailTextField->text(),
        [self](std::optional<std::string> result, std::optional<std::string>) {
            // Every answer, good or bad, unlocks the screen first.
            self->m_actView->stopAnimating();
            self->view()->setUserInteractionEnabled(true);
            // No reply text gives no envelope: an "Error" without a message.
            const auto envelope = PelkServerHtmlResultObject::initWithHtml(result);
            if (!envelope || !envelope->success()) {
                Parts::showError(*self, envelope ? envelope->errString() : std::nullopt);
                return;
            }
            auto alert = ui::AlertController::alertControllerWithTitle("Success", envelope->resultString(),
                ui::AlertControllerStyle::Alert);
            // The OK action holds the screen weakly, so the alert does not keep it alive.
            std::weak_ptr<PelkForgotPasswordViewController> weak = self;
            alert->addAction(ui::AlertAction::actionWithTitle("OK", ui::AlertActionStyle::Default,
                [weak](ui::AlertAction&) {
                    if (auto screen = weak.lock())
                        if (auto navigation = screen->navigationController())
                            navigation->popViewControllerAnimated(true);
                }));
            self->presentViewController(alert, true);
        });
    // A request that was not sent never answers, so the screen must not wait for it.
    if (!started)
        return;
    m_actView->startAnimating();
    m_emailTextField->resignFirstResponder();
    view()->setUserInteractionEnabled(false);
}

void PelkForgotPasswordViewController::inputTextChanged()
{
    // Both controls follow the same check, so the bar item and the button are enabled together.
    const bool complete = m_emailTextField->completed();
    if (const auto& item = navigationItem().rightBarButtonItem())
        item->setEnabled(complete);
    m_resetButton->setEnabled(complete);
}
