#pragma once
// The one login screen of the system, shared by everything that asks the user to sign in
// (`shareWithHandler`, wrapped in a navigation controller and presented). It signs in with a
// site account (e-mail address and password) or with Sign in with Apple through PelkServer,
// pushes the sign-up and password-reset screens and the policy and terms pages, and reports a
// sign-in to the caller's handler; the caller dismisses it, only Cancel dismisses it from
// inside. An e-mail sign-in that fails shows "Error" with the error text; an Apple sign-in
// that fails only reaches the handler (or the log, when the platform refused). The screen is
// created once and never freed, so what was typed survives between presentations.
// Main thread only.

#include "platform/auth/AuthorizationController.h"
#include "platform/graphics/Color.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "server/client/PelkServerHandlers.h"

#include <memory>
#include <optional>
#include <string>

namespace asauth {
class AuthorizationAppleIDButton;
}
namespace ui {
class ActivityIndicatorView;
class Button;
}
class PelkEmailTextField;
class PelkLabelTextView;
class PelkPasswordTextField;

class PelkLoginViewController : public ui::ViewController,
                                public ui::TextFieldDelegate,
                                public ui::TextViewDelegate,
                                public asauth::AuthorizationControllerDelegate,
                                public asauth::AuthorizationControllerPresentationContextProviding {
public:
    // The shared screen (made on first use, with the logo as its title view); `handler`
    // replaces the one before.
    static std::shared_ptr<PelkLoginViewController> shareWithHandler(PelkLoginHandler handler);

    // The defaults; they must be changed before the view loads to show.
    PelkLoginViewController();
    ~PelkLoginViewController() override;

    const std::shared_ptr<ui::View>& titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<ui::View> view) { m_titleView = std::move(view); }
    const std::optional<std::string>& companyName() const { return m_companyName; }
    void setCompanyName(std::optional<std::string> name) { m_companyName = std::move(name); }
    const std::optional<cg::Color>& boardColor() const { return m_boardColor; }
    void setBoardColor(std::optional<cg::Color> color) { m_boardColor = std::move(color); }
    const std::optional<cg::Color>& boardCurrentColor() const { return m_boardCurrentColor; }
    void setBoardCurrentColor(std::optional<cg::Color> color) { m_boardCurrentColor = std::move(color); }
    const std::optional<cg::Color>& signatureColor() const { return m_signatureColor; }
    void setSignatureColor(std::optional<cg::Color> color) { m_signatureColor = std::move(color); }
    const std::optional<cg::Color>& loginColor() const { return m_loginColor; }
    void setLoginColor(std::optional<cg::Color> color) { m_loginColor = std::move(color); }
    const std::optional<std::string>& policyURLString() const { return m_policyURLString; }
    void setPolicyURLString(std::optional<std::string> path) { m_policyURLString = std::move(path); }
    const std::optional<std::string>& serviceURLString() const { return m_serviceURLString; }
    void setServiceURLString(std::optional<std::string> path) { m_serviceURLString = std::move(path); }
    const PelkLoginHandler& loginHandler() const { return m_loginHandler; }
    void setLoginHandler(PelkLoginHandler handler) { m_loginHandler = std::move(handler); }

    // A scroll view: in a window shorter than the screen's content the user scrolls to the rest.
    void loadView() override;
    void viewDidLoad() override;
    // The screen's view is built once and kept, but each presentation brings a new navigation
    // controller: its bar is made not translucent every time, as for the first.
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void loginWithAppleID();
    void cancel();
    void login();
    void forgotPassword();
    void signup();
    void openPolicy();
    void openService();
    bool textFieldShouldBeginEditing(ui::TextField& textField) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;
    // Shows the forgot-password button for good and enables "Log In" (bar item and button)
    // exactly while both fields are complete.
    void inputTextChanged();
    // Runs the link's action; never lets the platform open the address.
    bool shouldInteractWithURL(ui::TextView& textView, const std::string& url, cg::TextRange range,
        ui::TextItemInteraction interaction) override;
    void didCompleteWithAuthorization(asauth::AuthorizationController& controller,
        std::shared_ptr<asauth::Authorization> authorization) override;
    void didCompleteWithError(asauth::AuthorizationController& controller, const asauth::AuthorizationError& error) override;
    std::shared_ptr<ui::Window> presentationAnchorForAuthorizationController(asauth::AuthorizationController& controller) override;

    // The views, for tests.
    const std::shared_ptr<PelkLabelTextView>& privacyTextView() const { return m_privacyTextView; }
    const std::shared_ptr<PelkEmailTextField>& emailTextField() const { return m_emailTextField; }
    const std::shared_ptr<PelkPasswordTextField>& passwordTextField() const { return m_passwordTextField; }
    const std::shared_ptr<ui::Button>& loginButton() const { return m_loginButton; }
    const std::shared_ptr<ui::Button>& forgotPasswordButton() const { return m_forgotPasswordButton; }
    const std::shared_ptr<PelkLabelTextView>& signupTextView() const { return m_signupTextView; }
    const std::shared_ptr<asauth::AuthorizationAppleIDButton>& appleSignInButton() const { return m_appleSignInButton; }
    const std::shared_ptr<ui::ActivityIndicatorView>& actView() const { return m_actView; }

private:
    std::shared_ptr<PelkLoginViewController> sharedSelf();

    std::shared_ptr<ui::View> m_titleView;
    std::optional<std::string> m_companyName;
    std::optional<cg::Color> m_boardColor;
    std::optional<cg::Color> m_boardCurrentColor;
    std::optional<cg::Color> m_signatureColor;
    std::optional<cg::Color> m_loginColor;
    std::optional<std::string> m_policyURLString;
    std::optional<std::string> m_serviceURLString;
    PelkLoginHandler m_loginHandler;

    std::shared_ptr<PelkLabelTextView> m_privacyTextView;
    std::shared_ptr<PelkEmailTextField> m_emailTextField;
    std::shared_ptr<PelkPasswordTextField> m_passwordTextField;
    std::shared_ptr<ui::Button> m_loginButton;
    std::shared_ptr<ui::Button> m_forgotPasswordButton;
    std::shared_ptr<PelkLabelTextView> m_signupTextView;
    std::shared_ptr<asauth::AuthorizationAppleIDButton> m_appleSignInButton;
    std::shared_ptr<ui::ActivityIndicatorView> m_actView;
};

// The shared screen; empty until the first shareWithHandler. Read only inside the framework.
extern std::shared_ptr<PelkLoginViewController> sharedPelkLoginViewController;
