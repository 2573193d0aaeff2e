/*
 * Tests the image codec. Grey and CMYK files must decode to the expected RGB, and the EXIF
 * orientation parser must read both byte orders and return 0 for bad input. Headers that claim
 * huge sizes must be refused before decoding, and a decode for a target size must shrink by a
 * whole factor without going below it. jpegOf and grayPng write their inputs with libjpeg and
 * libpng directly, not through ImageCodec.
 */
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

using namespace cg;
using cgtest::near;

namespace {

// A JPEG with `components` channels of the given colour space, written by libjpeg itself.
std::vector<std::uint8_t> jpegOf(int w, int h, J_COLOR_SPACE space, int components, const std::vector<std::uint8_t>& pixels)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer, jpeg_mem_dest allocates and grows it with malloc, so it is copied out
    // and released with free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Each scanline is w × components bytes. libjpeg takes a non-const row pointer but only
        // reads it when compressing.
        JSAMPROW row = const_cast<JSAMPROW>(&pixels[std::size_t(info.next_scanline) * w * components]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

std::vector<std::uint8_t> grayPng(int w, int h, const std::vector<std::uint8_t>& gray)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only reports the needed size. The second writes into a
    // buffer of that size, and size is then trimmed to the bytes actually written.
    png_image_write_to_memory(&image, nullptr, &size, 0, gray.data(), 0, nullptr);
    std::vector<std::uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, gray.data(), 0, nullptr);
    out.resize(size);
    return out;
}

}

TEST(ImageCodec, GrayAndCmykFilesDecodeToTheirColours)
{
    // Left half dark, right half light.
    const int w = 32, h = 16;
    std::vector<std::uint8_t> gray(w * h);
    for (int i = 0; i < w * h; ++i)
        gray[i] = (i % w) < w / 2 ? 40 : 220;

    for (auto& bytes : {grayPng(w, h, gray), jpegOf(w, h, JCS_GRAYSCALE, 1, gray)}) {
        auto image = Image::imageWithData(bytes);
        ASSERT_TRUE(image);
        EXPECT_TRUE(near(image->CGImage()->pixelAt(4, 8), Color(40 / 255.0, 40 / 255.0, 40 / 255.0, 1), 6.0 / 255));
        EXPECT_TRUE(near(image->CGImage()->pixelAt(28, 8), Color(220 / 255.0, 220 / 255.0, 220 / 255.0, 1), 6.0 / 255));
        // Neither greyscale source has alpha, so the decoded bitmap must be opaque.
        EXPECT_FALSE(image->CGImage()->hasAlpha());
    }

    // CMYK as print tools store it (inverted): pure cyan ink on the left, none on the right.
    std::vector<std::uint8_t> cmyk(w * h * 4);
    for (int i = 0; i < w * h; ++i) {
        bool left = (i % w) < w / 2;
        std::uint8_t* p = &cmyk[i * 4];
        // Left pixels are (0, 255, 255, 255): full cyan and no magenta, yellow or black, which
        // must decode to RGB (0, 1, 1). Right pixels are all 255, meaning no ink, so they decode
        // to white.
        p[0] = left ? 0 : 255;  // cyan ink, inverted
        p[1] = 255;
        p[2] = 255;
        p[3] = 255;              // no black ink
    }
    auto image = Image::imageWithData(jpegOf(w, h, JCS_CMYK, 4, cmyk));
    ASSERT_TRUE(image);
    EXPECT_TRUE(near(image->CGImage()->pixelAt(4, 8), Color(0, 1, 1, 1), 8.0 / 255));
    EXPECT_TRUE(near(image->CGImage()->pixelAt(28, 8), Color(1, 1, 1, 1), 8.0 / 255));
}

