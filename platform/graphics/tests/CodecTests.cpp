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
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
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
        EXPECT_FALSE(image->CGImage()->hasAlpha());
    }

    // CMYK as print tools store it (inverted): pure cyan ink on the left, none on the right.
    std::vector<std::uint8_t> cmyk(w * h * 4);
    for (int i = 0; i < w * h; ++i) {
        bool left = (i % w) < w / 2;
        std::uint8_t* p = &cmyk[i * 4];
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
        put16(0x0112); put16(3); put32(1); put16(tag); put16(0);
        put32(0);
        return d;
    };
    struct Case { std::vector<std::uint8_t> bytes; int want; };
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
    put32(png, 16, 30000);
    put32(png, 20, 30000);
    put32(png, 29, crc32(&png[12], 17));
    EXPECT_FALSE(Image::imageWithData(png));

    // The JPEG frame header claims 30000 x 30000.
    auto jpeg = *ImageCodec::encodeJPEG(*small, 0.8);
    std::size_t sof = 2;
    while (sof + 9 < jpeg.size() && !(jpeg[sof] == 0xff && jpeg[sof + 1] == 0xc0))
        ++sof;
    ASSERT_LT(sof + 9, jpeg.size());
    jpeg[sof + 5] = 30000 >> 8;
    jpeg[sof + 6] = 30000 & 0xff;
    jpeg[sof + 7] = 30000 >> 8;
    jpeg[sof + 8] = 30000 & 0xff;
    EXPECT_FALSE(Image::imageWithData(jpeg));
    EXPECT_TRUE(Image::imageWithData(*ImageCodec::encodeJPEG(*small, 0.8)));
}
