/*
 * Shows the sign-up screen. viewDidLoad stacks a privacy notice, the e-mail and password fields, a
 * Sign up button with a spinner, and a footer notice, each placed from the frame above it; a Sign
 * up bar item starts disabled beside the button. While the screen is visible, text-change
 * notifications keep both Sign up controls enabled only while both fields are complete. signup
 * hands PelkServer's sign-up call to a shared request helper, together with the spinner and a
 * getter for m_signupHandler. The notice's links open the policy and terms documents.
 */
#include "server/account/PelkSignUpViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "server/account/PelkAccountScreenParts.h"
#include "server/account/PelkEmailTextField.h"
#include "server/account/PelkLabelTextView.h"
#include "server/account/PelkLocalizedString.h"
#include "server/account/PelkPasswordTextField.h"
#include "server/account/UIButtonPelk.h"
#include "server/client/PelkServer.h"

using Parts = PelkAccountScreenParts;

PelkSignUpViewController::~PelkSignUpViewController()
{
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

void PelkSignUpViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    // The controller must be owned by a shared pointer; the targets and delegates below are bound
    // to self.
    auto self = std::dynamic_pointer_cast<PelkSignUpViewController>(shared_from_this());
    if (m_titleView)
        navigationItem().setTitleView(m_titleView);
    view()->setBackgroundColor(cg::Color::whiteColor());
    // The sizes are read once at load; the notice and footer follow later width changes through
    // their masks.
    const double w = view()->bounds().width(), h = view()->bounds().height();

    auto item = ui::BarButtonItem::make(PelkLocalizedString("Sign up"), ui::BarButtonItemStyle::Done,
        ui::BarButtonItem::target(self, &PelkSignUpViewController::signup));
    // Only inputTextChanged enables it, once both fields are complete.
    item->setEnabled(false);
    navigationItem().setRightBarButtonItem(item);
    if (auto navigation = navigationController())
        navigation->navigationBar()->setTranslucent(false);

    m_privacyTextView = Parts::privacyNotice(cg::Rect(10, 10, w - 20, 44), m_companyName, m_signatureColor);
    m_privacyTextView->setShowsVerticalScrollIndicator(false);
    m_privacyTextView->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
    m_privacyTextView->setDelegate(self);
    view()->addSubview(m_privacyTextView);

    // With the notice at its 44-point height: notice 10–54, e-mail 59–103, password 113–157,
    // button 167–211.
    m_emailTextField = PelkEmailTextField::make(cg::Rect(10, m_privacyTextView->frame().maxY() + 5, w - 20, 44));
    Parts::addField(m_emailTextField, *view(), m_boardColor, m_boardCurrentColor, self);

    m_passwordTextField = PelkPasswordTextField::make(cg::Rect(10, m_emailTextField->frame().maxY() + 10, w - 20, 44));
    Parts::addField(m_passwordTextField, *view(), m_boardColor, m_boardCurrentColor, self);

    const cg::Rect email = m_emailTextField->frame();
    m_signupButton = Parts::actionButton(
        cg::Rect(email.minX(), m_passwordTextField->frame().maxY() + 10, email.width(), 44), PelkLocalizedString("Sign up"));
    m_signupButton->setTitleColor(cg::Color::blackColor(), ui::ControlState::Normal);
    // Disabled, the button loses its background; enabled, it shows the light one.
    UIButtonPelk::setBackgroundColor(*m_signupButton, cg::Color::clearColor(), ui::ControlState::Disabled);
    UIButtonPelk::setBackgroundColor(*m_signupButton, Parts::lightBackground, ui::ControlState::Normal);
    m_signupButton->layer()->setBorderColor(m_boardColor.value_or(cg::Color::clearColor()));
    m_signupButton->layer()->setBorderWidth(1);
    m_signupButton->addTarget(self, &PelkSignUpViewController::signup, ui::ControlEvents::TouchUpInside);
    view()->addSubview(m_signupButton);

    m_actView = ui::ActivityIndicatorView::make(ui::ActivityIndicatorViewStyle::Medium);
    Parts::placeSpinner(m_actView, *m_signupButton);

    m_footerTextView = PelkLabelTextView::make(cg::Rect(10, Parts::bottomLine(*this, h, 165, 45), w - 20, 34));
    m_footerTextView->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
    m_footerTextView->setFormattedText(PelkLocalizedString("Don't worry, we won't post without your permission."));
    m_footerTextView->setSignatureColor(m_signatureColor);
    m_footerTextView->setTextColor(Parts::noticeTextColor);
    m_footerTextView->refresh();
    view()->addSubview(m_footerTextView);
}

void PelkSignUpViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    std::weak_ptr<PelkSignUpViewController> weak = std::dynamic_pointer_cast<PelkSignUpViewController>(shared_from_this());
    // The observer lives only from appearing to viewWillDisappear, so edits are tracked only while
    // the screen is visible; the weak capture keeps the center from holding the screen.
    ns::NotificationCenter::defaultCenter().addObserver(this, ui::TextFieldTextDidChangeNotification,
        [weak](const ns::Notification&) {
            if (auto self = weak.lock())
                self->inputTextChanged();
        });
}

void PelkSignUpViewController::viewWillDisappear(bool animated)
{
    ui::ViewController::viewWillDisappear(animated);
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

void PelkSignUpViewController::signup()
{
    auto self = std::dynamic_pointer_cast<PelkSignUpViewController>(shared_from_this());
    Parts::runSignInRequest(self, m_actView,
        [&](PelkLoginHandler answer) {
            return PelkServer::shareServer()->signupUserName(m_emailTextField->text(), m_passwordTextField->text(),
                std::move(answer));
        },
        [self] { return self->m_signupHandler; });
}

void PelkSignUpViewController::openPolicy()
{
    Parts::openDocument(*this, m_policyURLString, std::nullopt);
}

void PelkSignUpViewController::openService()
{
    Parts::openDocument(*this, m_serviceURLString, std::nullopt);
}

bool PelkSignUpViewController::shouldInteractWithURL(ui::TextView&, const std::string& url, cg::TextRange,
    ui::TextItemInteraction)
{
    if (url == "view://Policy")
        openPolicy();
    else if (url == "view://Service")
        openService();
    return true;
}

bool PelkSignUpViewController::textFieldShouldBeginEditing(ui::TextField&)
{
    // Runs the enabling rule as a field is entered, before any typing.
    inputTextChanged();
    return true;
}

bool PelkSignUpViewController::textFieldShouldReturn(ui::TextField& textField)
{
    // Return on the e-mail field moves the focus to the password field, which empties it; return
    // on the password field only closes the keyboard and does not sign up.
    if (&textField == m_emailTextField.get())
        m_passwordTextField->becomeFirstResponder();
    else if (&textField == m_passwordTextField.get())
        m_passwordTextField->resignFirstResponder();
    return true;
}

void PelkSignUpViewController::inputTextChanged()
{
    // Example: a complete address and "abc12" (5 units) keep both controls disabled; a sixth
    // character enables them.
    const bool complete = m_emailTextField->completed() && m_passwordTextField->completed();
    if (const auto& item = navigationItem().rightBarButtonItem())
        item->setEnabled(complete);
    // The bar item is checked because it may be absent; the button always exists after
    // viewDidLoad.
    m_signupButton->setEnabled(complete);
}
