#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"

#include "TestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace cg;
using cgtest::near;

namespace {

// Four quadrants red, green, blue and half-transparent white, so every turn and mirror shows.
std::shared_ptr<Bitmap> quadrants(int w, int h)
{
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
            bool right = x >= w / 2, bottom = y >= h / 2;
            if (!right && !bottom) { p[0] = 255; p[1] = 0; p[2] = 0; p[3] = 255; }
            else if (right && !bottom) { p[0] = 0; p[1] = 255; p[2] = 0; p[3] = 255; }
            else if (!right && bottom) { p[0] = 0; p[1] = 0; p[2] = 255; p[3] = 255; }
            else { p[0] = 255; p[1] = 255; p[2] = 255; p[3] = 128; }
        }
    }
    return Bitmap::fromRGBA(w, h, rgba.data());
}

// A photo-like picture: smooth gradients plus noise, so JPEG quality shows in the size.
std::shared_ptr<Bitmap> photo(int w, int h)
{
    std::mt19937 rng(7);
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
            int n = int(rng() % 40);
            p[0] = std::uint8_t(std::min(255, x * 255 / w + n / 2));
            p[1] = std::uint8_t(std::min(255, y * 255 / h + n / 3));
            p[2] = std::uint8_t(128 + 100 * std::sin(x * 0.1) * std::cos(y * 0.07));
            p[3] = 255;
        }
    return Bitmap::fromRGBA(w, h, rgba.data(), false);
}

const Color red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), halfWhite(1, 1, 1, 128 / 255.0);

}

TEST(ImageCodec, PngRoundTripKeepsPixelsAndAlpha)
{
    auto bitmap = quadrants(40, 30);
    auto png = ImagePNGRepresentation(Image::imageWithCGImage(bitmap));
    ASSERT_TRUE(png);
    auto back = Image::imageWithData(*png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), Size(40, 30));
    EXPECT_TRUE(back->CGImage()->hasAlpha());
    EXPECT_TRUE(near(back->CGImage()->pixelAt(5, 5), red));
    EXPECT_TRUE(near(back->CGImage()->pixelAt(35, 5), green));
    EXPECT_TRUE(near(back->CGImage()->pixelAt(5, 25), blue));
    EXPECT_TRUE(near(back->CGImage()->pixelAt(35, 25), halfWhite));
}

TEST(ImageCodec, JpegRoundTripAndQualityChangesSize)
{
    auto image = Image::imageWithCGImage(photo(160, 120));
    auto low = ImageJPEGRepresentation(image, 0.1);
    auto mid = ImageJPEGRepresentation(image, 0.7);
    auto best = ImageJPEGRepresentation(image, 1.0);
    ASSERT_TRUE(low && mid && best);
    EXPECT_LT(low->size(), mid->size());
    EXPECT_LT(mid->size(), best->size());

    auto back = Image::imageWithData(*best);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), Size(160, 120));
    EXPECT_FALSE(back->CGImage()->hasAlpha());
    for (auto [x, y] : {std::pair{10, 10}, {80, 60}, {150, 110}})
        EXPECT_TRUE(near(back->CGImage()->pixelAt(x, y), image->CGImage()->pixelAt(x, y), 12.0 / 255)) << x << "," << y;
}

TEST(ImageCodec, UndecodableDataGivesNoPicture)
{
    const std::vector<std::uint8_t> cases[] = {
        {},
        {'h', 'e', 'l', 'l', 'o'},
        {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0},  // signature only
        {0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 'J', 'F'},             // truncated JPEG
    };
    for (const auto& bytes : cases)
        EXPECT_FALSE(Image::imageWithData(bytes)) << bytes.size();
    // A real JPEG cut in half still yields nothing rather than a crash.
    auto jpeg = ImageJPEGRepresentation(Image::imageWithCGImage(photo(64, 64)), 0.8);
    std::vector<std::uint8_t> half(jpeg->begin(), jpeg->begin() + 100);
    EXPECT_FALSE(Image::imageWithData(half));
}

