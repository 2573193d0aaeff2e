/*
 * Checks text measurement against rendered pixels: each case measures a string, draws it into an
 * offscreen image context at twice the point scale, and compares the box of inked pixels with the
 * measured size or line count. The helpers in the anonymous namespace serve every test: render
 * opens and closes the image context around a drawing callback, inkBounds turns pixel extents back
 * into points, and withFont builds the attributes. Other cases cover line limits and truncation
 * modes, centring, the baseline placement of the single-line bounding rect, layout cache hit
 * counts, caret positions over UTF-16 indices, and how context alpha and colour alpha combine.
 */
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/TextLayout.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace cg;

namespace {

// Pixels per point for every rendered image; inkBounds divides by it, so pixel column 30 maps to
// 15 points.
constexpr double kScale = 2;

// Box of the pixels with some ink, in points; null when nothing was drawn.
Rect inkBounds(const Bitmap& b, double scale = kScale)
{
    // The box starts inverted, with minimums at the far edge and maximums at -1, so the first
    // inked pixel sets all four bounds; x1 still at -1 afterwards means no ink at all.
    int x0 = b.width(), y0 = b.height(), x1 = -1, y1 = -1;
    // Only alpha above 0.15 counts as ink, so faint antialiasing fringes do not widen the box.
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixelAt(x, y).alpha > 0.15) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return Rect::null();
    // The maximums are inclusive pixel indices, hence the +1: ink in columns 20 to 39 is 20 pixels
    // wide, which is 10 points starting at x 10.
    return Rect(x0 / scale, y0 / scale, (x1 + 1 - x0) / scale, (y1 + 1 - y0) / scale);
}

// Draws through a fresh image context at kScale; the image is taken while the context is still
// current, before endImageContext. With white set, the whole canvas is filled first, for tests
// that look for non-white pixels instead of alpha.
std::shared_ptr<Image> render(Size size, const std::function<void(Context&)>& draw, bool white = false)
{
    beginImageContextWithOptions(size, false, kScale);
    auto ctx = currentContext();
    if (white) {
        ctx->setFillColor(Color::whiteColor());
        ctx->fillRect(Rect(Point(), size));
    }
    draw(*ctx);
    auto image = imageFromCurrentImageContext();
    endImageContext();
    return image;
}

// Sets only the font and foreground colour; the colour's alpha is what the alpha test varies.
TextAttributes withFont(const char* name, double size, Color color = Color::blackColor())
{
    TextAttributes a;
    a.font = Font::fontWithName(name, size);
    a.foregroundColor = color;
    return a;
}

}

TEST(Text, OneLineMeasurementAgreesWithWhatIsDrawn)
{
    struct Case { const char* face; double size; const char* text; };
    const Case cases[] = {
        {"PingFangSC-Regular", 14, "Write an Article"},
        {"PingFangSC-Light", 12, "By continuing, you agree"},
        {"PingFangSC-Medium", 25, "Hamburgefonstiv"},
        {"PingFangSC-Thin", 12, "12 likes"},
        {"PingFangSC-Regular", 18, "\u6587\u7AE0\u5206\u4EAB"},  // 文章分享
        {"HelveticaNeue-Bold", 24, "3.14159"},
        {"Courier-Bold", 20, "01:23"},
    };
    for (const Case& c : cases) {
        TextAttributes attrs = withFont(c.face, c.size);
        Size measured = sizeWithAttributes(c.text, attrs);
        const Point origin(10, 10);
        // The canvas has a 10-point margin on every side, so ink that bleeds past the measured box
        // is still captured instead of being cut off by the image edge.
        auto image = render(Size(measured.width + 20, measured.height + 20), [&](Context& ctx) {
            drawInRect(ctx, c.text, Rect(origin, measured), attrs);
        });
        Rect ink = inkBounds(*image->CGImage());
        ASSERT_FALSE(ink.isNull()) << c.text;
        // Ink lies inside the measured box (a glyph's edge may bleed by a pixel)...
        EXPECT_GE(ink.minX(), origin.x - 1) << c.text;
        // Horizontal checks allow a point of slack for glyph overhang; vertical checks allow none.
        EXPECT_LE(ink.maxX(), origin.x + measured.width + 1) << c.text;
        EXPECT_GE(ink.minY(), origin.y) << c.text;
        EXPECT_LE(ink.maxY(), origin.y + measured.height) << c.text;
        // ...and fills its width save for the side bearings.
        EXPECT_GE(ink.width(), measured.width - c.size * 0.25) << c.text;
        // Ink must span at least 60% of the point size vertically, e.g. 8.4 points at size 14, so
        // a drawing that left only a sliver of ink fails.
        EXPECT_GE(ink.height(), c.size * 0.6) << c.text;
        // The line is as tall as the font's line (CJK faces are taller than Inter).
        EXPECT_NEAR(measured.height, attrs.font->lineHeight(), c.size * 0.3) << c.text;
    }
}

