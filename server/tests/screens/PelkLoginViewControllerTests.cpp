// The login screen against the loopback stand-in of the site: the shared screen and its
// handler, Cancel, the enabling rule and the forgot-password button, the return key, the
// e-mail sign-in with its spinner and alert, Sign in with Apple through a scripted service,
// the links and the pushed screens.

#include "ScreenTestSupport.h"

#include "../AccountTestSupport.h"
#include "platform/auth/AuthorizationAppleIDButton.h"
#include "platform/auth/AuthorizationAppleIDCredential.h"
#include "platform/auth/AuthorizationAppleIDProvider.h"
#include "platform/auth/AuthorizationError.h"
#include "platform/auth/AuthorizationService.h"
#include "platform/foundation/Device.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "server/account/PelkEmailTextField.h"
#include "server/account/PelkForgotPasswordViewController.h"
#include "server/account/PelkInformationViewController.h"
#include "server/account/PelkLabelTextView.h"
#include "server/account/PelkLoginViewController.h"
#include "server/account/PelkPasswordTextField.h"
#include "server/account/PelkSignUpViewController.h"

#include <gtest/gtest.h>

namespace {

// Answers each request with the scripted credential or error, on a later turn.
class ScriptedAppleID : public asauth::AuthorizationService {
public:
    // Records the request, cast to an Apple ID request (null for any other kind), and its anchor,
    // then answers with the error when one is set, otherwise with an authorization built from the
    // request's provider and the scripted credential.
    void perform(std::shared_ptr<asauth::AuthorizationRequest> request, std::shared_ptr<ui::Window> anchor,
        Completion completion) override
    {
        requests.push_back(std::dynamic_pointer_cast<asauth::AuthorizationAppleIDRequest>(request));
        anchors.push_back(anchor);
        if (error)
            completion(*error);
        else
            completion(std::make_shared<asauth::Authorization>(request->provider(), credential));
    }
    // One credential object shared by all calls; tests fill in its fields before the sign-in
    // starts.
    std::shared_ptr<asauth::AuthorizationAppleIDCredential> credential =
        std::make_shared<asauth::AuthorizationAppleIDCredential>();
    // Takes precedence over the credential while set; reset() switches back to answering with the
    // credential.
    std::optional<asauth::AuthorizationError> error;
    std::vector<std::shared_ptr<asauth::AuthorizationAppleIDRequest>> requests;
    std::vector<std::shared_ptr<ui::Window>> anchors;
};

// A delegate that only holds a window, giving the non-Mac idioms a window to anchor Sign in with
// Apple on.
class WindowDelegate : public ui::ApplicationDelegate {
public:
    std::shared_ptr<ui::Window> window() const override { return m_window; }
    void setWindow(std::shared_ptr<ui::Window> window) override { m_window = std::move(window); }

private:
    std::shared_ptr<ui::Window> m_window;
};

// One handler call flattened into values; the defaulted == lets a whole vector of calls be
// compared in one check.
struct Report {
    bool success;
    std::optional<std::string> username;
    std::optional<std::string> error;
    bool operator==(const Report&) const = default;
};

class LoginScreen : public AccountTest {
protected:
    // The base setup runs first; each test then gets a fresh screen whose handler appends to
    // reports.
    void SetUp() override
    {
        AccountTest::SetUp();
        // A screen of its own per test; the shared one is tested by itself.
        screen = std::make_shared<PelkLoginViewController>();
        screen->setLoginHandler(recorder(reports));
    }
    // Undoes the process-wide changes a test may make: the idiom, the URL opener, the application
    // delegate and the shared authorization service.
    void TearDown() override
    {
        ns::Device::currentDevice().resetUserInterfaceIdiom();
        ui::Application::sharedApplication()->setURLOpenerForTesting(nullptr);
        ui::Application::sharedApplication()->setDelegate(nullptr);
        asauth::AuthorizationService::setShared(nullptr);
    }
    // The lambda keeps a reference to `into`, so that vector must outlive every call; a null user
    // is recorded as no username.
    static PelkLoginHandler recorder(std::vector<Report>& into)
    {
        return [&into](bool success, std::shared_ptr<PelkServerUserObject> user, std::optional<std::string> error) {
            into.push_back({success, user ? user->username() : std::nullopt, error});
        };
    }
    // Tapping first makes the field the first responder, so the typed text goes into it.
    void type(ui::TextField& field, const std::string& text)
    {
        stage.tap(field);
        stage.shown.backend->typeText(text);
    }
    // Only the e-mail field is cleared here; the password field empties itself when it gets the
    // focus, so typing into it replaces the old text.
    void fillIn(const std::string& email, const std::string& password)
    {
        screen->emailTextField()->setText("");
        type(*screen->emailTextField(), email);
        type(*screen->passwordTextField(), password);
    }
    bool loginEnabled() { return screen->navigationItem().rightBarButtonItem()->isEnabled(); }
    // Installs the scripted service as the shared one; TearDown removes it again.
    std::shared_ptr<ScriptedAppleID> installAppleID()
    {
        auto service = std::make_shared<ScriptedAppleID>();
        asauth::AuthorizationService::setShared(service);
        return service;
    }

