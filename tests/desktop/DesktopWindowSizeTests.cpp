// The window's size in the real window with real X requests: it never gets smaller than the size
// every screen fits, and the login screen, taller than a short window, scrolls to its last line.
#include "DesktopHarness.h"

#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendGtk.h"
#include "server/account/PelkEmailTextField.h"
#include "platform/auth/AuthorizationAppleIDButton.h"
#include "server/account/PelkLabelTextView.h"
#include "server/account/PelkLoginViewController.h"

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

namespace {

class DesktopWindowSize : public DesktopTest {
protected:
    // Asks the X server for a new size of the application's window, as a window manager would.
    void resizeTo(int width, int height)
    {
        auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(backend().gtkWindow())));
        std::string command = "xdotool windowsize " + std::to_string(xid) + " " + std::to_string(width) + " "
            + std::to_string(height);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
};

}

TEST_F(DesktopWindowSize, TheWindowKeepsItsMinimumAndTheLoginScreenScrollsInAShortOne)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    const cg::Size minimum = window().minimumSize();
    ASSERT_GT(minimum.width, 160);
    ASSERT_GT(minimum.height, 120);
    auto login = openLogin();
    ASSERT_TRUE(login);
    auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(login->view());
    ASSERT_TRUE(scroll) << "the login screen cannot scroll";
    auto signup = login->signupTextView();
    ASSERT_TRUE(signup);
    auto inWindow = [&](const ui::View& view) { return window().convertRectFrom(view.bounds(), &view); };
    ASSERT_LE(inWindow(*signup).maxY(), window().bounds().maxY()) << "the sign-up line does not show in the first window";

    ASSERT_NO_FATAL_FAILURE(resizeTo(160, 120));
    ASSERT_TRUE(waitFor([&] { return window().bounds().size == minimum && !window().needsDisplay(); }))
        << "the window did not stop at its minimum: " << window().bounds().size.width << " x " << window().bounds().size.height;
    screenshot("login-in-a-short-window");
    ASSERT_GT(inWindow(*signup).maxY(), window().bounds().maxY()) << "the window is not shorter than the login screen";

    wheel(pointOf(*login->emailTextField()), 10);
    ASSERT_TRUE(waitFor([&] { return inWindow(*signup).maxY() <= window().bounds().maxY() && !window().needsDisplay(); }))
        << "the wheel did not bring the sign-up line into view";
    EXPECT_GE(inWindow(*signup).minY(), inWindow(*scroll).minY());
    EXPECT_GE(inWindow(*login->appleSignInButton()).minY(), inWindow(*scroll).minY());
    screenshot("login-scrolled-to-its-end");
}
