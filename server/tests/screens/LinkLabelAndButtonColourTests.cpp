// The link label (links on the first occurrence of each phrase, drawn in the signature colour,
// a tap reaching the delegate with the address) and the plain colour button backgrounds.

#include "ScreenTestSupport.h"

#include "platform/graphics/Bitmap.h"
#include "server/account/PelkLabelTextView.h"
#include "server/account/UIButtonPelk.h"

#include <gtest/gtest.h>

namespace {

// The colour given to links, checked against the link attributes after refresh.
constexpr cg::Color signature{0.32, 0.67, 0.76, 1};

// The map goes from address to phrase. Nothing is laid out here, so the text appears only after
// refresh.
std::shared_ptr<PelkLabelTextView> label(const std::string& text, std::map<std::string, std::string> links)
{
    auto view = PelkLabelTextView::make(cg::Rect(10, 10, 380, 60));
    view->setSignatureColor(signature);
    view->setFormattedText(text);
    view->setLinksDictionary(std::move(links));
    return view;
}

// The address of the link at a UTF-16 index, none when there is none.
std::optional<std::string> linkAt(const PelkLabelTextView& view, size_t index)
{
    // Reads the link attribute at one UTF-16 position of the laid-out text.
    return view.attributedText().attributesAtIndex(index).link;
}

// "Sign up" covers positions 0 to 6, and position 7 is the space after it. The second "Sign up"
// starts at 17 and stays plain. An address whose phrase ("Nowhere") is absent changes nothing.
// Position 20 checks the centred, light, 12-point style that covers the whole text.
TEST(PelkLabelTextView, LinksLieOnTheFirstOccurrenceOnly)
{
    const std::string text = "Sign up here, or Sign up there.";
    auto view = label(text, {{"view://SignUp", "Sign up"}, {"view://Gone", "Nowhere"}});
    EXPECT_EQ(view->text(), "") << "nothing shows before refresh";
    view->refresh();

    EXPECT_EQ(view->text(), text);
    EXPECT_EQ(linkAt(*view, 0), "view://SignUp");
    EXPECT_EQ(linkAt(*view, 6), "view://SignUp");
    EXPECT_EQ(linkAt(*view, 7), std::nullopt);
    EXPECT_EQ(linkAt(*view, 17), std::nullopt) << "the second occurrence is plain text";
    ASSERT_TRUE(view->linkTextAttributes());
    EXPECT_EQ(view->linkTextAttributes()->foregroundColor, signature);

    const auto whole = view->attributedText().attributesAtIndex(20);
    EXPECT_EQ(whole.paragraphStyle->alignment, cg::TextAlignment::center);
    EXPECT_EQ(whole.font->fontName(), "PingFangSC-Light");
    EXPECT_EQ(whole.font->pointSize(), 12);
}

// Colour, font and text take effect only at refresh, using the values set at that moment. A
// missing text refreshes to an empty one.
TEST(PelkLabelTextView, RefreshTakesTheTextColourAndFontOfThatMoment)
{
    auto view = label("Plain words", {});
    const cg::Color grey{0.66, 0.68, 0.67, 1};
    view->refresh();
    view->setTextColor(grey);
    view->setFont(cg::Font::fontWithName("PingFangSC-Light", 16));
    view->setFormattedText("Changed");
    EXPECT_EQ(view->text(), "Plain words") << "properties wait for refresh";
    view->refresh();
    EXPECT_EQ(view->text(), "Changed");
    const auto attributes = view->attributedText().attributesAtIndex(0);
    EXPECT_EQ(attributes.foregroundColor, grey);
    EXPECT_EQ(attributes.font->pointSize(), 16);

    view->setFormattedText(std::nullopt);
    view->refresh();
    EXPECT_EQ(view->text(), "");
}

class LinkRecorder : public ui::TextViewDelegate {
public:
    // Records the address and returns false, so the tap is only reported and no link is opened.
    bool shouldInteractWithURL(ui::TextView&, const std::string& url, cg::TextRange, ui::TextItemInteraction) override
    {
        urls.push_back(url);
        return false;
    }
    std::vector<std::string> urls;
};

TEST(PelkLabelTextView, TappingALinkTellsTheDelegateItsAddress)
{
    screentest::Stage stage;
    auto view = label("By continuing, you agree to Zem's Terms of Service and acknowledge Zem's Privacy Policy.",
        {{"view://Policy", "Privacy Policy"}, {"view://Service", "Terms of Service"}});
    auto recorder = std::make_shared<LinkRecorder>();
    view->setDelegate(recorder);
    view->refresh();
    stage.root->view()->addSubview(view);
    // Flushing lays out and draws the view, so phrase positions are known before tapping.
    stage.shown.backend->flush();

    stage.tapPhrase(*view, "Privacy Policy");
    stage.tapPhrase(*view, "Terms of Service");
    stage.tapPhrase(*view, "acknowledge");
    // Addresses arrive in tap order, not map order, and the plain word "acknowledge" adds none.
    EXPECT_EQ(recorder->urls, (std::vector<std::string>{"view://Policy", "view://Service"}));
    EXPECT_FALSE(view->isEditable());
}

// Each colour, including half alpha and clear, becomes a 1×1 image at scale 1. Its single pixel
// matches the colour within 0.01.
TEST(UIButtonPelk, ImageWithColorKeepsTheColourAndItsAlpha)
{
    const cg::Color colours[] = {{0.88, 0.29, 0.26, 1}, {0, 0, 1, 0.5}, cg::Color::clearColor()};
    for (const auto& colour : colours) {
        auto image = UIButtonPelk::imageWithColor(colour);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), cg::Size(1, 1));
        EXPECT_EQ(image->scale(), 1);
        const auto pixel = image->CGImage()->pixelAt(0, 0);
        EXPECT_TRUE(uitest::near(pixel, colour, 0.01))
            << pixel.red << " " << pixel.green << " " << pixel.blue << " " << pixel.alpha;
    }
}

// Each background is stretched over the whole 200×44 button. The Normal background is sampled near
// two opposite corners, and the Disabled one in the middle once the button is disabled.
TEST(UIButtonPelk, BackgroundPerStateStretchesOverTheButton)
{
    screentest::Stage stage;
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setFrame(cg::Rect(20, 20, 200, 44));
    const cg::Color normal{0.88, 0.29, 0.26, 1}, disabled{0.96, 0.96, 0.96, 1};
    UIButtonPelk::setBackgroundColor(*button, disabled, ui::ControlState::Disabled);
    UIButtonPelk::setBackgroundColor(*button, normal, ui::ControlState::Normal);
    stage.root->view()->addSubview(button);

    stage.shown.backend->flush();
    EXPECT_TRUE(uitest::near(stage.shown.backend->colorAt({21, 21}), normal));
    EXPECT_TRUE(uitest::near(stage.shown.backend->colorAt({218, 62}), normal));
    button->setEnabled(false);
    stage.shown.backend->flush();
    EXPECT_TRUE(uitest::near(stage.shown.backend->colorAt({120, 40}), disabled));
}

} // namespace
