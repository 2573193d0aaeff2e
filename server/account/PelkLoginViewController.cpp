/*
 * Runs the sign-in screen. A scroll view stacks a privacy notice, e-mail and password fields, an
 * e-mail login button with a spinner, a hidden forgot-password button, the Sign in with Apple
 * button and a sign-up text. Each element is placed from the bottom of the one above it. Text
 * changes, observed only while the screen is shown, enable the two login controls once both fields
 * are complete. E-mail login goes through PelkAccountScreenParts to PelkServer, and Apple sign-in
 * goes through the authorization controller to pelkiOSUserLoad. Either way the stored handler is
 * called at most once per handler set.
 */
#include "server/account/PelkLoginViewController.h"

#include "platform/auth/AuthorizationAppleIDButton.h"
#include "platform/auth/AuthorizationAppleIDCredential.h"
#include "platform/auth/AuthorizationAppleIDProvider.h"
#include "platform/auth/AuthorizationError.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "server/account/PelkAccountScreenParts.h"
#include "server/account/PelkEmailTextField.h"
#include "server/account/PelkForgotPasswordViewController.h"
#include "server/account/PelkLabelTextView.h"
#include "server/account/PelkLocalizedString.h"
#include "server/account/PelkPasswordTextField.h"
#include "server/account/PelkSignUpViewController.h"
#include "server/account/UIButtonPelk.h"
#include "server/client/PelkServer.h"

#include <algorithm>

using Parts = PelkAccountScreenParts;

// Created by the first shareWithHandler and never released here, so every later call reuses the
// same screen and its built views.
std::shared_ptr<PelkLoginViewController> sharedPelkLoginViewController;

namespace {

// Loads logo.png from PelkServer.bundle inside the main bundle. If any step is missing, an empty
// clear 100×40 image view comes back.
std::shared_ptr<ui::View> logoView()
{
    auto logo = ui::ImageView::make(cg::Rect(0, 0, 100, 40));
    logo->setContentMode(ui::ContentMode::ScaleAspectFit);
    logo->setBackgroundColor(cg::Color::clearColor());
    if (auto folder = ns::Bundle::mainBundle().pathForResource("PelkServer", "bundle"))
        if (auto bundle = ns::Bundle::bundleWithPath(*folder))
            if (auto file = bundle->pathForResource("logo", "png"))
                logo->setImage(cg::Image::imageWithContentsOfFile(*file));
    return logo;
}

// Renders an unset text as "(null)" for the logs.
std::string described(const std::optional<std::string>& text)
{
    return text.value_or("(null)");
}

// Reads the credential's bytes as UTF-8 text. Unset bytes stay unset.
std::optional<std::string> utf8Text(const std::optional<std::vector<uint8_t>>& bytes)
{
    if (!bytes)
        return std::nullopt;
    return ns::stringFromUTF8(*bytes);
}

} // namespace

// The handler is replaced on every call, but the title view is set only when the instance is first
// made.
std::shared_ptr<PelkLoginViewController> PelkLoginViewController::shareWithHandler(PelkLoginHandler handler)
{
    if (!sharedPelkLoginViewController) {
        sharedPelkLoginViewController = std::make_shared<PelkLoginViewController>();
        sharedPelkLoginViewController->setTitleView(logoView());
    }
    sharedPelkLoginViewController->setLoginHandler(std::move(handler));
    return sharedPelkLoginViewController;
}

// viewDidLoad reads these values, so changes made after the view has loaded do not reach the views
// it built.
PelkLoginViewController::PelkLoginViewController()
    : m_companyName("Zem")
    , m_boardColor(cg::Color(0.73, 0.73, 0.75, 1))
    , m_boardCurrentColor(cg::Color(0.22, 0.51, 0.55, 1))
    , m_signatureColor(cg::Color(0.32, 0.67, 0.76, 1))
    , m_loginColor(cg::Color(0.88, 0.29, 0.26, 1))
    , m_policyURLString("/static/PrivacyPolicy.pdf")
    , m_serviceURLString("/static/TermsOfService.pdf")
{
}

