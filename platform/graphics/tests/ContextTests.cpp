/*
 * Tests the drawing contexts. It covers image contexts with alpha and scale, y-up bitmap contexts
 * and how each kind draws a bitmap, upright copies for all eight orientations, and blend modes. It
 * also covers clipping and transforms under save and restore, drawing into a borrowed cairo
 * context, and how crisply a rounded border strokes. corners() gives marked pixel blocks whose
 * positions reveal flips and turns, and fixOrientation redraws an oriented image upright with one
 * transform.
 */
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

#include "TestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <numbers>

using namespace cg;
using cgtest::near;

namespace {

const double pi = std::numbers::pi;

std::shared_ptr<Bitmap> corners(int w, int h)
{
    // Red top-left pixel block, blue bottom-right, white elsewhere.
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
            if (x < w / 4 && y < h / 4) { p[1] = 0; p[2] = 0; }
            if (x >= w * 3 / 4 && y >= h * 3 / 4) { p[0] = 0; p[1] = 0; }
        }
    return Bitmap::fromRGBA(w, h, rgba.data(), false);
}

// The upright copy as the crop view makes it: a y-up bitmap context, a transform, one draw.
std::shared_ptr<Image> fixOrientation(const std::shared_ptr<Image>& image)
{
    ImageOrientation o = image->imageOrientation();
    if (o == ImageOrientation::up)
        return image;
    // w and h are the displayed size. In the turned orientations the bitmap itself is h wide and w
    // tall, so its draw rect is swapped below.
    double w = image->size().width, h = image->size().height;
    // Turns and mirrors are composed into one transform, so a single drawImage produces the
    // upright copy.
    AffineTransform t;
    if (o == ImageOrientation::down || o == ImageOrientation::downMirrored)
        t = t.translated(w, h).rotated(pi);
    else if (o == ImageOrientation::left || o == ImageOrientation::leftMirrored)
        t = t.translated(w, 0).rotated(pi / 2);
    else if (o == ImageOrientation::right || o == ImageOrientation::rightMirrored)
        t = t.translated(0, h).rotated(-pi / 2);
    if (o == ImageOrientation::upMirrored || o == ImageOrientation::downMirrored)
        t = t.translated(w, 0).scaled(-1, 1);
    else if (o == ImageOrientation::leftMirrored || o == ImageOrientation::rightMirrored)
        t = t.translated(h, 0).scaled(-1, 1);
    auto ctx = Context::makeBitmap(int(w), int(h));
    ctx->concatCTM(t);
    if (orientationSwapsSides(o))
        ctx->drawImage(Rect(0, 0, h, w), image->CGImage());
    else
        ctx->drawImage(Rect(0, 0, w, h), image->CGImage());
    return Image::imageWithCGImage(ctx->makeImage());
}

}

TEST(Context, OnePointImageOfATranslucentColour)
{
    beginImageContextWithOptions(Size(1, 1), false, 1);
    currentContext()->setFillColor(Color(0.2, 0.4, 0.6, 0.5));
    currentContext()->fillRect(Rect(0, 0, 1, 1));
    auto image = imageFromCurrentImageContext();
    endImageContext();
    // Ending the only image context leaves none current.
    EXPECT_FALSE(currentContext());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), Size(1, 1));
    EXPECT_TRUE(near(image->CGImage()->pixelAt(0, 0), Color(0.2, 0.4, 0.6, 0.5)));
}

TEST(Context, ScaleGivesMorePixelsForTheSamePoints)
{
    // 10.5 points at scale 2 is 21 pixels, and 4 points is 8. The context is opaque, so unpainted
    // pixels stay black and the image has no alpha.
    beginImageContextWithOptions(Size(10.5, 4), true, 2);
    setColor(Color::redColor());
    rectFill(Rect(0, 0, 5, 4));
    auto image = imageFromCurrentImageContext();
    endImageContext();
    EXPECT_EQ(image->CGImage()->width(), 21);
    EXPECT_EQ(image->CGImage()->height(), 8);
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->size(), Size(10.5, 4));
    EXPECT_FALSE(image->CGImage()->hasAlpha());
    EXPECT_TRUE(near(image->CGImage()->pixelAt(9, 7), Color::redColor()));
    // Red covers points 0 to 5, which is pixels 0 to 9, so pixel 10 stays black.
    EXPECT_TRUE(near(image->CGImage()->pixelAt(10, 0), Color::blackColor()));
}

