// The sign-up and password-reset screens against the loopback stand-in of the site: the
// enabling rules, the requests they send, the spinner and the blocked view while one runs,
// the handler and the alerts, and the documents behind the sign-up screen's links.

#include "ScreenTestSupport.h"

#include "../AccountTestSupport.h"
#include "platform/foundation/Device.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "server/account/PelkEmailTextField.h"
#include "server/account/PelkForgotPasswordViewController.h"
#include "server/account/PelkInformationViewController.h"
#include "server/account/PelkLabelTextView.h"
#include "server/account/PelkPasswordTextField.h"
#include "server/account/PelkSignUpViewController.h"

#include <gtest/gtest.h>

namespace {

// Presents each screen pushed over a plain first screen, as the login screen pushes them, against
// the same loopback site as the login tests.
class AccountScreen : public AccountTest {
protected:
    // Restores the process-wide idiom and URL opener that the link test changes.
    void TearDown() override
    {
        ns::Device::currentDevice().resetUserInterfaceIdiom();
        ui::Application::sharedApplication()->setURLOpenerForTesting(nullptr);
    }
    // Pushes `screen` over a first screen, as the login screen does.
    void show(const std::shared_ptr<ui::ViewController>& screen)
    {
        // A plain root screen below gives the pushed screen a back item and somewhere to return
        // to.
        stage.present(std::make_shared<ui::ViewController>());
        stage.nav->pushViewController(screen, false);
        screentest::settle();
    }
    void type(ui::TextField& field, const std::string& text)
    {
        stage.tap(field);
        stage.shown.backend->typeText(text);
    }
    // The same settings the login screen passes on when it pushes sign-up; the colours are only
    // compared or drawn.
    std::shared_ptr<PelkSignUpViewController> signUpScreen()
    {
        auto screen = std::make_shared<PelkSignUpViewController>();
        screen->setCompanyName("Zem");
        screen->setBoardColor(cg::Color(0.73, 0.73, 0.75, 1));
        screen->setBoardCurrentColor(cg::Color(0.22, 0.51, 0.55, 1));
        screen->setSignatureColor(cg::Color(0.32, 0.67, 0.76, 1));
        screen->setPolicyURLString("/static/PrivacyPolicy.pdf");
        screen->setServiceURLString("/static/TermsOfService.pdf");
        return screen;
    }
    std::shared_ptr<PelkForgotPasswordViewController> resetScreen()
    {
        auto screen = std::make_shared<PelkForgotPasswordViewController>();
        screen->setBoardColor(cg::Color(0.73, 0.73, 0.75, 1));
        screen->setBoardCurrentColor(cg::Color(0.22, 0.51, 0.55, 1));
        screen->setLoginColor(cg::Color(0.88, 0.29, 0.26, 1));
        return screen;
    }
    std::string siteAddress(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_site.port()) + path;
    }

    screentest::Stage stage;
};

// One row of the enabling table: what is typed and whether sign-up should be allowed.
struct Typed {
    const char* email;
    const char* password;
    bool enabled;
};

TEST_F(AccountScreen, SignUpIsEnabledOnlyForAnAddressAndSixCharacters)
{
    auto screen = signUpScreen();
    show(screen);
    auto item = screen->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(item);
    // Both the bar item and the button start disabled, before anything is typed.
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(screen->signupButton()->isEnabled());

    // An address without a dot, five characters, a valid pair, and a one-letter last part after
    // the dot; only the third is accepted.
    const Typed cases[] = {
        {"new@example", "secret1", false},
        {"new@example.com", "12345", false},
        {"new@example.com", "123456", true},
        {"new@example.c", "123456", false},
    };
    for (const auto& c : cases) {
        // Only the e-mail is cleared explicitly; the password field empties itself on focus.
        screen->emailTextField()->setText("");
        type(*screen->emailTextField(), c.email);
        type(*screen->passwordTextField(), c.password); // the focus empties it first
        EXPECT_EQ(item->isEnabled(), c.enabled) << c.email << " / " << c.password;
        EXPECT_EQ(screen->signupButton()->isEnabled(), c.enabled) << c.email << " / " << c.password;
    }
    // Back in the password field, which empties itself: disabled again at once.
    stage.tap(*screen->emailTextField());
    stage.tap(*screen->passwordTextField());
    // Focusing the password field empties it, so the rule fails at once.
    EXPECT_FALSE(item->isEnabled());
}

