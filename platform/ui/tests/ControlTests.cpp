/*
 * Tests labels, buttons, image views, the activity indicator and the light blur, checking both
 * computed geometry and the pixels drawn into a headless window. solidImage makes a one-colour
 * bitmap used as button images and backgrounds. inkExtent scans window pixels to find where dark
 * text actually lands, so a label's measured width can be compared with what it draws. The button
 * tests step through enabled, highlighted and selected combinations to check fallback to Normal
 * values. The blur test reads pixel colours on both sides of the effect view's edge.
 */
#include "UiTestSupport.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/VisualEffectView.h"

#include <cairo.h>
#include <gtest/gtest.h>

using namespace ui;
using cg::Color;
using cg::Rect;

namespace {

// Draws at scale 1, so the image is exactly size pixels, and ends the context once the image is
// taken.
std::shared_ptr<cg::Image> solidImage(cg::Size size, Color color)
{
    cg::beginImageContextWithOptions(size, false, 1);
    cg::setColor(color);
    cg::rectFill(Rect({0, 0}, size));
    auto image = cg::imageFromCurrentImageContext();
    cg::endImageContext();
    return image;
}

// The horizontal extent of the pixels darker than mid grey in a row band of the window.
std::pair<int, int> inkExtent(uitest::HeadlessWindow& w, int y0, int y1)
{
    // Both stay -1 when no dark pixel is found in the band; the caller asserts first is not
    // negative.
    int first = -1, last = -1;
    int width = int(w.window->bounds().size.width);
    // Scans columns left to right and rows y0 to y1, stopping each column at its first dark pixel,
    // since one hit marks the whole column as inked.
    for (int x = 0; x < width; ++x)
        for (int y = y0; y < y1; ++y) {
            Color c = w.backend->colorAt({double(x), double(y)});
            // Only alpha and red are tested, which is enough for black text on a light background.
            if (c.alpha > 0.5 && c.red < 0.5) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    return {first, last};
}

}

TEST(Label, MeasuredWidthIsWhatIsDrawn)
{
    uitest::HeadlessWindow w({400, 60});
    auto label = Label::make(Rect(10, 10, 0, 0));
    label->setFont(cg::Font::fontWithName("PingFangSC-Medium", 16));
    label->setText("Log in with Email");
    label->sizeToFit();
    w.window->addSubview(label);
    // The band runs from the label's top at y 10 to its bottom.
    auto [first, last] = inkExtent(w, 10, int(label->frame().maxY()));
    ASSERT_GE(first, 0);
    // Ink starts within a pixel of the frame and ends within two of its measured right edge.
    EXPECT_NEAR(first, 10, 1.5);
    // last is the index of the last inked column, so last + 1 is its right edge.
    EXPECT_NEAR(last + 1, label->frame().maxX(), 2.5);
    EXPECT_GT(label->frame().size.height, 16);
}

TEST(Label, WrapsToTheWidthAndShrinksToFitOnOneLine)
{
    auto label = Label::make(Rect(0, 0, 120, 20));
    label->setFont(cg::Font::fontWithName("PingFangSC-Light", 12));
    label->setText("a text that is far too long to sit on one line of this label");
    cg::Size oneLine = label->sizeThatFits({120, 1000});
    label->setNumberOfLines(0);
    cg::Size wrapped = label->sizeThatFits({120, 1000});
    EXPECT_GT(oneLine.width, 120);
    EXPECT_LE(wrapped.width, 120);
    // More than 2.5 one-line heights means the text wrapped onto at least three lines.
    EXPECT_GT(wrapped.height, 2.5 * oneLine.height);

    label->setNumberOfLines(1);
    label->setAdjustsFontSizeToFitWidth(true);
    // Shrinking must bring the point size under 12 and the laid-out width within the 120 frame.
    EXPECT_LT(label->effectiveFont().pointSize(), 12);
    EXPECT_LE(label->textLayout()->size().width, 120.5);
    label->setAdjustsFontSizeToFitWidth(false);
    EXPECT_EQ(label->effectiveFont().pointSize(), 12);
    // With shrinking off, the size returns to 12 and the single line is cut short.
    EXPECT_TRUE(label->textLayout()->truncated());
}

TEST(Label, ASecondLayoutOfTheSameTextIsServedFromTheCache)
{
    auto label = Label::make(Rect(0, 0, 200, 40));
    label->setText("cached text");
    auto first = label->textLayout();
    EXPECT_EQ(label->textLayout(), first) << "kept while nothing changes";
    auto other = Label::make(Rect(0, 0, 200, 40));
    other->setText("cached text");
    // A second label with the same text and frame adds exactly one cache hit.
    size_t hits = cg::TextLayout::cacheHits();
    other->textLayout();
    EXPECT_EQ(cg::TextLayout::cacheHits(), hits + 1);
}

TEST(Button, StateValuesFallBackToNormal)
{
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(Rect(0, 0, 200, 44));
    button->setTitle("Log in", ControlState::Normal);
    button->setTitleColor(Color::whiteColor(), ControlState::Normal);
    button->setTitleColor(Color(0.45, 0.45, 0.5, 1), ControlState::Disabled);
    auto red = solidImage({1, 1}, Color::redColor());
    auto grey = solidImage({1, 1}, Color(0.96, 0.96, 0.96, 1));
    button->setBackgroundImage(red, ControlState::Normal);
    button->setBackgroundImage(grey, ControlState::Disabled);

    // A disabled button uses the Disabled values even when selected. Highlighted and Selected have
    // no values of their own, so they fall back to Normal.
    struct Case {
        bool enabled, highlighted, selected;
        Color color;
        std::shared_ptr<cg::Image> background;
    } cases[] = {
        {true, false, false, Color::whiteColor(), red},
        {true, true, false, Color::whiteColor(), red},
        {false, false, false, Color(0.45, 0.45, 0.5, 1), grey},
        {false, false, true, Color(0.45, 0.45, 0.5, 1), grey},
        {true, false, true, Color::whiteColor(), red},
    };
    for (const auto& c : cases) {
        button->setEnabled(c.enabled);
        button->setHighlighted(c.highlighted);
        button->setSelected(c.selected);
        EXPECT_EQ(button->currentTitle(), "Log in");
        EXPECT_EQ(button->currentTitleColor(), c.color);
        EXPECT_EQ(button->titleLabel()->textColor(), c.color);
        EXPECT_EQ(button->currentBackgroundImage(), c.background);
    }
    button->setTitle("Selected", ControlState::Selected);
    EXPECT_EQ(button->currentTitle(), "Selected");
    // Clearing the Selected title makes it fall back to the Normal one again.
    button->setTitle(std::nullopt, ControlState::Selected);
    EXPECT_EQ(button->currentTitle(), "Log in");
}

TEST(Button, BackgroundStretchesAndContentFollowsTheAlignment)
{
    uitest::HeadlessWindow w({300, 100});
    auto button = Button::make(Rect(10, 10, 200, 44));
    button->setBackgroundImage(solidImage({1, 1}, Color::blueColor()), ControlState::Normal);
    button->setTitle("--", ControlState::Normal);
    button->setImage(solidImage({20, 20}, Color::greenColor()), ControlState::Normal);
    w.window->addSubview(button);
    w.backend->flush();
    // The 1x1 blue image fills the whole 200x44 frame: (12, 12) sits near its top-left corner and
    // (207, 51) near its bottom-right.
    EXPECT_TRUE(uitest::near(w.backend->colorAt({12, 12}), Color::blueColor())) << "stretched to the corner";
    EXPECT_TRUE(uitest::near(w.backend->colorAt({207, 51}), Color::blueColor()));

    Rect image = button->imageView()->frame();
    Rect title = button->titleLabel()->frame();
    // The image and title together are centred on 100, half of the 200 width, in button
    // coordinates.
    EXPECT_NEAR(image.origin.x + (title.maxX() - image.origin.x) / 2, 100, 1) << "image and title centred together";
    EXPECT_EQ(title.origin.x, image.maxX());
    // 22 is half of the 44-point height.
    EXPECT_EQ(image.midY(), 22);

    button->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame().origin.x, 0);
    button->setContentHorizontalAlignment(ContentHorizontalAlignment::Right);
    button->layoutIfNeeded();
    EXPECT_NEAR(button->titleLabel()->frame().maxX(), 200, 0.01);
}