TEST(Context, BitmapContextsAreYUpAndDrawBitmapsUpright)
{
    auto ctx = Context::makeBitmap(20, 10);
    ctx->setFillColor(Color::greenColor());
    ctx->fillRect(Rect(0, 0, 20, 2));  // the bottom two rows
    auto bitmap = ctx->makeImage();
    // pixelAt counts rows from the top, so the y-up bottom two rows are pixel rows 8 and 9.
    EXPECT_TRUE(near(bitmap->pixelAt(5, 9), Color::greenColor()));
    EXPECT_TRUE(near(bitmap->pixelAt(5, 0), Color::clearColor()));

    auto source = corners(8, 8);
    auto up = Context::makeBitmap(8, 8);
    up->drawImage(Rect(0, 0, 8, 8), source);
    // In the y-up context the red block, which is the first rows of the bitmap, ends up at pixel
    // 0,0: upright.
    EXPECT_TRUE(near(up->makeImage()->pixelAt(0, 0), Color::redColor()));
    // In a top-left image context the same call shows it upside down, as on the platform.
    beginImageContextWithOptions(Size(8, 8), false, 1);
    currentContext()->drawImage(Rect(0, 0, 8, 8), source);
    auto flipped = imageFromCurrentImageContext();
    endImageContext();
    EXPECT_TRUE(near(flipped->CGImage()->pixelAt(0, 7), Color::redColor()));
}

TEST(Context, UprightCopyOfEveryOrientationMatchesItsUprightBitmap)
{
    // Covers all eight orientation values, each compared with uprightBitmap within 3/255 per
    // channel.
    for (int o = 0; o < 8; ++o) {
        auto image = Image::imageWithCGImage(corners(12, 8), 1, ImageOrientation(o));
        auto fixed = fixOrientation(image);
        auto want = image->uprightBitmap();
        ASSERT_EQ(fixed->CGImage()->width(), want->width()) << o;
        ASSERT_EQ(fixed->CGImage()->height(), want->height()) << o;
        for (int y = 0; y < want->height(); ++y)
            for (int x = 0; x < want->width(); ++x)
                ASSERT_TRUE(near(fixed->CGImage()->pixelAt(x, y), want->pixelAt(x, y), 3.0 / 255))
                    << "orientation " << o << " at " << x << "," << y;
    }
}

TEST(Context, ClearBlendModeCutsAHoleInADimmedOverlay)
{
    beginImageContextWithOptions(Size(120, 100), false, 2);
    setColor(Color::colorWithWhite(0, 0.8));
    rectFill(Rect(0, 0, 120, 100));
    // A radius of 40 on an 80×80 rect makes a circle centred at point (60, 50), which is pixel
    // (120, 100) at scale 2. The clear blend mode erases what the path covers.
    BezierPath::bezierPathWithRoundedRect(Rect(20, 10, 80, 80), 40).fillWithBlendMode(BlendMode::clear, 1);
    auto image = imageFromCurrentImageContext();
    endImageContext();
    cgtest::saveSnapshot(image, "overlay-hole");
    auto b = image->CGImage();
    EXPECT_TRUE(near(b->pixelAt(120, 100), Color::clearColor()));        // centre of the circle
    EXPECT_TRUE(near(b->pixelAt(4, 4), Color(0, 0, 0, 0.8)));           // outside
    // Pixel (44, 24) is point (22, 12), inside the rect's corner but outside the circle.
    EXPECT_TRUE(near(b->pixelAt(44, 24), Color(0, 0, 0, 0.8)));         // the circle's corner
    // The edge is anti-aliased: a pixel on the rim's diagonal is partly covered.
    bool partial = false;
    // The rim crosses the diagonal from the centre toward the top-left at about point (31.7,
    // 21.7), pixel (63, 43), which lies on the line y = x - 20 scanned here.
    for (int x = 55; x < 72; ++x) {
        double a = b->pixelAt(x, x - 20).alpha;
        partial = partial || (a > 0.05 && a < 0.75);
    }
    EXPECT_TRUE(partial);
}