TEST(ImageCodec, EveryExifOrientationReadsUprightAndIsWrittenUpright)
{
    // Stored 40 x 30 in quadrants: A red top-left, B green top-right, C blue bottom-left, D the
    // half-transparent white, which a JPEG keeps as grey. For each tag, the corners the picture
    // shows upright (top-left, top-right, bottom-left, bottom-right), as EXIF defines the tags.
    const Color grey(128 / 255.0, 128 / 255.0, 128 / 255.0, 1);
    const Color A = red, B = green, C = blue, D = grey;
    struct Case {
        int tag;
        Color topLeft, topRight, bottomLeft, bottomRight;
    } const cases[] = {
        {1, A, B, C, D}, {2, B, A, D, C}, {3, D, C, B, A}, {4, C, D, A, B},
        {5, A, C, B, D}, {6, C, A, D, B}, {7, D, B, C, A}, {8, B, D, A, C},
    };
    auto corners = [](const Bitmap& b, const Case& c) {
        const int r = b.width() - 3, l = 2, t = 2, bottom = b.height() - 3;
        EXPECT_TRUE(near(b.pixelAt(l, t), c.topLeft, 12.0 / 255)) << "top left";
        EXPECT_TRUE(near(b.pixelAt(r, t), c.topRight, 12.0 / 255)) << "top right";
        EXPECT_TRUE(near(b.pixelAt(l, bottom), c.bottomLeft, 12.0 / 255)) << "bottom left";
        EXPECT_TRUE(near(b.pixelAt(r, bottom), c.bottomRight, 12.0 / 255)) << "bottom right";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.tag);
        const bool turned = c.tag >= 5;
        const Size upright = turned ? Size(30, 40) : Size(40, 30);
        // A camera's file: the stored pixels and the tag in an EXIF segment.
        auto file = ImageCodec::encodeJPEG(*quadrants(40, 30), 0.95, orientationFromExif(c.tag));
        ASSERT_TRUE(file);
        auto image = Image::imageWithData(*file);
        ASSERT_TRUE(image);
        EXPECT_EQ(exifFromOrientation(image->imageOrientation()), c.tag);
        EXPECT_EQ(image->CGImage()->width(), 40);
        EXPECT_EQ(image->size(), upright);
        corners(*image->uprightBitmap(), c);

        // Drawn into an image context, it shows the same upright pixels.
        beginImageContextWithOptions(image->size(), false, 1);
        image->drawInRect(Rect(Point(), image->size()));
        auto drawn = imageFromCurrentImageContext();
        endImageContext();
        ASSERT_TRUE(drawn);
        corners(*drawn->CGImage(), c);

        // Encoded again, the pixels are upright and no tag is left to turn them a second time.
        auto again = ImageJPEGRepresentation(image, 0.95);
        ASSERT_TRUE(again);
        auto reread = Image::imageWithData(*again);
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->imageOrientation(), ImageOrientation::up);
        EXPECT_EQ(reread->CGImage()->width(), int(upright.width));
        EXPECT_EQ(reread->size(), upright);
        corners(*reread->CGImage(), c);
    }
}

TEST(Image, EveryOrientationDrawsLikeItsUprightBitmap)
{
    for (int o = 0; o < 8; ++o) {
        auto image = Image::imageWithCGImage(quadrants(8, 6), 1, ImageOrientation(o));
        auto upright = image->uprightBitmap();
        beginImageContextWithOptions(image->size(), false, 1);
        image->drawInRect(Rect(Point(), image->size()));
        auto drawn = imageFromCurrentImageContext();
        endImageContext();
        // And in a y-up bitmap context, where the picture still comes out upright.
        auto yUp = Context::makeBitmap(upright->width(), upright->height());
        image->drawInRect(*yUp, Rect(Point(), image->size()), BlendMode::normal, 1);
        auto drawnUp = yUp->makeImage();
        ASSERT_EQ(drawn->CGImage()->width(), upright->width()) << o;
        for (int y = 0; y < upright->height(); ++y)
            for (int x = 0; x < upright->width(); ++x) {
                ASSERT_TRUE(near(drawn->CGImage()->pixelAt(x, y), upright->pixelAt(x, y))) << o << " " << x << "," << y;
                ASSERT_TRUE(near(drawnUp->pixelAt(x, y), upright->pixelAt(x, y))) << o << " y-up " << x << "," << y;
            }
    }
}

TEST(Image, FilesScaleAndMissingFiles)
{
    auto dir = cgtest::scratchDir("files");
    auto png = ImagePNGRepresentation(Image::imageWithCGImage(quadrants(64, 32)));
    cgtest::writeFile(dir / "logo.png", *png);
    cgtest::writeFile(dir / "logo@2x.png", *png);
    cgtest::writeFile(dir / "broken.png", {'n', 'o', 'p', 'e'});

    auto one = Image::imageWithContentsOfFile(dir / "logo.png");
    auto two = Image::imageWithContentsOfFile(dir / "logo@2x.png");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->scale(), 1);
    EXPECT_EQ(one->size(), Size(64, 32));
    EXPECT_EQ(two->scale(), 2);
    EXPECT_EQ(two->size(), Size(32, 16));
    EXPECT_EQ(two->CGImage()->width(), 64);
    EXPECT_FALSE(Image::imageWithContentsOfFile(dir / "missing.png"));
    EXPECT_FALSE(Image::imageWithContentsOfFile(dir / "broken.png"));
    EXPECT_FALSE(Image::imageWithContentsOfFile(dir.string()));
    std::filesystem::remove_all(dir);
}