TEST(Text, WrappedHeightCountsTheLinesDrawn)
{
    const std::string text = "Share your own articles, media and more! Every row of the list shows "
                             "its author, a title and a short text that wraps at the row's width.";
    TextAttributes attrs = withFont("PingFangSC-Light", 18);
    const double width = 200;
    // With usesLineFragmentOrigin the rect starts at the top of the first line (origin 0,0,
    // checked below) and its height covers every wrapped line within the 200-point width.
    Rect box = boundingRectWithSize(text, Size(width, INFINITY), usesLineFragmentOrigin | usesFontLeading, attrs);
    auto layout = TextLayout::make(text, attrs, {.width = width});
    EXPECT_EQ(box.origin, Point(0, 0));
    EXPECT_LE(box.size.width, width);
    EXPECT_GT(box.size.width, width * 0.7);
    EXPECT_GE(layout->lineCount(), 4);
    // Height must equal line count times line height within 0.6 points per line; for 5 lines the
    // total may drift by 3 points.
    EXPECT_NEAR(box.size.height, layout->lineCount() * attrs.font->lineHeight(), 0.6 * layout->lineCount());

    // The image is 40 points taller than the box, so a line drawn past the box would still land in
    // the image and fail the bottom check.
    auto image = render(Size(width + 20, box.size.height + 40), [&](Context& ctx) {
        drawInRect(ctx, text, Rect(10, 10, width, box.size.height), attrs);
    }, true);
    cgtest::saveSnapshot(image, "text-wrapped");
    // On white: ink is anything not white.
    auto b = image->CGImage();
    // On white, a pixel counts as ink when its red is below 0.85; rows are scanned top-down, so
    // top is the first ink row and bottom the last.
    int top = -1, bottom = -1, right = -1;
    for (int y = 0; y < b->height(); ++y)
        for (int x = 0; x < b->width(); ++x)
            if (b->pixelAt(x, y).red < 0.85) {
                if (top < 0)
                    top = y;
                bottom = y;
                right = std::max(right, x);
            }
    EXPECT_GE(top / kScale, 10);
    EXPECT_LE((bottom + 1) / kScale, 10 + box.size.height);
    // The lowest ink must reach into the band of the last line, proving the drawing did not stop a
    // line early.
    EXPECT_GT((bottom + 1) / kScale, 10 + box.size.height - attrs.font->lineHeight());  // the last line is drawn
    EXPECT_LE((right + 1) / kScale, 10 + width + 1);
}

TEST(Text, LineLimitsTruncationAndAlignment)
{
    const std::string text = "A title long enough to need three or four lines at this narrow width";
    TextAttributes attrs = withFont("PingFangSC-Regular", 14);
    auto all = TextLayout::make(text, attrs, {.width = 120});
    ASSERT_GE(all->lineCount(), 3);

    // Lines are capped either by numberOfLines or by maxHeight; 2.5 line heights leaves room for
    // two whole lines. Every limited case expects truncation except clipping.
    struct Case { const char* what; TextLayoutOptions options; int lines; bool truncated; };
    const Case cases[] = {
        {"two lines, tail", {.width = 120, .numberOfLines = 2, .lineBreakMode = LineBreakMode::byTruncatingTail}, 2, true},
        {"two lines, words", {.width = 120, .numberOfLines = 2, .lineBreakMode = LineBreakMode::byWordWrapping}, 2, true},
        {"one line, middle", {.width = 120, .numberOfLines = 1, .lineBreakMode = LineBreakMode::byTruncatingMiddle}, 1, true},
        {"one line, clip", {.width = 120, .numberOfLines = 1, .lineBreakMode = LineBreakMode::byClipping}, 1, false},
        {"height for two", {.width = 120, .maxHeight = 2.5 * attrs.font->lineHeight()}, 2, true},
        {"no limit", {.width = 120}, all->lineCount(), false},
    };
    for (const Case& c : cases) {
        auto layout = TextLayout::make(text, attrs, c.options);
        EXPECT_EQ(layout->lineCount(), c.lines) << c.what;
        EXPECT_EQ(layout->truncated(), c.truncated) << c.what;
        EXPECT_NEAR(layout->size().height, c.lines * attrs.font->lineHeight(), 0.5 * c.lines) << c.what;
        // What is drawn stays in the kept lines and, but for the clipped line, in the width.
        auto image = render(Size(160, 120), [&](Context& ctx) { layout->drawInRect(ctx, Rect(20, 10, 120, 100)); });
        Rect ink = inkBounds(*image->CGImage());
        EXPECT_LE(ink.maxY(), 10 + layout->size().height + 0.5) << c.what;
        EXPECT_LE(ink.maxX(), 141) << c.what;
        EXPECT_GE(ink.minX(), 19) << c.what;
    }

    // Centred text is centred in the rectangle, with and without a width to wrap at.
    TextAttributes centred = attrs;
    centred.paragraphStyle = ParagraphStyle{TextAlignment::center};
    // Width 0 means no wrap width; either way the ink's horizontal middle must sit within 1.5
    // points of x 100, the rectangle's centre.
    for (double wrapWidth : {0.0, 200.0}) {
        auto layout = TextLayout::make("Loading...", centred, {.width = wrapWidth});
        auto image = render(Size(200, 40), [&](Context& ctx) { layout->drawInRect(ctx, Rect(0, 10, 200, 20)); });
        Rect ink = inkBounds(*image->CGImage());
        EXPECT_NEAR(ink.midX(), 100, 1.5) << wrapWidth;
    }
    EXPECT_EQ(sizeWithAttributes("", attrs), Size(0, 0));
}