    // Declared before screen and stage, so the screen and its handler are destroyed before the
    // vector the handler writes into.
    std::vector<Report> reports;
    std::shared_ptr<PelkLoginViewController> screen;
    screentest::Stage stage;
};

TEST_F(LoginScreen, SharedScreenKeepsWhatWasTypedAndReportsToTheLatestHandler)
{
    std::vector<Report> first, second;
    // Returns the one shared screen and gives it this handler.
    auto shared = PelkLoginViewController::shareWithHandler(recorder(first));
    EXPECT_EQ(sharedPelkLoginViewController, shared);
    auto logo = std::dynamic_pointer_cast<ui::ImageView>(shared->titleView());
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->frame(), cg::Rect(0, 0, 100, 40));
    EXPECT_EQ(logo->contentMode(), ui::ContentMode::ScaleAspectFit);
    EXPECT_TRUE(logo->image()) << "the logo of the PelkServer bundle";

    // Pointing the fixture's screen at the shared one lets fillIn type into it.
    screen = shared;
    stage.present(shared);
    // The password holds a space and an ampersand, and both must reach the site unchanged for the
    // sign-in below to succeed.
    fillIn("alice@example.com", "pass word&1");
    shared->navigationItem().leftBarButtonItem()->trigger(); // Cancel
    screentest::settle();
    // Cancel dismisses the navigation controller from the root.
    EXPECT_EQ(stage.root->presentedViewController(), nullptr);

    // A second call returns the same object and replaces the handler.
    EXPECT_EQ(PelkLoginViewController::shareWithHandler(recorder(second)), shared);
    screentest::Stage again;
    again.present(shared);
    // The text survives because the same instance is presented again.
    EXPECT_EQ(shared->emailTextField()->text(), "alice@example.com");
    EXPECT_EQ(shared->passwordTextField()->text(), "pass word&1");
    shared->navigationItem().rightBarButtonItem()->trigger(); // Log In
    ASSERT_TRUE(screentest::waitFor([&] { return !second.empty(); }));
    // The e-mail sign-in reports success with the typed address as the username.
    EXPECT_EQ(second, (std::vector<Report>{{true, "alice@example.com", std::nullopt}}));
    EXPECT_TRUE(first.empty()) << "Cancel calls no handler, and the first handler was replaced";
    EXPECT_EQ(again.root->presentedViewController(), again.nav) << "the caller dismisses, not the screen";
}

