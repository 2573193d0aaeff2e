// Composed screens drawn headless and saved for people to look at; the checks are light.
#include "UiTestSupport.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/VisualEffectView.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace ui;
using cg::Color;
using cg::Rect;

namespace {

// Renders a 1x1 image of one colour, used as a button's background image for a given state.
std::shared_ptr<cg::Image> imageWithColor(Color color)
{
    // The context must be ended after the image is taken, and each begin needs a matching end.
    cg::beginImageContextWithOptions({1, 1}, false, 1);
    cg::setColor(color);
    cg::rectFill(Rect(0, 0, 1, 1));
    auto image = cg::imageFromCurrentImageContext();
    cg::endImageContext();
    return image;
}

// A picture with bands of colour, so a blur over it shows.
std::shared_ptr<cg::Image> stripes(cg::Size size)
{
    cg::beginImageContextWithOptions(size, false, 1);
    const Color colors[] = {Color::rgb255(230, 80, 60), Color::rgb255(250, 200, 60), Color::rgb255(60, 160, 220),
        Color::rgb255(40, 40, 60)};
    // Draws one 20-wide band for every start below the width, cycling the four colours. For width
    // 56, bands start at 0, 20 and 40, and the last one runs past the edge.
    for (int i = 0; i * 20 < int(size.width); ++i) {
        cg::setColor(colors[i % 4]);
        cg::rectFill(Rect(i * 20, 0, 20, size.height));
    }
    auto image = cg::imageFromCurrentImageContext();
    cg::endImageContext();
    return image;
}

// Builds a rounded, bordered text field. Empty 15-wide views on both sides, always shown, keep the
// text off the border.
std::shared_ptr<TextField> field(const Rect& frame, const char* placeholder, Color border)
{
    auto f = TextField::make(frame);
    f->setFont(cg::Font::fontWithName("PingFangSC-Regular", 14));
    f->setPlaceholder(std::string(placeholder));
    auto left = View::make(Rect(0, 0, 15, 44));
    auto right = View::make(Rect(0, 0, 15, 44));
    f->setLeftView(left);
    f->setLeftViewMode(TextFieldViewMode::Always);
    f->setRightView(right);
    f->setRightViewMode(TextFieldViewMode::Always);
    // masksToBounds clips the content to the rounded corners.
    f->layer()->setMasksToBounds(true);
    f->layer()->setCornerRadius(4);
    f->layer()->setBorderWidth(1);
    f->layer()->setBorderColor(border);
    // A flexible width lets the field stretch when the window is resized.
    f->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleBottomMargin);
    return f;
}