TEST(Context, ClipSaveRestoreAndTransforms)
{
    auto ctx = Context::makeImage(Size(40, 40), false, 1);
    ctx->saveGState();
    ctx->clipToRect(Rect(0, 0, 20, 20));
    ctx->setFillColor(Color::blueColor());
    ctx->fillRect(Rect(0, 0, 40, 40));
    ctx->restoreGState();
    // After the restore the clip and colour are gone.
    ctx->fillRect(Rect(30, 30, 10, 10));
    ctx->saveGState();
    ctx->translateCTM(20, 0);
    ctx->rotateCTM(pi / 2);  // x now runs down
    ctx->scaleCTM(2, 1);
    ctx->setFillColor(Color::redColor());
    ctx->fillRect(Rect(0, 0, 5, 5));  // lands at x 15..20, y 0..10
    ctx->restoreGState();
    EXPECT_TRUE(ctx->getCTM().isIdentity());
    ctx->restoreGState();  // unbalanced: ignored
    auto b = ctx->makeImage();
    EXPECT_TRUE(near(b->pixelAt(5, 5), Color::blueColor()));
    // (25, 25) is outside both the clipped blue square and the later black fill.
    EXPECT_TRUE(near(b->pixelAt(25, 25), Color::clearColor()));
    // After the restore the fill colour is back to black.
    EXPECT_TRUE(near(b->pixelAt(35, 35), Color::blackColor()));
    EXPECT_TRUE(near(b->pixelAt(17, 8), Color::redColor()));
    // (17, 12) is below the red rect but still inside the 20×20 blue square.
    EXPECT_TRUE(near(b->pixelAt(17, 12), Color::blueColor()));
}

TEST(Context, CopyReplacesAndNormalBlends)
{
    auto ctx = Context::makeImage(Size(10, 10), false, 1);
    ctx->setFillColor(Color::redColor());
    ctx->fillRect(Rect(0, 0, 10, 10));
    ctx->setFillColor(Color(0, 0, 1, 0.5));
    ctx->fillRect(Rect(0, 0, 5, 10));
    ctx->setBlendMode(BlendMode::copy);
    ctx->fillRect(Rect(5, 0, 5, 10));
    auto b = ctx->makeImage();
    // Half-transparent blue over opaque red blends to 0.5 × blue + 0.5 × red = (0.5, 0, 0.5), with
    // alpha 1.
    EXPECT_TRUE(near(b->pixelAt(2, 2), Color(0.5, 0, 0.5, 1)));
    // Copy replaces the pixel outright, so its half alpha is kept.
    EXPECT_TRUE(near(b->pixelAt(7, 2), Color(0, 0, 1, 0.5)));
}

TEST(Context, DrawsIntoALentCairoContext)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
    cairo_t* cr = cairo_create(s);
    // The wrapped context's CTM stays identity, as checked below, yet the cairo translation still
    // moves drawing, so the rect lands at pixels 10 to 15.
    cairo_translate(cr, 10, 10);
    {
        auto ctx = Context::wrap(cr);
        pushContext(ctx);
        setColor(Color::greenColor());
        rectFill(Rect(0, 0, 5, 5));
        popContext();
        EXPECT_TRUE(ctx->getCTM().isIdentity());
    }
    cairo_destroy(cr);
    auto b = Bitmap::adoptSurface(s, true);
    EXPECT_TRUE(near(b->pixelAt(12, 12), Color::greenColor()));
    EXPECT_TRUE(near(b->pixelAt(5, 5), Color::clearColor()));
}

TEST(Context, CrispBordersAndRoundedCorners)
{
    beginImageContextWithOptions(Size(160, 60), false, 2);
    auto ctx = currentContext();
    ctx->setFillColor(Color::whiteColor());
    ctx->fillRect(Rect(0, 0, 160, 60));
    auto field = BezierPath::bezierPathWithRoundedRect(Rect(10.5, 10.5, 139, 39), 4);
    ctx->setStrokeColor(Color(0.73, 0.73, 0.75, 1));
    field.setLineWidth(1);
    field.stroke();
    auto image = imageFromCurrentImageContext();
    endImageContext();
    cgtest::saveSnapshot(image, "rounded-border");
    auto b = image->CGImage();
    // A one-point line at scale 2 on a half-point boundary covers exactly two pixel rows.
    EXPECT_TRUE(near(b->pixelAt(80, 20), Color(0.73, 0.73, 0.75, 1)));
    EXPECT_TRUE(near(b->pixelAt(80, 21), Color(0.73, 0.73, 0.75, 1)));
    // The top edge sits at 10.5 points, so the line spans points 10 to 11, which are pixel rows 20
    // and 21. Rows 19 and 22 stay white.
    EXPECT_TRUE(near(b->pixelAt(80, 19), Color::whiteColor()));
    EXPECT_TRUE(near(b->pixelAt(80, 22), Color::whiteColor()));
    EXPECT_TRUE(near(b->pixelAt(21, 21), Color::whiteColor()));  // the corner is cut round
}