TEST(Image, ScaledDrawingKeepsEveryQuadrantInPlace)
{
    // Stored 40 x 30, shown turned clockwise as 30 x 40: blue top-left, red top-right,
    // white bottom-left, green bottom-right. Drawn at half size, again, then at another size
    // (the resampled copy must follow), and into a turned context (no copy at all).
    auto image = Image::imageWithCGImage(quadrants(40, 30), 1, ImageOrientation::right);
    struct Case { double scale; Rect rect; bool turned; };
    const Case cases[] = {
        {1, {0, 0, 15, 20}, false},
        {1, {0, 0, 15, 20}, false},
        {2, {0, 0, 15, 20}, false},
        {1, {0, 0, 60, 80}, false},
        {1, {0, 0, 15, 20}, true},
    };
    for (const Case& c : cases) {
        beginImageContextWithOptions(c.rect.size, false, c.scale);
        auto ctx = currentContext();
        if (c.turned) {
            // Half a turn about the centre and back again by a second half turn.
            ctx->translateCTM(c.rect.midX(), c.rect.midY());
            ctx->rotateCTM(std::numbers::pi);
            ctx->rotateCTM(std::numbers::pi + 1e-7);
            ctx->translateCTM(-c.rect.midX(), -c.rect.midY());
        }
        image->drawInRect(c.rect);
        auto drawn = imageFromCurrentImageContext()->CGImage();
        endImageContext();
        auto at = [&](double fx, double fy) {
            return drawn->pixelAt(int(fx * drawn->width()), int(fy * drawn->height()));
        };
        EXPECT_TRUE(near(at(0.25, 0.25), blue, 8.0 / 255)) << c.scale << " " << c.rect.size.width;
        EXPECT_TRUE(near(at(0.75, 0.25), red, 8.0 / 255)) << c.scale << " " << c.rect.size.width;
        EXPECT_TRUE(near(at(0.25, 0.75), halfWhite, 8.0 / 255)) << c.scale << " " << c.rect.size.width;
        EXPECT_TRUE(near(at(0.75, 0.75), green, 8.0 / 255)) << c.scale << " " << c.rect.size.width;
    }
}

TEST(Image, ResampledCopyFollowsTheSurfacesPixelDensity)
{
    // One-pixel stripes, 80 pixels wide, shown 40 points wide on a surface of density 2: every
    // stripe must land on its own device pixel, not be averaged to grey at 40 pixels first.
    std::vector<std::uint8_t> rgba(80 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 80; ++x) {
            std::uint8_t v = x % 2 ? 255 : 0;
            std::uint8_t* p = &rgba[(y * 80 + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    auto image = Image::imageWithCGImage(Bitmap::fromRGBA(80, 4, rgba.data(), false));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 4);
    cairo_surface_set_device_scale(s, 2, 2);
    cairo_t* cr = cairo_create(s);
    {
        auto ctx = Context::wrap(cr, 2);
        image->drawInRect(*ctx, Rect(0, 0, 40, 2), BlendMode::normal, 1);
    }
    cairo_destroy(cr);
    cairo_surface_set_device_scale(s, 1, 1);
    auto drawn = Bitmap::adoptSurface(s, true);
    for (int x = 10; x < 14; ++x)
        EXPECT_TRUE(near(drawn->pixelAt(x, 2), x % 2 ? Color::whiteColor() : Color::blackColor(), 10.0 / 255)) << x;
}

TEST(Image, DrawnLongerThanACopyMayBeStillShowsWhole)
{
    // 43200 pixels is past the longest side Cairo makes a surface with: the picture is drawn
    // from its own pixels, and no copy is asked for. A refused copy's context in error leaked a
    // pattern at every draw, which the sanitized run's leak check catches.
    std::vector<std::uint8_t> rgba(1080 * 4);
    for (int y = 0; y < 1080; ++y) {
        std::uint8_t* p = &rgba[std::size_t(y) * 4];
        p[0] = y < 540 ? 255 : 0;
        p[2] = y < 540 ? 0 : 255;
        p[1] = 0;
        p[3] = 255;
    }
    auto image = Image::imageWithCGImage(Bitmap::fromRGBA(1, 1080, rgba.data(), false));
    // A window-sized surface under a hundredfold zoom, so the drawn rectangle is 40 x 43200
    // device pixels of which the surface shows a part.
    auto ctx = Context::makeBitmap(40, 400);
    ctx->scaleCTM(1, 100);
    for (int draw = 0; draw < 3; ++draw)
        image->drawInRect(*ctx, Rect(0, 0, 40, 432), BlendMode::normal, 1);
    auto pixels = ctx->makeImage();
    ASSERT_TRUE(pixels);
    for (int y : {10, 200, 390}) {
        const Color shown = pixels->pixelAt(20, y);
        EXPECT_TRUE(near(shown, red, 8.0 / 255) || near(shown, blue, 8.0 / 255)) << "at " << y << ": " << shown.alpha;
    }
}
