#pragma once
// The sign-up screen that the login screen pushes: an e-mail address and a password make a
// site account through PelkServer's sign-up, which also signs the user in. The new account
// goes to `signupHandler` (the login screen's handler when it pushed this one); the screen
// itself neither pops nor dismisses. A refusal shows "Error" with the error text. The policy
// and terms links open the documents. Main thread only.

#include "platform/graphics/Color.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "server/client/PelkServerHandlers.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ActivityIndicatorView;
class BarButtonItem;
class Button;
}
class PelkEmailTextField;
class PelkLabelTextView;
class PelkPasswordTextField;

class PelkSignUpViewController : public ui::ViewController, public ui::TextViewDelegate, public ui::TextFieldDelegate {
public:
    PelkSignUpViewController() = default;
    ~PelkSignUpViewController() override;

    const std::shared_ptr<ui::View>& titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<ui::View> view) { m_titleView = std::move(view); }
    const std::optional<cg::Color>& boardColor() const { return m_boardColor; }
    void setBoardColor(std::optional<cg::Color> color) { m_boardColor = std::move(color); }
    const std::optional<cg::Color>& boardCurrentColor() const { return m_boardCurrentColor; }
    void setBoardCurrentColor(std::optional<cg::Color> color) { m_boardCurrentColor = std::move(color); }
    const std::optional<std::string>& companyName() const { return m_companyName; }
    void setCompanyName(std::optional<std::string> name) { m_companyName = std::move(name); }
    const std::optional<cg::Color>& signatureColor() const { return m_signatureColor; }
    void setSignatureColor(std::optional<cg::Color> color) { m_signatureColor = std::move(color); }
    const std::optional<std::string>& policyURLString() const { return m_policyURLString; }
    void setPolicyURLString(std::optional<std::string> path) { m_policyURLString = std::move(path); }
    const std::optional<std::string>& serviceURLString() const { return m_serviceURLString; }
    void setServiceURLString(std::optional<std::string> path) { m_serviceURLString = std::move(path); }
    const PelkLoginHandler& signupHandler() const { return m_signupHandler; }
    void setSignupHandler(PelkLoginHandler handler) { m_signupHandler = std::move(handler); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void signup();
    void openPolicy();
    void openService();
    // Runs the link's action and lets every address through.
    bool shouldInteractWithURL(ui::TextView& textView, const std::string& url, cg::TextRange range,
        ui::TextItemInteraction interaction) override;
    bool textFieldShouldBeginEditing(ui::TextField& textField) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;
    // "Sign up" (bar item and button) is enabled exactly while both fields are complete.
    void inputTextChanged();

    // The views, for tests.
    const std::shared_ptr<PelkLabelTextView>& privacyTextView() const { return m_privacyTextView; }
    const std::shared_ptr<PelkLabelTextView>& footerTextView() const { return m_footerTextView; }
    const std::shared_ptr<PelkEmailTextField>& emailTextField() const { return m_emailTextField; }
    const std::shared_ptr<PelkPasswordTextField>& passwordTextField() const { return m_passwordTextField; }
    const std::shared_ptr<ui::Button>& signupButton() const { return m_signupButton; }
    const std::shared_ptr<ui::ActivityIndicatorView>& actView() const { return m_actView; }

private:
    std::shared_ptr<ui::View> m_titleView;
    std::optional<cg::Color> m_boardColor;
    std::optional<cg::Color> m_boardCurrentColor;
    std::optional<std::string> m_companyName;
    std::optional<cg::Color> m_signatureColor;
    std::optional<std::string> m_policyURLString;
    std::optional<std::string> m_serviceURLString;
    PelkLoginHandler m_signupHandler;

    std::shared_ptr<PelkLabelTextView> m_privacyTextView;
    std::shared_ptr<PelkLabelTextView> m_footerTextView;
    std::shared_ptr<PelkEmailTextField> m_emailTextField;
    std::shared_ptr<PelkPasswordTextField> m_passwordTextField;
    std::shared_ptr<ui::Button> m_signupButton;
    std::shared_ptr<ui::ActivityIndicatorView> m_actView;
};