// Lays out the login screen and a sample row in the window. Full-width views use x 10 and width W
// - 20, so there is a 10-point margin on each side.
void composeLogin(Window& window, double W)
{
    Color grey(0.66, 0.68, 0.67, 1), signature = Color::rgb255(214, 62, 48);
    auto notice = TextView::make(Rect(10, 15, W - 20, 50));
    notice->setEditable(false);
    notice->setScrollEnabled(false);
    notice->setBackgroundColor(Color::clearColor());
    notice->setFont(cg::Font::fontWithName("PingFangSC-Light", 12));
    notice->setTextAlignment(cg::TextAlignment::center);
    std::string text = "By continuing, you agree to Zem's Terms of Service and acknowledge Zem's Privacy Policy.";
    cg::AttributedString attributed(text, {.font = notice->font(), .foregroundColor = grey,
        .paragraphStyle = cg::ParagraphStyle{.alignment = cg::TextAlignment::center}});
    // Each link covers the range found by rangeOfString and takes the signature colour from
    // setLinkTextAttributes.
    attributed.addAttribute(cg::AttributeName::link, std::string("view://Service"), attributed.rangeOfString("Terms of Service"));
    attributed.addAttribute(cg::AttributeName::link, std::string("view://Policy"), attributed.rangeOfString("Privacy Policy"));
    notice->setAttributedText(attributed);
    notice->setLinkTextAttributes(cg::TextAttributes{.foregroundColor = signature});
    notice->setAutoresizingMask(AutoresizingMask::FlexibleWidth);
    window.addSubview(notice);

    auto email = field(Rect(10, 70, W - 20, 44), "Email Address", Color::systemGray4Color());
    email->setText("someone@example.com");
    auto password = field(Rect(10, 124, W - 20, 44), "Password", Color::systemGray4Color());
    password->setSecureTextEntry(true);
    window.addSubview(email);
    window.addSubview(password);

    auto login = Button::buttonWithType(ButtonType::Custom);
    login->setFrame(Rect(10, 178, W - 20, 44));
    login->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleBottomMargin);
    login->setTitle("Log in with Email", ControlState::Normal);
    login->setTitleColor(Color::whiteColor(), ControlState::Normal);
    // Both the Normal and Disabled looks are set, so either state draws a full background.
    login->setTitleColor(Color(0.45, 0.45, 0.5, 1), ControlState::Disabled);
    login->setBackgroundImage(imageWithColor(Color(0.96, 0.96, 0.96, 1)), ControlState::Disabled);
    login->setBackgroundImage(imageWithColor(Color::rgb255(52, 120, 246)), ControlState::Normal);
    login->titleLabel()->setFont(cg::Font::fontWithName("PingFangSC-Medium", 16));
    login->layer()->setMasksToBounds(true);
    login->layer()->setCornerRadius(4);
    window.addSubview(login);
    auto spinner = ActivityIndicatorView::make(ActivityIndicatorViewStyle::Medium);
    login->addSubview(spinner);
    double titleWidth = cg::sizeWithAttributes("Log in with Email", {.font = login->titleLabel()->font()}).width;
    // Puts the spinner 5 points left of the centred title. x is half the free width, (width -
    // titleWidth) / 2, minus the spinner's width and 5. y is 22, half the 44-point height.
    spinner->setCenter({(login->bounds().size.width - titleWidth) / 2 - spinner->bounds().size.width - 5, 22});
    spinner->setColor(Color::whiteColor());
    spinner->startAnimating();

    auto disabled = Button::buttonWithType(ButtonType::Custom);
    disabled->setFrame(Rect(10, 232, W - 20, 44));
    disabled->setTitle("Log in with Email", ControlState::Normal);
    disabled->setTitleColor(Color(0.45, 0.45, 0.5, 1), ControlState::Disabled);
    disabled->setBackgroundImage(imageWithColor(Color(0.96, 0.96, 0.96, 1)), ControlState::Disabled);
    disabled->titleLabel()->setFont(cg::Font::fontWithName("PingFangSC-Medium", 16));
    disabled->layer()->setMasksToBounds(true);
    disabled->layer()->setCornerRadius(4);
    // Turning the button off makes it draw its Disabled title colour and grey image.
    disabled->setEnabled(false);
    window.addSubview(disabled);

    auto forgot = Button::buttonWithType(ButtonType::Custom);
    forgot->setFrame(Rect(10, 286, W - 20, 30));
    forgot->setTitle("Forgot your password?", ControlState::Normal);
    forgot->setTitleColor(signature, ControlState::Normal);
    forgot->titleLabel()->setFont(cg::Font::fontWithName("PingFangSC-Medium", 16));
    window.addSubview(forgot);

    // A row: round face, name, time, wrapped text (with Chinese), a tinted blur over a picture.
    auto face = ImageView::make(Rect(20, 336, 56, 56));
    face->setImage(stripes({56, 56}));
    face->setContentMode(ContentMode::ScaleAspectFit);
    face->layer()->setCornerRadius(28);
    face->setClipsToBounds(true);
    window.addSubview(face);
    auto name = Label::make(Rect(84, 336, W - 94, 18));
    name->setFont(cg::Font::fontWithName("PingFangSC-Medium", 16));
    name->setText("Ada Lovelace");
    window.addSubview(name);
    // The time label starts 5 points after the name's fitted width.
    auto time = Label::make(Rect(84 + name->sizeThatFits({}).width + 5, 336, 150, 18));
    time->setFont(cg::Font::fontWithName("PingFangSC-Regular", 14));
    time->setTextColor(Color(0.34, 0.38, 0.45, 1));
    time->setText("5 minutes ago");
    window.addSubview(time);
    auto body = Label::make(Rect(84, 358, W - 110, 60));
    body->setFont(cg::Font::fontWithName("PingFangSC-Thin", 12));
    // A line count of 0 lets the body wrap onto as many lines as it needs.
    body->setNumberOfLines(0);
    body->setText("Notes on the analytical engine\nThe engine weaves algebraic patterns just as the loom weaves "
                  "flowers and leaves. 分析机编织代数图案，就像提花织机编织花叶一样。");
    window.addSubview(body);

    auto picture = ImageView::make(Rect(10, 426, W - 20, 90));
    picture->setImage(stripes({W - 20, 90}));
    picture->layer()->setCornerRadius(6);
    picture->setClipsToBounds(true);
    window.addSubview(picture);
    // The blur covers the right half of the picture. For W = 360, the picture is 340 wide and the
    // blur spans x 170 to 340.
    auto blur = VisualEffectView::make(BlurEffectStyle::Light, Rect(W / 2 - 10, 0, W / 2 - 10, 90));
    picture->addSubview(blur);
    // Placed in the picture's coordinates, right-aligned, so its text ends 30 points before the
    // picture's right edge.
    auto duration = Label::make(Rect(10, 60, W - 50, 24));
    duration->setFont(cg::Font::fontWithName("Courier-Bold", 20));
    duration->setTextColor(Color::whiteColor());
    duration->setTextAlignment(cg::TextAlignment::right);
    duration->setText("01:05");
    picture->addSubview(duration);
}

}

// At each scale, builds a new window, composes the screen, saves a snapshot and checks that the
// file holds more than 1000 bytes.
TEST(Snapshots, ALoginScreenAndARowAtTwoScalesAndAfterAResize)
{
    for (double scale : {1.0, 2.0}) {
        uitest::HeadlessWindow w({360, 530}, scale);
        composeLogin(*w.window, 360);
        std::string name = "login-screen@" + std::to_string(int(scale)) + "x";
        ASSERT_TRUE(w.backend->saveSnapshot(uitest::snapshotPath(name)));
        EXPECT_GT(std::filesystem::file_size(uitest::snapshotPath(name)), 1000u);
        // The enabled button's blue and the field's white inside its border.
        EXPECT_TRUE(uitest::near(w.backend->colorAt({20, 182}), Color::rgb255(52, 120, 246)));
        EXPECT_TRUE(uitest::near(w.backend->colorAt({30, 118}), Color::whiteColor()));
        if (scale == 1) {
            // Only at scale 1, the window is widened to 520. The button's flexible width makes it
            // span to x 510, so x 505, beyond its old right edge of 350, must now be blue.
            w.backend->resize({520, 530});
            ASSERT_TRUE(w.backend->saveSnapshot(uitest::snapshotPath("login-screen-wide")));
            EXPECT_TRUE(uitest::near(w.backend->colorAt({505, 182}), Color::rgb255(52, 120, 246))) << "the button grew";
        }
    }
}
