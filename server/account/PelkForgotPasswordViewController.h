#pragma once
// The password-reset screen that the login screen pushes: it sends an e-mail address to
// PelkServer's password reset and shows the server's answer, "Success" with the envelope's
// result (its "OK" goes back to the login screen) or "Error" with the envelope's error (the
// screen stays, the address still typed). Its texts are fixed, not localised. Main thread only.

#include "platform/graphics/Color.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>

namespace ui {
class ActivityIndicatorView;
class Button;
}
class PelkEmailTextField;
class PelkLabelTextView;

class PelkForgotPasswordViewController : public ui::ViewController, public ui::TextFieldDelegate {
public:
    PelkForgotPasswordViewController() = default;
    ~PelkForgotPasswordViewController() override;

    const std::shared_ptr<ui::View>& titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<ui::View> view) { m_titleView = std::move(view); }
    const std::optional<cg::Color>& boardColor() const { return m_boardColor; }
    void setBoardColor(std::optional<cg::Color> color) { m_boardColor = std::move(color); }
    const std::optional<cg::Color>& boardCurrentColor() const { return m_boardCurrentColor; }
    void setBoardCurrentColor(std::optional<cg::Color> color) { m_boardCurrentColor = std::move(color); }
    const std::optional<cg::Color>& loginColor() const { return m_loginColor; }
    void setLoginColor(std::optional<cg::Color> color) { m_loginColor = std::move(color); }

    void reset();
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // "Reset" (bar item and button) is enabled exactly while the address is complete.
    void inputTextChanged();

    // The views, for tests.
    const std::shared_ptr<PelkLabelTextView>& hearderLabel() const { return m_hearderLabel; }
    const std::shared_ptr<PelkEmailTextField>& emailTextField() const { return m_emailTextField; }
    const std::shared_ptr<ui::Button>& resetButton() const { return m_resetButton; }
    const std::shared_ptr<ui::ActivityIndicatorView>& actView() const { return m_actView; }

private:
    std::shared_ptr<ui::View> m_titleView;
    std::optional<cg::Color> m_boardColor;
    std::optional<cg::Color> m_boardCurrentColor;
    std::optional<cg::Color> m_loginColor;

    std::shared_ptr<PelkLabelTextView> m_hearderLabel;
    std::shared_ptr<PelkEmailTextField> m_emailTextField;
    std::shared_ptr<ui::Button> m_resetButton;
    std::shared_ptr<ui::ActivityIndicatorView> m_actView;
};