TEST_F(LoginScreen, TheNoticeLiesBelowTheBarAtEveryPresentation)
{
    // A list row wraps the shared screen in a navigation controller of the default, translucent
    // kind each time; the screen's view is built at the first presentation only.
    auto shared = PelkLoginViewController::shareWithHandler(recorder(reports));
    screen = shared;
    // Two presentations because the view is built only at the first one; the second checks that
    // the layout still holds.
    for (int presentation = 1; presentation <= 2; ++presentation) {
        SCOPED_TRACE(testing::Message() << "presentation " << presentation);
        screentest::Stage fresh;
        fresh.present(shared);
        auto bar = fresh.nav->navigationBar();
        // The default bar is translucent, so the screen itself makes it opaque at each
        // presentation.
        EXPECT_FALSE(bar->isTranslucent());
        // Converting to nullptr gives window coordinates, so the bar and the notice can be
        // compared directly.
        const double barBottom = bar->convertRectTo(bar->bounds(), nullptr).maxY();
        auto notice = shared->privacyTextView();
        EXPECT_GE(notice->convertRectTo(notice->bounds(), nullptr).minY(), barBottom);
        fresh.shown.backend->saveSnapshot(screentest::snapshotPath("login-presentation-" + std::to_string(presentation)));
        // Cancel dismisses the shared screen before the next stage presents it again.
        shared->navigationItem().leftBarButtonItem()->trigger(); // Cancel
        screentest::settle();
    }
}

TEST_F(LoginScreen, TextsAndLinksWithTheDefaults)
{
    stage.present(screen);
    EXPECT_EQ(screen->privacyTextView()->text(),
        "By continuing, you agree to Zem's Terms of Service and acknowledge Zem's Privacy Policy.");
    EXPECT_EQ(screen->signupTextView()->text(), "Don't have a Zem Account? Sign up");
    // Reads the link attribute at the first character of the phrase's first occurrence.
    const auto linkAt = [](PelkLabelTextView& view, const std::string& phrase) {
        const auto range = view.attributedText().rangeOfString(phrase);
        return view.attributedText().attributesAtIndex(range.location).link;
    };
    EXPECT_EQ(linkAt(*screen->privacyTextView(), "Privacy Policy"), "view://Policy");
    EXPECT_EQ(linkAt(*screen->privacyTextView(), "Terms of Service"), "view://Service");
    EXPECT_EQ(linkAt(*screen->signupTextView(), "Sign up"), "view://SignUp");
    EXPECT_EQ(screen->loginButton()->currentTitle(), "Log in with Email");
    EXPECT_EQ(screen->navigationItem().rightBarButtonItem()->title(), "Log In");
    ASSERT_TRUE(screen->appleSignInButton());
    // 700 is the stage window's height, so the Apple button's top sits 240 points above the
    // bottom, at 460.
    EXPECT_EQ(screen->appleSignInButton()->frame().minY(), 700 - 240);
    stage.snapshot("login-screen");
}

TEST_F(LoginScreen, LogInIsEnabledOnlyForAnAddressAndSixCharacters)
{
    stage.present(screen);
    // The forgot-password button is hidden by alpha 0 until the first edit.
    EXPECT_EQ(screen->forgotPasswordButton()->alpha(), 0);
    EXPECT_FALSE(loginEnabled());

    stage.tap(*screen->emailTextField());
    EXPECT_EQ(screen->forgotPasswordButton()->alpha(), 1) << "shown at the first edit";

    // Five characters are too few, six are enough, and an address with no dot after the @ fails.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"alice@example.com", "12345", false},
        {"alice@example.com", "123456", true},
        {"alice@example", "123456", false},
    };
    for (const auto& [email, password, enabled] : cases) {
        fillIn(email, password);
        EXPECT_EQ(loginEnabled(), enabled) << email << " / " << password;
        EXPECT_EQ(screen->loginButton()->isEnabled(), enabled) << email << " / " << password;
    }
    // One key that breaks the address disables both at once.
    fillIn("alice@example.com", "123456");
    type(*screen->emailTextField(), "5");
    EXPECT_FALSE(loginEnabled());
    EXPECT_FALSE(screen->loginButton()->isEnabled());
    // Once shown, the forgot-password button stays shown.
    EXPECT_EQ(screen->forgotPasswordButton()->alpha(), 1);
}

