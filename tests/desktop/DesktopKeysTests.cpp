// The clipboard and the menu's keys in the real window, with real X input and the X server's
// own clipboard (xclip stands for another program): a paste into the login fields enables the
// login buttons, a long paste reaches the sign-up field whole, a copy and a cut reach the X
// clipboard but a password never does, and Control-H opens the home folder from any screen,
// also with a text field focused.
#include "DesktopHarness.h"

#include "app/UIAccountTableViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "server/account/PelkEmailTextField.h"
#include "server/account/PelkLoginViewController.h"
#include "server/account/PelkPasswordTextField.h"
#include "server/account/PelkSignUpViewController.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

class DesktopKeys : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (!IsSkipped() && std::system("command -v xclip >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xclip is not installed (scripts/install.sh installs it)";
    }

    static std::string scratch(const std::string& name)
    {
        auto folder = std::filesystem::path(PELK_BINARY_DIR) / "test-output" / "desktop";
        std::filesystem::create_directories(folder);
        return (folder / ("keys-" + std::to_string(::getpid()) + "-" + name)).string();
    }

    // Another program takes the X clipboard with `text` (xclip serves it from the background).
    void putOnClipboard(const std::string& text)
    {
        auto file = scratch("clipboard-in");
        std::ofstream(file, std::ios::binary) << text;
        std::string command = "xclip -selection clipboard -i '" + file + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // What another program reads from the X clipboard. The window owns it after a copy and
    // answers from its main loop, so the reader runs beside the loop.
    std::optional<std::string> readClipboard()
    {
        auto out = scratch("clipboard-out"), done = out + ".done";
        std::filesystem::remove(done);
        std::string command = "(xclip -selection clipboard -o >'" + out + "' 2>/dev/null; echo $? >'" + done + "') &";
        EXPECT_EQ(std::system(command.c_str()), 0);
        if (!waitFor([&] { return std::filesystem::exists(done) && std::filesystem::file_size(done) > 0; }))
            return std::nullopt;
        std::ifstream status(done);
        int code = 1;
        status >> code;
        if (code != 0)
            return std::nullopt;
        std::ifstream in(out, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(DesktopKeys, APasteFillsTheLoginFieldsAndEnablesTheLoginButtons)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    auto login = openLogin();
    ASSERT_TRUE(login);
    auto email = login->emailTextField();
    auto password = login->passwordTextField();
    auto logIn = login->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(logIn);

    ASSERT_NO_FATAL_FAILURE(putOnClipboard("alice@example.com"));
    focus(*email);
    key("ctrl+v");
    ASSERT_TRUE(waitFor([&] { return email->text() == "alice@example.com"; })) << "the paste shows " << email->text();
    EXPECT_FALSE(login->loginButton()->isEnabled()) << "no password yet";

    ASSERT_NO_FATAL_FAILURE(putOnClipboard("demo-pass-1"));
    focus(*password);
    key("ctrl+v");
    ASSERT_TRUE(waitFor([&] { return password->text() == "demo-pass-1"; })) << "the password field holds " << password->text();
    EXPECT_TRUE(waitFor([&] { return login->loginButton()->isEnabled() && logIn->isEnabled(); }))
        << "the pasted texts are judged as typed ones";
    EXPECT_EQ(login->forgotPasswordButton()->alpha(), 1.0) << "an edit like a keystroke";
    screenshot("keys-login-pasted");
}

TEST_F(DesktopKeys, ALongPasteReachesTheSignUpFieldWhole)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    auto login = openLogin();
    ASSERT_TRUE(login);
    login->signup();
    std::shared_ptr<PelkSignUpViewController> signUp;
    ASSERT_TRUE(waitFor([&] {
        signUp = std::dynamic_pointer_cast<PelkSignUpViewController>(visibleController());
        return signUp && signUp->emailTextField() && signUp->emailTextField()->window() && !window().needsDisplay();
    })) << "no sign-up screen";
    auto email = signUp->emailTextField();
    const std::string address = std::string(50000 - 12, 'a') + "@example.com";
    ASSERT_NO_FATAL_FAILURE(putOnClipboard(address));
    focus(*email);
    key("ctrl+v");
    ASSERT_TRUE(waitFor([&] { return email->text().size() == address.size(); }))
        << "the field holds " << email->text().size() << " characters";
    EXPECT_EQ(email->text(), address);
    EXPECT_TRUE(email->completed()) << "a whole address, however long";
    focus(*signUp->passwordTextField());
    key("ctrl+v");
    EXPECT_TRUE(waitFor([&] { return signUp->signupButton()->isEnabled(); })) << "both fields are complete";
    screenshot("keys-signup-long-paste");
}

TEST_F(DesktopKeys, CopyAndCutReachTheXClipboardButAPasswordNever)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    auto login = openLogin();
    ASSERT_TRUE(login);
    auto email = login->emailTextField();
    auto password = login->passwordTextField();

    ASSERT_TRUE(typeInto(*email, "copy@example.com"));
    // Shift and the arrows select the domain; the copy leaves the field as it is.
    key("End shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left");
    ASSERT_TRUE(waitFor([&] { return email->selectedRange() == cg::TextRange{5, 11}; }));
    key("ctrl+c");
    // The key reaches the window after xdotool ends: the X clipboard is asked once the copy has
    // taken it, or the reader would find it without an owner.
    ASSERT_TRUE(waitFor([] { return ui::Pasteboard::generalPasteboard().string() == std::optional<std::string>("example.com"); }));
    EXPECT_EQ(readClipboard(), "example.com");
    EXPECT_EQ(email->text(), "copy@example.com");

    ASSERT_TRUE(typeInto(*password, "secret-pass"));
    key("ctrl+a ctrl+c ctrl+x");
    ASSERT_TRUE(waitFor([&] { return password->selectedRange().length == 11; }));
    EXPECT_EQ(readClipboard(), "example.com") << "the password stayed off the clipboard";
    EXPECT_EQ(password->text(), "secret-pass") << "nor was it cut";

    focus(*email);
    key("ctrl+a ctrl+x");
    ASSERT_TRUE(waitFor([&] { return email->text().empty(); })) << "the cut took the text";
    EXPECT_EQ(readClipboard(), "copy@example.com");
    EXPECT_FALSE(login->loginButton()->isEnabled());
    screenshot("keys-after-cut");
}

TEST_F(DesktopKeys, ControlHOpensTheHomeFolderFromAnyScreenAlsoFromAField)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    std::vector<std::string> opened;
    ui::Application::sharedApplication()->setURLOpenerForTesting([&](const std::string& url) { opened.push_back(url); });
    const std::string folder = "file://" + std::string(std::getenv("MARLOWEN_HOME")) + "/Documents/";

    key("ctrl+h");
    ASSERT_TRUE(waitFor([&] { return opened.size() == 1; })) << "Control-H on the settings table opened nothing";
    EXPECT_EQ(opened.front(), folder);

    auto login = openLogin();
    ASSERT_TRUE(login);
    focus(*login->emailTextField());
    key("ctrl+h");
    ASSERT_TRUE(waitFor([&] { return opened.size() == 2; })) << "Control-H in a focused field opened nothing";
    EXPECT_EQ(opened.back(), folder);
    EXPECT_EQ(login->emailTextField()->text(), "") << "the key typed nothing";
}

}