TEST(ImageCodec, ExifOrientationInBothByteOrders)
{
    // Builds an APP1 payload. It has the Exif header, then a TIFF header ('MM' for big-endian or
    // 'II' for little-endian, 42, and the offset of the first directory), then a directory of
    // 12-byte entries of tag, type, count and value.
    auto app1 = [](bool big, unsigned tag, std::uint32_t ifd = 8) {
        std::vector<std::uint8_t> d = {'E', 'x', 'i', 'f', 0, 0};
        auto put16 = [&](unsigned v) {
            if (big) { d.push_back(std::uint8_t(v >> 8)); d.push_back(std::uint8_t(v)); }
            else { d.push_back(std::uint8_t(v)); d.push_back(std::uint8_t(v >> 8)); }
        };
        auto put32 = [&](std::uint32_t v) {
            if (big) { put16(v >> 16); put16(v & 0xffff); }
            else { put16(v & 0xffff); put16(v >> 16); }
        };
        d.push_back(big ? 'M' : 'I');
        d.push_back(big ? 'M' : 'I');
        put16(42);
        put32(ifd);
        put16(2);                                   // two entries: a width, then the orientation
        put16(0x0100); put16(4); put32(1); put32(640);
        // Type 3 is a 16-bit short, so the orientation fills the first half of the four-byte value
        // field and a zero short pads the rest.
        put16(0x0112); put16(3); put32(1); put16(tag); put16(0);
        // A zero next-directory offset ends the chain.
        put32(0);
        return d;
    };
    struct Case { std::vector<std::uint8_t> bytes; int want; };
    // Every malformed case must give 0, the same result as no orientation.
    const Case cases[] = {
        {app1(true, 6), 6},
        {app1(false, 8), 8},
        {app1(false, 3), 3},
        {app1(true, 9), 0},          // out of range
        {app1(true, 6, 4000), 0},    // directory past the end
        {{'E', 'x', 'i', 'f', 0, 0, 'X', 'X', 0, 42}, 0},
        {{'J', 'F', 'I', 'F'}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageCodec::exifOrientation(c.bytes), c.want);
    auto truncated = app1(true, 6);
    // Cutting ten bytes removes the next-directory offset and six bytes of the orientation entry,
    // so its value is no longer in the data.
    truncated.resize(truncated.size() - 10);
    EXPECT_EQ(ImageCodec::exifOrientation(truncated), 0);
}

TEST(ImageCodec, HugeClaimedSizesAreRefusedBeforeDecoding)
{
    auto small = Bitmap::fromRGBA(8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 200).data());
    auto put32 = [](std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d[at + i] = std::uint8_t(v >> (24 - 8 * i));
    };
    // The bitwise CRC-32 used by PNG chunks. It is recomputed so the edited header passes its
    // checksum and only the claimed size can cause a refusal.
    auto crc32 = [](const std::uint8_t* p, std::size_t n) {
        std::uint32_t c = 0xffffffffu;
        for (std::size_t i = 0; i < n; ++i) {
            c ^= p[i];
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
        }
        return ~c;
    };
    // The PNG header claims 30000 x 30000 (900 megapixels), with a correct checksum.
    auto png = *ImageCodec::encodePNG(*small);
    // After the 8-byte signature and 4-byte length, the IHDR type is at 12, the width at 16 and
    // the height at 20. Its 13 data bytes end at 29, where the CRC starts, and the CRC covers type
    // and data, 4 + 13 = 17 bytes from 12.
    put32(png, 16, 30000);
    put32(png, 20, 30000);
    put32(png, 29, crc32(&png[12], 17));
    EXPECT_FALSE(Image::imageWithData(png));

    // The JPEG frame header claims 30000 x 30000.
    auto jpeg = *ImageCodec::encodeJPEG(*small, 0.8);
    std::size_t sof = 2;
    // Searches for the ff c0 frame marker, and the assert stops the test if it is not found.
    while (sof + 9 < jpeg.size() && !(jpeg[sof] == 0xff && jpeg[sof + 1] == 0xc0))
        ++sof;
    ASSERT_LT(sof + 9, jpeg.size());
    // The marker is followed by a two-byte length and a one-byte precision, so the height is at
    // sof+5..6 and the width at sof+7..8, both big-endian.
    jpeg[sof + 5] = 30000 >> 8;
    jpeg[sof + 6] = 30000 & 0xff;
    jpeg[sof + 7] = 30000 >> 8;
    jpeg[sof + 8] = 30000 & 0xff;
    EXPECT_FALSE(Image::imageWithData(jpeg));
    // A fresh encoding of the same bitmap decodes, so the refusal above comes from the edited size
    // alone.
    EXPECT_TRUE(Image::imageWithData(*ImageCodec::encodeJPEG(*small, 0.8)));
    // Decoding at a small size refuses them just the same.
    EXPECT_FALSE(Image::imageWithDataFitting(png, Size(64, 64)));
    EXPECT_FALSE(Image::imageWithDataFitting(jpeg, Size(64, 64)));
}

