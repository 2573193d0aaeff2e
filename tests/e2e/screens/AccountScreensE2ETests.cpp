// The account screens against the development site: a sign-up made on the sign-up screen, a
// wrong and a right password on the login screen, the site's answer to a password reset, and
// the privacy policy PDF shown on the information page.

#include "../account/SiteProcess.h"
#include "server/tests/screens/ScreenTestSupport.h"

#include "platform/foundation/Device.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/web/WebView.h"
#include "server/account/PelkEmailTextField.h"
#include "server/account/PelkForgotPasswordViewController.h"
#include "server/account/PelkInformationViewController.h"
#include "server/account/PelkLabelTextView.h"
#include "server/account/PelkLoginViewController.h"
#include "server/account/PelkPasswordTextField.h"
#include "server/account/PelkSignUpViewController.h"
#include "server/client/PelkServer.h"
#include "server/client/PelkServerUserObject.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Each test gets a fresh temporary folder, a site process started in it, a stage with the login
// screen presented, and the list of results the login screen reported.
class AccountScreensE2E : public testing::Test {
protected:
    // The variables are set before the site is built, so they are already in place when it starts.
    // The unset keeps a PELK_VERIFY_KEY from the caller's environment out of the test.
    AccountScreensE2E()
    {
        char pattern[] = "/tmp/pelk-e2e-screens-XXXXXX";
        // mkdtemp replaces the six X's in `pattern` and creates the folder; `m_folder` keeps the
        // resulting path.
        m_folder = mkdtemp(pattern);
        setenv("MARLOWEN_HOME", (m_folder + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_folder + "/data").c_str(), 1);
        unsetenv("PELK_VERIFY_KEY");
        m_site = std::make_unique<SiteProcess>(m_folder);
    }
    // The idiom override from the privacy test is undone for later tests, and the site is stopped
    // before its folder is deleted.
    ~AccountScreensE2E() override
    {
        ns::Device::currentDevice().resetUserInterfaceIdiom();
        m_site.reset();
        std::filesystem::remove_all(m_folder);
    }
    void SetUp() override
    {
        // A site that could not start skips the test instead of failing it. A zero port fails it,
        // with the site's output attached.
        if (!m_site->skipReason().empty())
            GTEST_SKIP() << m_site->skipReason();
        ASSERT_NE(m_site->port(), 0) << m_site->output();
        // The shared client outlives each test, so every SetUp points it again at this run's port
        // over plain HTTP.
        auto server = PelkServer::shareServer();
        server->setServer("127.0.0.1");
        server->setPort(m_site->port());
        server->setRequestHttps(false);
        // One entry per result: the username on success, "?" for a user without a name, "-"
        // otherwise. Tests wait on the size of this vector.
        login = PelkLoginViewController::shareWithHandler([this](bool success, auto user, auto) {
            reported.push_back(success && user ? user->username().value_or("?") : "-");
        });
        stage.present(login);
    }
    // An address no other run has used.
    static std::string uniqueAddress(const std::string& name)
    {
        return name + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "@example.com";
    }
    void type(ui::TextField& field, const std::string& text)
    {
        field.setText("");
        stage.tap(field);
        stage.shown.backend->typeText(text);
    }
    template <class Screen>
    std::shared_ptr<Screen> top()
    {
        // The result is null when the top screen is of another type, which is what the tests'
        // ASSERT_TRUE checks rely on.
        return std::dynamic_pointer_cast<Screen>(stage.nav->topViewController());
    }

    std::string m_folder;
    std::unique_ptr<SiteProcess> m_site;
    screentest::Stage stage;
    std::shared_ptr<PelkLoginViewController> login;
    std::vector<std::string> reported;
};

TEST_F(AccountScreensE2E, SignUpOnTheScreenThenSignInWithTheRightPasswordOnly)
{
    const std::string address = uniqueAddress("screens");
    stage.tapPhrase(*login->signupTextView(), "Sign up");
    screentest::settle();
    auto signUp = top<PelkSignUpViewController>();
    ASSERT_TRUE(signUp);
    type(*signUp->emailTextField(), address);
    type(*signUp->passwordTextField(), "screen-pass-1");
    stage.tap(*signUp->signupButton());
    // Sign-up reports through the login screen's handler, so a single entry equal to the address
    // shows that the account was made and signed in.
    ASSERT_TRUE(screentest::waitFor([&] { return !reported.empty(); }, 10));
    EXPECT_EQ(reported, (std::vector<std::string>{address}));
    EXPECT_EQ(PelkServer::shareServer()->currentUser()->username(), address);

    // The wrong password must bring up the alert without a report. Otherwise the later wait for
    // two entries would pass early, and back() would be "-".
    stage.nav->popViewControllerAnimated(false);
    screentest::settle();
    type(*login->emailTextField(), address);
    type(*login->passwordTextField(), "not-the-pass");
    stage.tap(*login->loginButton());
    ASSERT_TRUE(screentest::waitFor([&] { return stage.alert() != nullptr; }, 10));
    EXPECT_EQ(stage.alert()->message(), "Wrong e-mail address or password.");
    stage.choose("OK");

    type(*login->passwordTextField(), "screen-pass-1");
    stage.tap(*login->loginButton());
    ASSERT_TRUE(screentest::waitFor([&] { return reported.size() == 2; }, 10));
    EXPECT_EQ(reported.back(), address);
    // A successful login leaves no alert behind.
    EXPECT_EQ(stage.alert(), nullptr);
}

TEST_F(AccountScreensE2E, PasswordResetShowsTheSitesAnswerAndGoesBack)
{
    stage.tap(*login->emailTextField());
    stage.tap(*login->forgotPasswordButton());
    screentest::settle();
    auto reset = top<PelkForgotPasswordViewController>();
    ASSERT_TRUE(reset);
    type(*reset->emailTextField(), "someone@example.com");
    stage.tap(*reset->resetButton());
    ASSERT_TRUE(screentest::waitFor([&] { return stage.alert() != nullptr; }, 10));
    EXPECT_EQ(stage.alert()->title(), "Success");
    EXPECT_EQ(stage.alert()->message(), "If someone@example.com belongs to an account, a reset message is on its way.");
    stage.choose("OK");
    // Choosing OK on the success alert must also pop the reset screen, leaving the login screen on
    // top.
    EXPECT_EQ(stage.nav->topViewController(), login);
}

TEST_F(AccountScreensE2E, PrivacyPolicyShowsThePdfOnAnInformationPage)
{
    // The idiom override lasts only for this test, because the fixture's destructor resets it.
    ns::Device::currentDevice().setUserInterfaceIdiomForTesting(ns::UserInterfaceIdiom::Phone);
    stage.tapPhrase(*login->privacyTextView(), "Privacy Policy");
    screentest::settle();
    auto page = top<PelkInformationViewController>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(screentest::waitFor([&] { return page->title() == "Privacy Policy"; }, 10));
    // Once the title is set, the web view must be in the page's view and the activity indicator
    // must have stopped.
    EXPECT_EQ(page->webView()->superview(), page->view());
    EXPECT_FALSE(page->actView()->isAnimating());
    // The document is laid out at the web view's size by the layout pass after it is shown.
    EXPECT_TRUE(screentest::waitFor([&] { return page->webView()->contentHeight() > 100; }, 10))
        << "content height " << page->webView()->contentHeight();
    // A short settle before the snapshot lets the laid-out page finish drawing.
    screentest::settle(0.4);
    stage.snapshot("e2e-privacy-policy");
}

} // namespace