TEST(Text, SingleLineBoundingRectSitsOnTheBaseline)
{
    TextAttributes attrs = withFont("PingFangSC-Medium", 16);
    // Without usesLineFragmentOrigin the rect is placed relative to the baseline, so its origin y
    // is minus the ascender; the size is the same either way.
    Rect onBaseline = boundingRectWithSize("Log in with Email", Size(INFINITY, INFINITY), 0, attrs);
    Rect fromTop = boundingRectWithSize("Log in with Email", Size(INFINITY, INFINITY), usesLineFragmentOrigin, attrs);
    EXPECT_NEAR(onBaseline.origin.y, -attrs.font->ascender(), 0.5);
    EXPECT_EQ(onBaseline.size, fromTop.size);
    EXPECT_EQ(fromTop.size, sizeWithAttributes("Log in with Email", attrs));
}

TEST(Text, RemeasuringTheSameTextHitsTheCache)
{
    TextAttributes attrs = withFont("PingFangSC-Regular", 14);
    // Appending the process id makes a string unlikely to have been laid out earlier in the run,
    // so the first measurement should be a miss.
    const std::string text = "cache probe " + std::to_string(::getpid());
    std::size_t misses = TextLayout::cacheMisses(), hits = TextLayout::cacheHits();
    Size first = sizeWithAttributes(text, attrs);
    EXPECT_EQ(TextLayout::cacheMisses(), misses + 1);
    Size again = sizeWithAttributes(text, attrs);
    EXPECT_EQ(TextLayout::cacheHits(), hits + 1);
    EXPECT_EQ(first, again);
    // Another font size or width is another layout.
    sizeWithAttributes(text, withFont("PingFangSC-Regular", 15));
    boundingRectWithSize(text, Size(50, INFINITY), usesLineFragmentOrigin, attrs);
    // Three misses in all: the first measurement, the 15-point font and the 50-point width. The
    // repeated measurement was a hit.
    EXPECT_EQ(TextLayout::cacheMisses(), misses + 3);
}

TEST(Text, CaretStandsAfterTheMeasuredPrefix)
{
    TextAttributes attrs = withFont("PingFangSC-Regular", 14);
    const std::string text = "a\U0001F600bc";  // the emoji is two UTF-16 units
    auto layout = TextLayout::make(text, attrs, {});
    struct Case { std::size_t index; const char* prefix; };
    // Indices count UTF-16 units: "a" is index 0 to 1, the emoji takes 1 to 3, and "bc" ends at 5.
    // Each caret x must equal the measured width of its prefix within 0.05 points.
    for (const Case& c : {Case{0, ""}, Case{1, "a"}, Case{3, "a\U0001F600"}, Case{5, "a\U0001F600bc"}}) {
        Rect caret = layout->caretRectForIndex(c.index, 300);
        EXPECT_NEAR(caret.origin.x, sizeWithAttributes(c.prefix, attrs).width, 0.05) << c.index;
        EXPECT_GT(caret.size.height, 14) << c.index;
    }
    // An empty centred field puts its caret in the middle.
    TextAttributes centred = attrs;
    centred.paragraphStyle = ParagraphStyle{TextAlignment::center};
    // With no text, a centred caret sits at half the given width, so 200 gives 100.
    EXPECT_EQ(TextLayout::make("", centred, {})->caretRectForIndex(0, 200).origin.x, 100);
}

TEST(Text, DrawingHonoursTheContextsAlphaAndTheColoursAlpha)
{
    struct Case { double contextAlpha; double colourAlpha; };
    for (const Case& c : {Case{1, 1}, Case{0.5, 1}, Case{1, 0.4}, Case{0.5, 0.5}}) {
        auto image = render(Size(120, 40), [&](Context& ctx) {
            ctx.setAlpha(c.contextAlpha);
            drawInRect(ctx, "MMMM", Rect(5, 5, 110, 30), withFont("PingFangSC-Medium", 24, Color(0, 0, 0, c.colourAlpha)));
        });
        double strongest = 0;
        auto b = image->CGImage();
        for (int y = 0; y < b->height(); ++y)
            for (int x = 0; x < b->width(); ++x)
                strongest = std::max(strongest, b->pixelAt(x, y).alpha);
        // The strongest alpha must equal the product of the two alphas, e.g. 0.5 and 0.5 give 0.25
        // within 0.02, so dropping either alpha fails the case.
        EXPECT_NEAR(strongest, c.contextAlpha * c.colourAlpha, 0.02) << c.contextAlpha << " " << c.colourAlpha;
    }
}