TEST_F(LoginScreen, ReturnMovesToThePasswordThenOnlyClosesTheKeyboard)
{
    stage.present(screen);
    fillIn("alice@example.com", "pass word&1");
    // Tapping the e-mail field again takes the focus away from the password field.
    stage.tap(*screen->emailTextField());
    // Return in the e-mail field moves the focus to the password field, which empties itself.
    stage.shown.backend->pressKey("\r");
    EXPECT_TRUE(screen->passwordTextField()->isFirstResponder());
    EXPECT_EQ(screen->passwordTextField()->text(), "");
    EXPECT_FALSE(loginEnabled()) << "the emptied password no longer qualifies";

    stage.shown.backend->typeText("pass word&1");
    // Return in the password field only resigns the focus.
    stage.shown.backend->pressKey("\r");
    EXPECT_FALSE(screen->passwordTextField()->isFirstResponder());
    // Leaves time for any request Return might have sent.
    screentest::settle(0.2);
    EXPECT_TRUE(m_site.requestsFor("/pelk/load").empty()) << "Return signs nobody in";
    EXPECT_TRUE(loginEnabled());
}

TEST_F(LoginScreen, FailedSignInShowsTheErrorWithTheScreenUsableAgain)
{
    stage.present(screen);
    fillIn("alice@example.com", "wrong password");
    // While the sign-in runs, the spinner animates and the screen's view ignores touches.
    stage.tap(*screen->loginButton());
    EXPECT_TRUE(screen->actView()->isAnimating());
    EXPECT_FALSE(screen->view()->isUserInteractionEnabled());
    EXPECT_TRUE(screen->navigationItem().leftBarButtonItem()->isEnabled()) << "Cancel stays usable";

    // The alert shows the site's error text, and the spinner and touch handling are restored
    // before it appears.
    ASSERT_TRUE(screentest::waitFor([&] { return stage.alert() != nullptr; }));
    EXPECT_EQ(stage.alert()->title(), "Error");
    EXPECT_EQ(stage.alert()->message(), "Wrong password.");
    EXPECT_FALSE(screen->actView()->isAnimating());
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    // A failed e-mail sign-in shows an alert and does not call the handler.
    EXPECT_TRUE(reports.empty());
    stage.snapshot("login-error");
    stage.choose("OK");
    // Both fields keep what was typed, so the user can correct it.
    EXPECT_EQ(screen->emailTextField()->text(), "alice@example.com");
    EXPECT_EQ(screen->passwordTextField()->text(), "wrong password");

    // Not reachable at all: the status text. The e-mail field first, so the next press on the
    // button is no second click of the one before the alert.
    m_site.answer("/pelk/load", 503, "");
    stage.tap(*screen->emailTextField());
    stage.tap(*screen->loginButton());
    ASSERT_TRUE(screentest::waitFor([&] { return stage.alert() != nullptr; }));
    // With an empty body the message is the HTTP status code.
    EXPECT_EQ(stage.alert()->message(), "503");
}

TEST_F(LoginScreen, LogInWhileASignInRunsChangesNothing)
{
    stage.present(screen);
    fillIn("alice@example.com", "pass word&1");
    // The delay keeps the other sign-up running while the button is tapped.
    m_site.delay("/pelk/load", 0.3);
    std::vector<Report> other;
    // Started on the shared server itself, so a request is already in flight when the screen asks.
    ASSERT_TRUE(server().signupUserName("bob@example.com", "secret1", recorder(other)));
    stage.tap(*screen->loginButton());
    // The tap is ignored: no spinner, and the view stays usable.
    EXPECT_FALSE(screen->actView()->isAnimating());
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    ASSERT_TRUE(screentest::waitFor([&] { return !other.empty(); }));
    screentest::settle(0.2);
    // No report and no alert; only the other caller's handler heard anything.
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(stage.alert(), nullptr);
}

