/*
 * Tests attributed strings and their layout: ranges are counted in UTF-16 units, attribute runs
 * tile the text without gaps, and a drawn notice with two links reports links and character
 * indices where its ink lands. notice() builds the shared input, which is centred grey text in one
 * font with two link ranges.
 */
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/TextLayout.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace cg;

namespace {

const Color signature(0.32, 0.67, 0.76, 1);
const Color grey(0.66, 0.68, 0.67, 1);

// "😀" is one character but two UTF-16 units: every range after it is shifted by one.
const std::string kNotice = "\U0001F600 By continuing, you agree to Pelk's Terms of Service and acknowledge "
                            "Pelk's Privacy Policy.";

AttributedString notice()
{
    TextAttributes base;
    base.paragraphStyle = ParagraphStyle{TextAlignment::center};
    AttributedString s(kNotice, base);
    s.addAttribute(AttributeName::foregroundColor, grey, {0, s.length()});
    s.addAttribute(AttributeName::font, Font::fontWithName("PingFangSC-Light", 12), {0, s.length()});
    for (auto [text, link] : {std::pair{"Terms of Service", "view://Service"}, {"Privacy Policy", "view://Policy"}}) {
        TextRange r = s.rangeOfString(text);
        s.addAttribute(AttributeName::link, std::string(link), r);
    }
    return s;
}

}

TEST(AttributedString, RangesCountUTF16Units)
{
    AttributedString s = notice();
    EXPECT_EQ(s.length(), kNotice.size() - 4 + 2 - 0);  // four UTF-8 bytes of the emoji are two units
    TextRange terms = s.rangeOfString("Terms of Service");
    // The prefix has two one-byte characters where the emoji has two units, so its byte size
    // equals the expected unit offset.
    EXPECT_EQ(terms.location, std::string("xx By continuing, you agree to Pelk's ").size());
    EXPECT_EQ(terms.length, 16u);
    EXPECT_EQ(s.rangeOfString("nowhere").location, TextRange::notFound);

    TextRange effective;
    // Three units into the link, the effective range is the whole run with the same attributes,
    // which equals the link range because colour and font cover the entire text.
    TextAttributes at = s.attributesAtIndex(terms.location + 3, &effective);
    EXPECT_EQ(at.link, "view://Service");
    EXPECT_EQ(at.foregroundColor, grey);
    EXPECT_EQ(effective, terms);
    // terms.end() is the first unit after the link, so it carries no link.
    EXPECT_FALSE(s.attributesAtIndex(terms.end()).link);
    EXPECT_TRUE(s.attributesAtIndex(s.length()).empty());  // past the end

    // Runs cover the text without gaps; ranges past the end are cut.
    s.addAttribute(AttributeName::foregroundColor, Color::redColor(), {s.length() - 1, 50});
    std::size_t next = 0;
    for (const auto& run : s.runs()) {
        EXPECT_EQ(run.range.location, next);
        next = run.range.end();
    }
    EXPECT_EQ(next, s.length());
    EXPECT_EQ(s.attributesAtIndex(s.length() - 1).foregroundColor, Color::redColor());

    // Only the first occurrence is found.
    AttributedString twice("Sign up or Sign up");
    EXPECT_EQ(twice.rangeOfString("Sign up"), (TextRange{0, 7}));
}

TEST(AttributedString, LinksAreFoundWhereTheyAreDrawnAndInTheirColour)
{
    // Link colour (0.32, 0.67, 0.76) has blue minus red 0.44, and grey has 0.01, so the 0.25 test
    // below tells them apart.
    AttributedString s = notice().applyingToLinks({.foregroundColor = signature});
    const Rect box(10, 10, 300, 60);
    auto layout = TextLayout::make(s, {.width = box.size.width});
    ASSERT_GE(layout->lineCount(), 2);

    beginImageContextWithOptions(Size(320, 80), false, 2);
    layout->drawInRect(*currentContext(), box);
    auto image = imageFromCurrentImageContext();
    endImageContext();
    cgtest::saveSnapshot(image, "text-links");

    // Walk the drawn area: every ink pixel under a link is in the link colour, every other in grey.
    int linkInk = 0, plainInk = 0, wrong = 0;
    auto b = image->CGImage();
    for (int y = 0; y < b->height(); ++y)
        for (int x = 0; x < b->width(); ++x) {
            Color c = b->pixelAt(x, y);
            // Skips background and faint anti-aliased edges, whose colour is blended.
            if (c.alpha < 0.9)
                continue;
            // At scale 2 each pixel is half a point, and +0.25 moves to the pixel's centre.
            // Subtracting the box origin gives layout coordinates.
            Point p(x / 2.0 + 0.25 - box.origin.x, y / 2.0 + 0.25 - box.origin.y);
            auto link = layout->linkAtPoint(p, box.size.width);
            bool blueish = c.blue - c.red > 0.25;
            if (link) {
                ++linkInk;
                wrong += !blueish;
            } else if (layout->characterIndexAtPoint(p, box.size.width)) {
                ++plainInk;
                wrong += blueish;
            }
        }
    EXPECT_GT(linkInk, 50);
    EXPECT_GT(plainInk, 200);
    // At most one ink pixel in a hundred may be on the wrong side.
    EXPECT_LE(wrong, (linkInk + plainInk) / 100);

    // A point over the middle of the second link names it and its whole range.
    TextRange policy = s.rangeOfString("Privacy Policy");
    bool found = false;
    // Scans a two-point grid until a point hits offset 8 of "Privacy Policy", inside the link's
    // middle.
    for (double y = 0; y < layout->size().height && !found; y += 2)
        for (double x = 0; x < box.size.width && !found; x += 2) {
            auto index = layout->characterIndexAtPoint({x, y}, box.size.width);
            if (index && *index == policy.location + 8) {
                TextRange range;
                EXPECT_EQ(layout->linkAtPoint({x, y}, box.size.width, &range), "view://Policy");
                EXPECT_EQ(range, policy);
                found = true;
            }
        }
    EXPECT_TRUE(found);
    // A point five points below the laid-out height hits no character.
    EXPECT_FALSE(layout->characterIndexAtPoint({5, layout->size().height + 5}, box.size.width));
}