TEST(Button, SystemButtonsUseTheTintAndDimWhilePressed)
{
    uitest::HeadlessWindow w;
    auto button = Button::make(Rect(0, 0, 100, 40), ButtonType::System);
    button->setTitle("Done", ControlState::Normal);
    w.window->addSubview(button);
    // A System button draws its title in the tint colour, follows the window's tint, and dims
    // below half alpha while pressed.
    EXPECT_EQ(button->currentTitleColor(), Color::systemBlueColor());
    w.window->setTintColor(Color::redColor());
    EXPECT_EQ(button->titleLabel()->textColor(), Color::redColor());
    w.backend->pointerDown({50, 20});
    EXPECT_LT(button->titleLabel()->textColor().alpha, 0.5);
    w.backend->pointerUp({50, 20});
    EXPECT_EQ(button->titleLabel()->textColor(), Color::redColor());
}

TEST(ImageView, ContentModesPlaceThePicture)
{
    Rect bounds(0, 0, 200, 100);
    cg::Size wide(400, 100), tall(50, 100);
    struct Case {
        ContentMode mode;
        cg::Size image;
        Rect expected;
    } cases[] = {
        {ContentMode::ScaleToFill, wide, bounds},
        {ContentMode::ScaleAspectFit, wide, Rect(0, 25, 200, 50)},
        {ContentMode::ScaleAspectFit, tall, Rect(75, 0, 50, 100)},
        {ContentMode::ScaleAspectFill, wide, Rect(-100, 0, 400, 100)},
        {ContentMode::ScaleAspectFill, tall, Rect(0, -150, 200, 400)},
        {ContentMode::Center, tall, Rect(75, 0, 50, 100)},
        {ContentMode::TopLeft, cg::Size(10, 10), Rect(0, 0, 10, 10)},
        {ContentMode::BottomRight, cg::Size(10, 10), Rect(190, 90, 10, 10)},
    };
    // Worked case: aspect fit scales 400x100 by 0.5 to 200x50, centred at y 25. Aspect fill scales
    // 50x100 by 4 to 200x400, centred at y -150.
    for (const auto& c : cases)
        EXPECT_EQ(ImageView::imageRect(c.mode, c.image, bounds), c.expected) << int(c.mode);
    // A zero-size image yields an empty rect.
    EXPECT_TRUE(ImageView::imageRect(ContentMode::ScaleAspectFit, {0, 0}, bounds).isEmpty());
    EXPECT_FALSE(ImageView::make()->isUserInteractionEnabled()) << "taps go through a picture by default";
}