PelkLoginViewController::~PelkLoginViewController()
{
    // Removes the text-change observer even if the screen is destroyed while still shown.
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

// Requires the controller to be owned by a shared_ptr; the buttons and observers take this
// pointer.
std::shared_ptr<PelkLoginViewController> PelkLoginViewController::sharedSelf()
{
    return std::dynamic_pointer_cast<PelkLoginViewController>(shared_from_this());
}

void PelkLoginViewController::loadView()
{
    // A scroll view lets the form scroll when it is taller than the window. Its content size is
    // set at the end of viewDidLoad.
    setView(ui::ScrollView::make(ui::Screen::mainScreen().bounds()));
}

void PelkLoginViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    auto self = sharedSelf();
    if (m_titleView)
        navigationItem().setTitleView(m_titleView);
    view()->setBackgroundColor(cg::Color::whiteColor());
    const double w = view()->bounds().width(), h = view()->bounds().height();

    // Log In starts disabled. It is enabled only by inputTextChanged once both fields report
    // complete.
    auto logIn = ui::BarButtonItem::make(PelkLocalizedString("Log In"), ui::BarButtonItemStyle::Done,
        ui::BarButtonItem::target(self, &PelkLoginViewController::login));
    logIn->setEnabled(false);
    navigationItem().setRightBarButtonItem(logIn);
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::makeSystem(ui::BarButtonSystemItem::Cancel,
        ui::BarButtonItem::target(self, &PelkLoginViewController::cancel)));
    // Keeps the bar opaque so the form starts below it. viewWillAppear sets this again on each
    // appearance.
    if (auto navigation = navigationController())
        navigation->navigationBar()->setTranslucent(false);

    m_privacyTextView = Parts::privacyNotice(cg::Rect(10, 15, w - 20, 50), m_companyName, m_signatureColor);
    m_privacyTextView->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
    m_privacyTextView->setScrollEnabled(false);
    m_privacyTextView->setDelegate(self);
    view()->addSubview(m_privacyTextView);

    // With the notice's 50-point height, the e-mail field gets y 70–114, the password 124–168, the
    // login button 178–222 and the forgot button 232–276.
    m_emailTextField = PelkEmailTextField::make(cg::Rect(10, m_privacyTextView->frame().maxY() + 5, w - 20, 44));
    Parts::addField(m_emailTextField, *view(), m_boardColor, m_boardCurrentColor, self);

    m_passwordTextField = PelkPasswordTextField::make(cg::Rect(10, m_emailTextField->frame().maxY() + 10, w - 20, 44));
    Parts::addField(m_passwordTextField, *view(), m_boardColor, m_boardCurrentColor, self);

    const cg::Rect email = m_emailTextField->frame();
    m_loginButton = Parts::actionButton(cg::Rect(email.minX(), m_passwordTextField->frame().maxY() + 10, email.width(), 44),
        PelkLocalizedString("Log in with Email"));
    m_loginButton->setTitleColor(cg::Color::whiteColor(), ui::ControlState::Normal);
    // The disabled state shows the light background. The normal state gets loginColor only when
    // one is set, and otherwise keeps the button's own background.
    UIButtonPelk::setBackgroundColor(*m_loginButton, Parts::lightBackground, ui::ControlState::Disabled);
    if (m_loginColor)
        UIButtonPelk::setBackgroundColor(*m_loginButton, *m_loginColor, ui::ControlState::Normal);
    m_loginButton->addTarget(self, &PelkLoginViewController::login, ui::ControlEvents::TouchUpInside);
    view()->addSubview(m_loginButton);

    m_actView = ui::ActivityIndicatorView::make(ui::ActivityIndicatorViewStyle::Medium);
    Parts::placeSpinner(m_actView, *m_loginButton);

    m_forgotPasswordButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_forgotPasswordButton->setAutoresizingMask(
        ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleBottomMargin);
    m_forgotPasswordButton->setFrame(cg::Rect(email.minX(), m_loginButton->frame().maxY() + 10, email.width(), 44));
    m_forgotPasswordButton->addTarget(self, &PelkLoginViewController::forgotPassword, ui::ControlEvents::TouchUpInside);
    m_forgotPasswordButton->setTitleColor(m_signatureColor, ui::ControlState::Normal);
    m_forgotPasswordButton->setTitle(PelkLocalizedString("Forgot your password?"), ui::ControlState::Normal);
    m_forgotPasswordButton->titleLabel()->setFont(cg::Font::fontWithName("PingFangSC-Medium", 16));
    // Hidden until the first text change or the first field to begin editing, and never hidden
    // again.
    m_forgotPasswordButton->setAlpha(0);
    view()->addSubview(m_forgotPasswordButton);

    // The Apple button is made only once per controller. It is kept at least 10 points below the
    // forgot button, so at least at y 286 with the layout above.
    if (!m_appleSignInButton) {
        m_appleSignInButton = asauth::AuthorizationAppleIDButton::make();
        m_appleSignInButton->addTarget(self, &PelkLoginViewController::loginWithAppleID, ui::ControlEvents::TouchUpInside);
        // Never over the buttons above it, when the screen loads in a short window.
        const double y = std::max(Parts::bottomLine(*this, h, 240, 110), m_forgotPasswordButton->frame().maxY() + 10);
        m_appleSignInButton->setFrame(cg::Rect(10, y, w - 20, 44));
        m_appleSignInButton->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
        view()->addSubview(m_appleSignInButton);
    }

    // The sign-up text keeps at least 31 points below the Apple button. A button ending at 330
    // puts it at 361 or lower.
    const double signupY = std::max(Parts::bottomLine(*this, h, 165, 45), m_appleSignInButton->frame().maxY() + 31);
    m_signupTextView = PelkLabelTextView::make(cg::Rect(10, signupY, w - 20, 34));
    m_signupTextView->setDelegate(self);
    const std::string signUp = PelkLocalizedString("Sign up");
    m_signupTextView->setFormattedText(
        Parts::fill(PelkLocalizedString("Don't have a %@ Account? %@"), {m_companyName.value_or(""), signUp}));
    m_signupTextView->setSignatureColor(m_signatureColor);
    m_signupTextView->setShowsVerticalScrollIndicator(false);
    m_signupTextView->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
    m_signupTextView->setTextColor(Parts::noticeTextColor);
    m_signupTextView->setFont(cg::Font::fontWithName("PingFangSC-Light", 16));
    m_signupTextView->setLinksDictionary({{"view://SignUp", signUp}});
    m_signupTextView->refresh();
    view()->addSubview(m_signupTextView);

    // The content height is the lowest subview bottom plus 15, so a form ending at 600 scrolls to
    // 615. A width of 0 leaves only vertical scrolling.
    double bottom = 0;
    for (auto& subview : view()->subviews())
        bottom = std::max(bottom, subview->frame().maxY());
    if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(view()))
        scroll->setContentSize({0, bottom + 15});
}

void PelkLoginViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    if (auto navigation = navigationController())
        navigation->navigationBar()->setTranslucent(false);
}

void PelkLoginViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    // Registered on each appearance and removed on disappearance. The weak capture keeps the
    // notification centre from holding the screen alive.
    std::weak_ptr<PelkLoginViewController> weak = sharedSelf();
    ns::NotificationCenter::defaultCenter().addObserver(this, ui::TextFieldTextDidChangeNotification,
        [weak](const ns::Notification&) {
            if (auto self = weak.lock())
                self->inputTextChanged();
        });
}

void PelkLoginViewController::viewWillDisappear(bool animated)
{
    ui::ViewController::viewWillDisappear(animated);
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

void PelkLoginViewController::loginWithAppleID()
{
    auto provider = asauth::AuthorizationAppleIDProvider::make();
    auto request = provider->createRequest();
    // Asks for e-mail and full name. The answer arrives in didCompleteWithAuthorization or
    // didCompleteWithError.
    request->setRequestedScopes({asauth::AuthorizationScopeEmail, asauth::AuthorizationScopeFullName});
    auto controller = std::make_shared<asauth::AuthorizationController>(
        std::vector<std::shared_ptr<asauth::AuthorizationRequest>>{request});
    auto self = sharedSelf();
    // The delegate and the presentation context provider both get weak references to this screen.
    controller->setDelegate(std::weak_ptr<asauth::AuthorizationControllerDelegate>(self));
    controller->setPresentationContextProvider(
        std::weak_ptr<asauth::AuthorizationControllerPresentationContextProviding>(self));
    controller->performRequests();
}

void PelkLoginViewController::cancel()
{
    // Cancelling dismisses the screen and leaves the login handler uncalled.
    dismissViewControllerAnimated(true);
}

void PelkLoginViewController::login()
{
    auto self = sharedSelf();
    // The last closure reads m_loginHandler only when it is called. So a handler set by a later
    // shareWithHandler is the one it returns.
    Parts::runSignInRequest(self, m_actView,
        [&](PelkLoginHandler answer) {
            return PelkServer::shareServer()->loginUserName(m_emailTextField->text(), m_passwordTextField->text(),
                std::move(answer));
        },
        [self] { return self->m_loginHandler; });
}

void PelkLoginViewController::forgotPassword()
{
    // The reset screen gets this screen's colours and title view. It is pushed only when there is
    // a navigation controller.
    auto reset = std::make_shared<PelkForgotPasswordViewController>();
    reset->setBoardColor(m_boardColor);
    reset->setBoardCurrentColor(m_boardCurrentColor);
    reset->setLoginColor(m_loginColor);
    reset->setTitleView(m_titleView);
    if (auto navigation = navigationController())
        navigation->pushViewController(reset, true);
}

void PelkLoginViewController::signup()
{
    auto screen = std::make_shared<PelkSignUpViewController>();
    screen->setCompanyName(m_companyName);
    screen->setBoardColor(m_boardColor);
    screen->setBoardCurrentColor(m_boardCurrentColor);
    screen->setSignatureColor(m_signatureColor);
    screen->setPolicyURLString(m_policyURLString);
    screen->setServiceURLString(m_serviceURLString);
    screen->setTitleView(m_titleView);
    // Sign-up reports through the same handler as login.
    screen->setSignupHandler(m_loginHandler);
    if (auto navigation = navigationController())
        navigation->pushViewController(screen, true);
}

void PelkLoginViewController::openPolicy()
{
    // The document titles are passed as fixed English, not through PelkLocalizedString.
    Parts::openDocument(*this, m_policyURLString, "Privacy Policy");
}

void PelkLoginViewController::openService()
{
    Parts::openDocument(*this, m_serviceURLString, "Terms of service");
}

bool PelkLoginViewController::textFieldShouldBeginEditing(ui::TextField&)
{
    // Starting to edit shows the forgot-password button and refreshes the login controls before
    // anything is typed.
    inputTextChanged();
    return true;
}

bool PelkLoginViewController::textFieldShouldReturn(ui::TextField& textField)
{
    // Return in the e-mail field moves to the password field. Return in the password field only
    // hides the keyboard and does not log in.
    if (&textField == m_emailTextField.get())
        m_passwordTextField->becomeFirstResponder();
    else if (&textField == m_passwordTextField.get())
        m_passwordTextField->resignFirstResponder();
    return true;
}

void PelkLoginViewController::inputTextChanged()
{
    m_forgotPasswordButton->setAlpha(1);
    const bool complete = m_emailTextField->completed() && m_passwordTextField->completed();
    // The bar item and the button always take the same enabled state.
    if (const auto& item = navigationItem().rightBarButtonItem())
        item->setEnabled(complete);
    m_loginButton->setEnabled(complete);
}

bool PelkLoginViewController::shouldInteractWithURL(ui::TextView&, const std::string& url, cg::TextRange,
    ui::TextItemInteraction)
{
    // Links other than these three addresses do nothing. Returning false keeps the text view from
    // opening the address itself.
    if (url == "view://Policy")
        openPolicy();
    else if (url == "view://Service")
        openService();
    else if (url == "view://SignUp")
        signup();
    return false;
}

void PelkLoginViewController::didCompleteWithAuthorization(asauth::AuthorizationController&,
    std::shared_ptr<asauth::Authorization> authorization)
{
    // No authorization, or a credential that is not an Apple ID credential, ends here with the
    // handler untouched.
    auto credential = authorization
        ? std::dynamic_pointer_cast<asauth::AuthorizationAppleIDCredential>(authorization->credential()) : nullptr;
    if (!credential)
        return;
    const std::optional<std::string> givenName = credential->fullName ? credential->fullName->givenName : std::nullopt;
    const std::optional<std::string> familyName = credential->fullName ? credential->fullName->familyName : std::nullopt;
    std::string scopes;
    // Scopes are joined with ", ", so scopes a and b log as "Scope:(a, b)".
    for (const auto& scope : credential->authorizedScopes)
        scopes += (scopes.empty() ? "" : ", ") + scope;
    ns::log("Email:%s", described(credential->email).c_str());
    ns::log("firstName:%s", described(givenName).c_str());
    ns::log("lastName:%s", described(familyName).c_str());
    ns::log("Scope:(%s)", scopes.c_str());

    auto self = sharedSelf();
    // The identity token and authorization code are passed as UTF-8 text. The name parts and
    // e-mail may be unset.
    PelkServer::shareServer()->pelkiOSUserLoad(credential->user, utf8Text(credential->identityToken),
        utf8Text(credential->authorizationCode), givenName, familyName, credential->email,
        [self](bool success, std::shared_ptr<PelkServerUserObject> user, std::optional<std::string> error) {
            // The handler is moved out and cleared before it is called, so a second answer finds
            // none and returns. Capturing self strongly keeps the screen alive until the server
            // answers.
            if (!self->m_loginHandler)
                return;
            auto handler = std::move(self->m_loginHandler);
            self->m_loginHandler = nullptr;
            // A failure passes no user and the server's error text.
            if (success)
                handler(true, user, std::nullopt);
            else
                handler(false, nullptr, error);
        });
}

void PelkLoginViewController::didCompleteWithError(asauth::AuthorizationController&, const asauth::AuthorizationError& error)
{
    // An authorization error is only logged. The screen stays and the handler is not called.
    ns::log("Error:%s", error.description().c_str());
}

std::shared_ptr<ui::Window> PelkLoginViewController::presentationAnchorForAuthorizationController(
    asauth::AuthorizationController&)
{
    // On Mac the anchor is the application's first window, or null when it has none. Elsewhere it
    // is the application delegate's window, or null without a delegate.
    auto application = ui::Application::sharedApplication();
    if (ns::Device::currentDevice().userInterfaceIdiom() == ns::UserInterfaceIdiom::Mac) {
        const auto windows = application->windows();
        return windows.empty() ? nullptr : windows.front();
    }
    const auto& delegate = application->delegate();
    return delegate ? delegate->window() : nullptr;
}