TEST_F(LoginScreen, AppleSignInReportsOnceAndLeavesNoHandler)
{
    auto service = installAppleID();
    // The credential's user identifier comes back as the reported username.
    service->credential->user = "001234.5f3a9c.0042";
    service->credential->email = "apple@example.com";
    service->credential->fullName.emplace();
    service->credential->fullName->givenName = "Ann";
    service->credential->fullName->familyName = "Lee";
    service->credential->identityToken = std::vector<uint8_t>{'t', 'o', 'k'};
    stage.present(screen);

    stage.tap(*screen->appleSignInButton());
    EXPECT_FALSE(screen->actView()->isAnimating()) << "no spinner for Apple";
    ASSERT_TRUE(screentest::waitFor([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, (std::vector<Report>{{true, "001234.5f3a9c.0042", std::nullopt}}));
    ASSERT_EQ(service->requests.size(), 1u);
    // Both scopes are requested, e-mail first and full name second.
    EXPECT_EQ(service->requests[0]->requestedScopes(),
        (std::vector<std::string>{asauth::AuthorizationScopeEmail, asauth::AuthorizationScopeFullName}));
    EXPECT_EQ(service->anchors[0], stage.shown.window) << "the Mac idiom anchors on the first window";
    // The credential's name and e-mail reach the site as query values of one /pelk/load request.
    const auto loads = m_site.requestsFor("/pelk/load");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(FakeSite::queryValue(loads[0].target, "firstName"), "Ann");
    EXPECT_EQ(FakeSite::queryValue(loads[0].target, "email"), "apple@example.com");
    EXPECT_FALSE(screen->loginHandler()) << "cleared after the Apple answer";
    EXPECT_EQ(stage.alert(), nullptr);

    // Until the next shareWithHandler an e-mail sign-in still shows failures, and its success
    // reaches nobody.
    fillIn("alice@example.com", "wrong password");
    stage.tap(*screen->loginButton());
    ASSERT_TRUE(screentest::waitFor([&] { return stage.alert() != nullptr; }));
    stage.choose("OK");
    fillIn("alice@example.com", "pass word&1");
    stage.tap(*screen->loginButton());
    ASSERT_TRUE(screentest::waitFor([&] { return !screen->actView()->isAnimating(); }));
    screentest::settle(0.1);
    // Still one report: the later e-mail success reached no handler.
    EXPECT_EQ(reports.size(), 1u);
    // The sign-in still happened; the server's current user is the e-mail account.
    EXPECT_EQ(server().currentUser()->username(), "alice@example.com");
}

TEST_F(LoginScreen, AppleSignInFailuresShowNothing)
{
    // Off the Mac the anchor is the application delegate's window.
    ns::Device::currentDevice().setUserInterfaceIdiomForTesting(ns::UserInterfaceIdiom::Pad);
    auto delegate = std::make_shared<WindowDelegate>();
    // The delegate's window is the stage's window, so the anchor check below compares with the
    // window actually shown.
    delegate->setWindow(stage.shown.window);
    ui::Application::sharedApplication()->setDelegate(delegate);

    auto service = installAppleID();
    // A canceled error from the platform, which is only logged.
    service->error = asauth::AuthorizationError(asauth::AuthorizationError::Code::canceled, "Cancelled.");
    stage.present(screen);
    // Called directly instead of through the button, so no tap is involved.
    screen->loginWithAppleID();
    screentest::settle(0.2);
    EXPECT_TRUE(reports.empty()) << "a platform failure is only logged";
    // The handler survives a platform failure, so a later attempt can still report.
    EXPECT_TRUE(screen->loginHandler());
    EXPECT_EQ(service->anchors.at(0), stage.shown.window);

    // Refused by the server: the handler hears it, the screen shows nothing.
    service->error.reset();
    service->credential->user = "new.apple.user";
    // The site answers with status 200 but an error field, which counts as a refusal.
    m_site.answer("/pelk/load", 200, R"({"error": "Apple account refused."})");
    screen->loginWithAppleID();
    ASSERT_TRUE(screentest::waitFor([&] { return !reports.empty(); }));
    // Reported as a failure with the site's text and no username.
    EXPECT_EQ(reports, (std::vector<Report>{{false, std::nullopt, "Apple account refused."}}));
    EXPECT_EQ(stage.alert(), nullptr);
    // The handler is cleared after a server answer, whether it succeeded or failed.
    EXPECT_FALSE(screen->loginHandler());
}

TEST_F(LoginScreen, LinksOpenTheDocumentsAndSignUp)
{
    std::vector<std::string> opened;
    // URLs are recorded instead of opened.
    ui::Application::sharedApplication()->setURLOpenerForTesting([&](const std::string& url) { opened.push_back(url); });
    stage.present(screen);

    // On the Mac the documents open in the browser.
    stage.tapPhrase(*screen->privacyTextView(), "Privacy Policy");
    stage.tapPhrase(*screen->privacyTextView(), "Terms of Service");
    const std::string site = "http://127.0.0.1:" + std::to_string(m_site.port());
    EXPECT_EQ(opened, (std::vector<std::string>{site + "/static/PrivacyPolicy.pdf", site + "/static/TermsOfService.pdf"}));
    // Nothing is pushed on the Mac; the login screen stays on top.
    EXPECT_EQ(stage.nav->topViewController(), screen);

    // Elsewhere on an information page with a fixed name.
    ns::Device::currentDevice().setUserInterfaceIdiomForTesting(ns::UserInterfaceIdiom::Phone);
    const std::pair<std::string, std::string> documents[] = {
        {"Privacy Policy", "/static/PrivacyPolicy.pdf"}, {"Terms of Service", "/static/TermsOfService.pdf"}};
    // "Terms of service" differs in case from the tapped phrase, so the page's name is a fixed
    // string and not the link text.
    const std::string names[] = {"Privacy Policy", "Terms of service"};
    for (size_t i = 0; i < 2; ++i) {
        stage.tapPhrase(*screen->privacyTextView(), documents[i].first);
        screentest::settle();
        auto page = std::dynamic_pointer_cast<PelkInformationViewController>(stage.nav->topViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->infoURLString(), documents[i].second);
        EXPECT_EQ(page->infoName(), names[i]);
        stage.nav->popViewControllerAnimated(false);
    }
    // Still two: off the Mac no link goes to the URL opener.
    EXPECT_EQ(opened.size(), 2u);

    // "Sign up" pushes the sign-up screen with the login screen's settings and handler.
    stage.tapPhrase(*screen->signupTextView(), "Sign up");
    screentest::settle();
    auto signUp = std::dynamic_pointer_cast<PelkSignUpViewController>(stage.nav->topViewController());
    ASSERT_TRUE(signUp);
    EXPECT_EQ(signUp->companyName(), "Zem");
    EXPECT_EQ(signUp->signatureColor(), screen->signatureColor());
    EXPECT_EQ(signUp->policyURLString(), "/static/PrivacyPolicy.pdf");
    EXPECT_EQ(signUp->titleView(), screen->titleView());
    ASSERT_TRUE(signUp->signupHandler());
    // Calling the sign-up handler directly shows that it forwards to the login handler.
    signUp->signupHandler()(true, nullptr, std::nullopt);
    EXPECT_EQ(reports.size(), 1u) << "the login handler current at the push";
}

TEST_F(LoginScreen, ForgotPasswordPushesTheResetScreen)
{
    stage.present(screen);
    // The first edit shows the forgot-password button, which has alpha 0 until then and so could
    // not be tapped before.
    stage.tap(*screen->emailTextField());
    stage.tap(*screen->forgotPasswordButton());
    screentest::settle();
    auto reset = std::dynamic_pointer_cast<PelkForgotPasswordViewController>(stage.nav->topViewController());
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->loginColor(), screen->loginColor());
    EXPECT_EQ(reset->boardColor(), screen->boardColor());
    EXPECT_EQ(reset->boardCurrentColor(), screen->boardCurrentColor());
    // Under the translucent bar in the reset test the same label starts at 54, so the opaque bar
    // moves it up by its 44-point height.
    EXPECT_EQ(reset->hearderLabel()->frame().minY(), 10) << "the login screen made the bar opaque";
}

} // namespace