TEST(ImageCodec, DecodingForASizeShrinksByAWholeFactorNeverBelowIt)
{
    // The alpha case fades, so averaging premultiplied pixels shows in the colour as well as
    // the alpha.
    auto gradient = [](int w, int h, bool fading) { return cgtest::gradient(w, h, 40, fading); };
    // Shrinking uses the largest whole factor that still covers the ask in both sides. Example:
    // 1000×600 asked 100×100 gives min(10, 6) = 6, and 1000/6 rounds to 167, giving 167×100.
    // 300×300 asked 40 gives 7, and 300/7 rounds to 43.
    struct Case {
        const char* name;
        bool png;
        bool fading;
        int width, height, exif;
        Size ask;
        int wantWidth, wantHeight;  // stored pixels of the result
    } const cases[] = {
        {"PNG a sixth", true, false, 1000, 600, 1, {100, 100}, 167, 100},
        {"PNG not even halved", true, false, 1000, 600, 1, {600, 600}, 1000, 600},
        {"PNG smaller than asked", true, false, 1000, 600, 1, {2000, 2000}, 1000, 600},
        {"PNG with alpha", true, true, 300, 300, 1, {40, 40}, 43, 43},
        {"JPEG at libjpeg's half, then halved", false, false, 2000, 1500, 1, {500, 375}, 500, 375},
        {"JPEG turned, at an eighth", false, false, 1600, 1200, 6, {100, 100}, 200, 150},
        // libjpeg's half is 500, its quarter 250: the quarter would be below the size asked.
        {"JPEG stopped at the half that still covers the size", false, false, 1000, 1000, 1, {300, 300}, 500, 500},
    };
    // In the turned case, 1600×1200 at an eighth is 200×150. Halving again would give 75, below
    // the 100 asked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stored = gradient(c.width, c.height, c.fading);
        auto bytes = c.png ? *ImageCodec::encodePNG(*stored)
                           : *ImageCodec::encodeJPEG(*stored, 0.95, orientationFromExif(c.exif));
        // storedSize reports the pixels as stored in the file, before any orientation.
        EXPECT_EQ(ImageCodec::storedSize(bytes), (std::pair<unsigned, unsigned>(c.width, c.height)));
        auto image = Image::imageWithDataFitting(bytes, c.ask);
        ASSERT_TRUE(image);
        // The orientation written into the JPEG must survive the scaled decode. PNG cases use 1,
        // upright.
        EXPECT_EQ(exifFromOrientation(image->imageOrientation()), c.exif);
        const auto bitmapHeld = image->CGImage();
        const auto& bitmap = *bitmapHeld;
        ASSERT_EQ(bitmap.width(), c.wantWidth);
        ASSERT_EQ(bitmap.height(), c.wantHeight);
        EXPECT_EQ(bitmap.hasAlpha(), c.fading);
        // Each pixel shows the part of the picture it stands for.
        const double tolerance = c.png ? 0.02 : 0.04;
        for (auto [fx, fy] : {std::pair{0.1, 0.1}, {0.5, 0.5}, {0.9, 0.3}, {0.3, 0.9}}) {
            SCOPED_TRACE(testing::Message() << fx << "," << fy);
            // Samples the same relative spot in both bitmaps, so different sizes compare like with
            // like.
            const Color got = bitmap.pixelAt(int(fx * bitmap.width()), int(fy * bitmap.height()));
            const Color want = stored->pixelAt(int(fx * c.width), int(fy * c.height));
            // Premultiplied, as they are kept: a nearly clear pixel's colour says little.
            EXPECT_NEAR(got.red * got.alpha, want.red * want.alpha, tolerance);
            EXPECT_NEAR(got.green * got.alpha, want.green * want.alpha, tolerance);
            EXPECT_NEAR(got.alpha, want.alpha, tolerance);
        }
    }
    // Bytes that are no picture, and a picture cut short.
    EXPECT_FALSE(Image::imageWithDataFitting(std::vector<std::uint8_t>{'n', 'o'}, Size(10, 10)));
    // Bytes that are no picture have no size, so storedSize gives 0 × 0.
    EXPECT_EQ(ImageCodec::storedSize(std::vector<std::uint8_t>{'n', 'o'}), (std::pair<unsigned, unsigned>(0, 0)));
    for (bool png : {true, false}) {
        auto whole = png ? *ImageCodec::encodePNG(*gradient(400, 300, false))
                         : *ImageCodec::encodeJPEG(*gradient(400, 300, false), 0.9);
        // A PNG cut inside its pixels; a JPEG inside its header (libjpeg fills a short body grey).
        const std::size_t keep = png ? whole.size() / 2 : 100;
        std::vector<std::uint8_t> half(whole.begin(), whole.begin() + std::ptrdiff_t(keep));
        EXPECT_FALSE(Image::imageWithDataFitting(half, Size(40, 40))) << (png ? "PNG" : "JPEG");
    }
}
