/*
 * Checks the button's title, background and corner radius for each type and style. It also checks
 * that, in a headless window, the button draws and fires its action on a tap.
 */
#include "platform/auth/AuthorizationAppleIDButton.h"

#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendHeadless.h"

#include <gtest/gtest.h>

using namespace asauth;
using Button = AuthorizationAppleIDButton;

TEST(AuthorizationAppleIDButton, TitleAndLooksFollowTypeAndStyle)
{
    struct Case {
        Button::Type type;
        Button::Style style;
        const char* title;
        cg::Color background;
    };
    // The expected backgrounds are black for the black style and white for both white and
    // whiteOutline.
    const Case cases[] = {
        {Button::Type::signIn, Button::Style::black, "Sign in with Apple", cg::Color::blackColor()},
        {Button::Type::continueType, Button::Style::white, "Continue with Apple", cg::Color::whiteColor()},
        {Button::Type::signUp, Button::Style::whiteOutline, "Sign up with Apple", cg::Color::whiteColor()},
    };
    for (const auto& c : cases) {
        auto button = Button::make(c.type, c.style);
        EXPECT_EQ(button->currentTitle(), c.title);
        EXPECT_EQ(button->backgroundColor(), c.background);
        EXPECT_EQ(button->cornerRadius(), 6);
        EXPECT_EQ(button->titleLabel()->superview().get(), button.get()) << "the title is drawn";
    }
}

TEST(AuthorizationAppleIDButton, TapFiresItsAction)
{
    auto window = ui::Window::make(cg::Rect(0, 0, 300, 100));
    auto backend = ui::WindowBackendHeadless::attach(window);
    auto root = ui::View::make(cg::Rect(0, 0, 300, 100));
    root->setBackgroundColor(cg::Color::whiteColor());
    window->setRootView(root);
    window->makeKeyAndVisible();
    auto button = Button::make();
    button->setFrame(cg::Rect(10, 28, 280, 44));
    root->addSubview(button);
    int taps = 0;
    button->addAction([&](ui::Control&) { ++taps; }, ui::ControlEvents::TouchUpInside);
    backend->flush();
    // Point 20,50 lies inside the frame at 10,28 (280 by 44), so it shows the default black style.
    // Point 10,28 is the frame's top-left corner, which the 6 point radius cuts away, so the white
    // root shows through there.
    EXPECT_EQ(backend->colorAt({20, 50}), cg::Color::blackColor());
    EXPECT_EQ(backend->colorAt({10, 28}), cg::Color::whiteColor()); // the rounded corner
    // Point 150,50 falls inside the frame, so the tap reaches the TouchUpInside action exactly
    // once.
    backend->tap({150, 50});
    EXPECT_EQ(taps, 1);
}