TEST_F(AccountScreen, SignUpReportsTheNewAccountAndStaysUp)
{
    auto screen = signUpScreen();
    std::vector<std::string> reported;
    screen->setSignupHandler([&](bool success, std::shared_ptr<PelkServerUserObject> user, std::optional<std::string> error) {
        reported.push_back(std::string(success ? "yes " : "no ") + (user ? user->username().value_or("?") : "none") +
            (error ? " " + *error : ""));
    });
    show(screen);
    type(*screen->emailTextField(), "new@example.com");
    type(*screen->passwordTextField(), "secret1");
    stage.tap(*screen->signupButton());

    // While the request runs, the spinner animates and the view ignores touches.
    EXPECT_TRUE(screen->actView()->isAnimating());
    EXPECT_FALSE(screen->view()->isUserInteractionEnabled());
    ASSERT_TRUE(screentest::waitFor([&] { return !reported.empty(); }));
    EXPECT_EQ(reported, (std::vector<std::string>{"yes new@example.com"}));
    EXPECT_FALSE(screen->actView()->isAnimating());
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    // A successful sign-up leaves the screen on top; nothing pops it.
    EXPECT_EQ(stage.nav->topViewController(), screen);
    EXPECT_EQ(stage.alert(), nullptr);

    const auto loads = m_site.requestsFor("/pelk/load");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(FakeSite::queryValue(loads[0].target, "email"), "new@example.com");
    // Sign-up uses the same /pelk/load path as sign-in, marked with create=true.
    EXPECT_EQ(FakeSite::queryValue(loads[0].target, "create"), "true");
}

TEST_F(AccountScreen, SignUpRefusedShowsTheErrorAndKeepsTheFields)
{
    auto screen = signUpScreen();
    bool called = false;
    // Generic parameters, since only the fact of a call matters here.
    screen->setSignupHandler([&](bool, auto, auto) { called = true; });
    show(screen);
    type(*screen->emailTextField(), "alice@example.com"); // taken, with another password
    type(*screen->passwordTextField(), "secret1");
    // The bar item starts the same sign-up as the button.
    screen->navigationItem().rightBarButtonItem()->trigger();

    ASSERT_TRUE(screentest::waitFor([&] { return stage.alert() != nullptr; }));
    EXPECT_EQ(stage.alert()->title(), "Error");
    // The site answers a taken address with another password as a wrong password.
    EXPECT_EQ(stage.alert()->message(), "Wrong password.");
    EXPECT_FALSE(screen->actView()->isAnimating());
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    // The refused sign-up shows an alert and does not call the handler.
    EXPECT_FALSE(called);
    stage.snapshot("sign-up-error");
    stage.choose("OK");
    EXPECT_EQ(stage.alert(), nullptr);
    EXPECT_EQ(screen->emailTextField()->text(), "alice@example.com");
    EXPECT_EQ(screen->passwordTextField()->text(), "secret1");
}

TEST_F(AccountScreen, SignUpWhileASignInRunsChangesNothingAndNoHandlerIsLeftWaiting)
{
    auto screen = signUpScreen();
    show(screen);
    type(*screen->emailTextField(), "new@example.com");
    type(*screen->passwordTextField(), "secret1");

    m_site.delay("/pelk/load", 0.3);
    bool first = false;
    // A sign-in started on the shared server is still in flight when the sign-up button is tapped.
    ASSERT_TRUE(server().loginUserName("alice@example.com", "pass word&1", [&](bool, auto, auto) { first = true; }));
    // The tap is ignored: no spinner and no blocked view.
    stage.tap(*screen->signupButton());
    EXPECT_FALSE(screen->actView()->isAnimating());
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    ASSERT_TRUE(screentest::waitFor([&] { return first; }));
    screentest::settle(0.2);
    EXPECT_EQ(stage.alert(), nullptr);
    // Only the sign-in reached the site; the refused sign-up sent nothing.
    EXPECT_EQ(m_site.requestsFor("/pelk/load").size(), 1u);

    // With no handler set, a sign-up only runs the spinner.
    m_site.delay("/pelk/load", 0);
    // No handler was set in this test, so the successful sign-up only stops the spinner.
    stage.tap(*screen->signupButton());
    EXPECT_TRUE(screen->actView()->isAnimating());
    ASSERT_TRUE(screentest::waitFor([&] { return !screen->actView()->isAnimating(); }));
    EXPECT_EQ(stage.nav->topViewController(), screen);
    EXPECT_EQ(stage.alert(), nullptr);
}