TEST(ActivityIndicator, HiddenWhileStoppedAndTurningWhileAnimating)
{
    auto medium = ActivityIndicatorView::make(ActivityIndicatorViewStyle::Medium);
    auto large = ActivityIndicatorView::make(ActivityIndicatorViewStyle::Large);
    EXPECT_EQ(medium->bounds().size, cg::Size(20, 20));
    EXPECT_EQ(large->bounds().size, cg::Size(37, 37));
    EXPECT_TRUE(medium->isHidden());
    medium->startAnimating();
    EXPECT_FALSE(medium->isHidden());
    EXPECT_TRUE(medium->isAnimating());
    // The single animation runs on the spokes layer, not on the view's own layer.
    EXPECT_EQ(medium->spokesLayer()->animationKeys().size(), 1u);
    EXPECT_TRUE(medium->layer()->animationKeys().empty()) << "the view itself stays still";
    medium->stopAnimating();
    EXPECT_TRUE(medium->isHidden());
    EXPECT_TRUE(medium->spokesLayer()->animationKeys().empty());
    // With hidesWhenStopped turned off, the stopped indicator becomes visible.
    medium->setHidesWhenStopped(false);
    EXPECT_FALSE(medium->isHidden());
}

TEST(VisualEffect, LightBlurSoftensWhatLiesBehindIt)
{
    uitest::HeadlessWindow w({200, 100});
    auto black = View::make(Rect(0, 0, 100, 100));
    black->setBackgroundColor(Color::blackColor());
    w.window->addSubview(black); // black left half, white right half
    auto blur = VisualEffectView::make(BlurEffectStyle::Light, Rect(50, 0, 100, 100));
    w.window->addSubview(blur);
    EXPECT_EQ(blur->contentView()->frame(), Rect(0, 0, 100, 100));
    // x 99 is the last black column and lies inside the blur, which starts at x 50.
    Color edge = w.backend->colorAt({99, 50});
    EXPECT_GT(edge.red, 0.3) << "black just left of the edge is lightened";
    EXPECT_LT(edge.red, 0.9);
    // x 40 is left of the blur, so the black there is untouched.
    EXPECT_TRUE(uitest::near(w.backend->colorAt({40, 50}), Color::blackColor())) << "outside the view";
    EXPECT_GT(w.backend->colorAt({60, 50}).red, 0.25) << "the white wash";
}