TEST_F(AccountScreen, SignUpLinksOpenTheDocuments)
{
    std::vector<std::string> opened;
    ui::Application::sharedApplication()->setURLOpenerForTesting([&](const std::string& url) { opened.push_back(url); });

    // Off the Mac: an information page without a name is pushed.
    ns::Device::currentDevice().setUserInterfaceIdiomForTesting(ns::UserInterfaceIdiom::Phone);
    auto screen = signUpScreen();
    show(screen);
    EXPECT_EQ(screen->privacyTextView()->text(),
        "By continuing, you agree to Zem's Terms of Service and acknowledge Zem's Privacy Policy.");
    stage.tapPhrase(*screen->privacyTextView(), "Terms of Service");
    screentest::settle();
    auto page = std::dynamic_pointer_cast<PelkInformationViewController>(stage.nav->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->infoURLString(), "/static/TermsOfService.pdf");
    // The sign-up screen pushes its page without a name, unlike the login screen.
    EXPECT_EQ(page->infoName(), std::nullopt);
    EXPECT_TRUE(opened.empty()) << "off the Mac nothing goes to the browser";

    // On the Mac: the browser, with the server's full address.
    ns::Device::currentDevice().setUserInterfaceIdiomForTesting(ns::UserInterfaceIdiom::Mac);
    // The pushed page is popped so that the next check sees the sign-up screen on top.
    stage.nav->popViewControllerAnimated(false);
    screentest::settle();
    // Called directly; on the Mac it hands the full address to the URL opener and pushes nothing.
    screen->openPolicy();
    EXPECT_EQ(opened, (std::vector<std::string>{siteAddress("/static/PrivacyPolicy.pdf")}));
    EXPECT_EQ(stage.nav->topViewController(), screen);
}

TEST_F(AccountScreen, ResetIsEnabledOnlyForAnAddressAndTheFieldHasTheClearButton)
{
    auto screen = resetScreen();
    show(screen);
    auto item = screen->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title(), "Reset");
    const std::pair<const char*, bool> cases[] = {{"a@b", false}, {"a@b.cd", true}, {"a@b.cd ", false}};
    for (const auto& [text, enabled] : cases) {
        screen->emailTextField()->setText("");
        type(*screen->emailTextField(), text);
        EXPECT_EQ(item->isEnabled(), enabled) << text;
        EXPECT_EQ(screen->resetButton()->isEnabled(), enabled) << text;
    }
    // The field has no right view but shows the clear button instead.
    EXPECT_EQ(screen->emailTextField()->rightView(), nullptr);
    EXPECT_TRUE(screen->emailTextField()->isClearButtonShown());
    // Under the translucent bar of this stack the header starts below the bar.
    EXPECT_EQ(screen->hearderLabel()->frame().minY(), 54);
    stage.snapshot("password-reset");
}

TEST_F(AccountScreen, ResetAnswersShowInAlerts)
{
    struct Case {
        int status;
        std::string body;
        std::string title;
        std::optional<std::string> message;
    };
    // A success text, an error text, and a 500 status with no body, which leaves the message
    // empty.
    const Case cases[] = {
        {200, R"({"result": "Check your mailbox."})", "Success", "Check your mailbox."},
        {200, R"({"error": "No such user."})", "Error", "No such user."},
        {500, "", "Error", std::nullopt}, // no reply text: an empty envelope
    };
    for (const auto& c : cases) {
        // Dismisses the previous case's stack so that each case starts on a fresh presentation.
        if (stage.nav) {
            stage.root->dismissViewControllerAnimated(false);
            screentest::settle();
        }
        // The answer is set before the screen shows, so the tap below gets it.
        m_site.answer("/pelk/json_reset_password", c.status, c.body);
        auto screen = resetScreen();
        show(screen);
        type(*screen->emailTextField(), "alice@example.com");
        stage.tap(*screen->resetButton());
        EXPECT_TRUE(screen->actView()->isAnimating());
        // Tapping reset takes the focus away from the e-mail field and blocks the view until the
        // answer arrives.
        EXPECT_FALSE(screen->emailTextField()->isFirstResponder());
        EXPECT_FALSE(screen->view()->isUserInteractionEnabled());

        ASSERT_TRUE(screentest::waitFor([&] { return stage.alert() != nullptr; })) << c.body;
        EXPECT_EQ(stage.alert()->title(), c.title);
        EXPECT_EQ(stage.alert()->message(), c.message);
        EXPECT_FALSE(screen->actView()->isAnimating());
        EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
        stage.choose("OK");
        // After a success OK pops the screen; after an error it stays on top with the address
        // kept.
        if (c.title == "Success") {
            EXPECT_NE(stage.nav->topViewController(), screen) << "OK goes back";
        } else {
            EXPECT_EQ(stage.nav->topViewController(), screen);
            EXPECT_EQ(screen->emailTextField()->text(), "alice@example.com");
        }
    }
    // One request per case; every case typed the same address, so checking the first is enough.
    const auto sent = m_site.requestsFor("/pelk/json_reset_password");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(FakeSite::queryValue(sent[0].target, "email"), "alice@example.com");
}

} // namespace
