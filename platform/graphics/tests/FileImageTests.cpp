// Pictures that know their file: the header is read at once, the pixels only when asked.
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace cg;
using cgtest::near;

namespace {

// A JPEG segment of `length` payload bytes, as cameras put ICC profiles and maker notes
// before the frame header.
std::vector<std::uint8_t> withSegmentBeforeFrame(const std::vector<std::uint8_t>& jpeg, std::uint8_t marker, std::size_t length)
{
    // The output starts with the first two bytes of the input, so the input must hold at least
    // two.
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.push_back(0xFF);
    out.push_back(marker);
    // The big-endian length counts its own two bytes: for 60000, that is 60002, written as 0xEA
    // then 0x62. The two bytes can hold a length of at most 65533.
    out.push_back(std::uint8_t((length + 2) >> 8));
    out.push_back(std::uint8_t(length + 2));
    // The payload is filler bytes, so only its length matters to the reader.
    out.insert(out.end(), length, 0x5A);
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// Renders the image into a fresh transparent context at density 1 and returns its pixels, or null
// if the context yields no picture. The context is ended after the picture is taken.
std::shared_ptr<Bitmap> drawn(const std::shared_ptr<Image>& image, Size size)
{
    beginImageContextWithOptions(size, false, 1);
    image->drawInRect(Rect(Point(), size));
    auto picture = imageFromCurrentImageContext();
    endImageContext();
    return picture ? picture->CGImage() : nullptr;
}

}

TEST(FileImage, HeaderGivesSizeAndTurnWithoutHoldingPixels)
{
    auto dir = cgtest::scratchDir("on-demand");
    auto stored = cgtest::gradient(90, 60);
    // Tagged right, the 90 x 60 stored pixels are shown turned, so the file's reported size is 60
    // x 90.
    auto jpeg = *ImageCodec::encodeJPEG(*stored, 0.9, ImageOrientation::right);
    auto png = *ImageCodec::encodePNG(*stored);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool picture;
        Size size;
        double scale;
    } const cases[] = {
        {"turned.jpg", jpeg, true, {60, 90}, 1},
        {"flat.png", png, true, {90, 60}, 1},
        {"flat@2x.png", png, true, {45, 30}, 2},
        {"profile-first.jpg", withSegmentBeforeFrame(jpeg, 0xE2, 60000), true, {60, 90}, 1},
        {"empty.jpg", {}, false, {}, 1},
        {"text.png", {'n', 'o', 'p', 'e', ' ', 'n', 'o', 'p', 'e'}, false, {}, 1},
        {"cut-before-frame.jpg", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 40), false, {}, 1},
        {"cut-png.png", std::vector<std::uint8_t>(png.begin(), png.begin() + 20), false, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cgtest::writeFile(dir / c.name, c.bytes);
        auto image = Image::imageWithContentsOfFileOnDemand(dir / c.name);
        // ASSERT ends the whole test, so a wrong guess on one file stops the remaining cases.
        ASSERT_EQ(bool(image), c.picture);
        if (!image)
            continue;
        EXPECT_EQ(image->size(), c.size);
        EXPECT_EQ(image->scale(), c.scale);
        // Opening reads only the header, so no pixel bytes are held yet.
        EXPECT_EQ(image->heldBytes(), 0u);
        EXPECT_EQ(image->sourcePath(), (dir / c.name).string());
        // Asked whole, the pixels come from the file, and are not kept.
        auto pixels = image->CGImage();
        ASSERT_TRUE(pixels);
        // CGImage gives the stored pixels, 90 wide even for the turned and @2x files.
        EXPECT_EQ(pixels->width(), 90);
        EXPECT_EQ(image->heldBytes(), 0u);
    }
    EXPECT_FALSE(Image::imageWithContentsOfFileOnDemand(dir / "missing.jpg"));
    // A directory path yields no image.
    EXPECT_FALSE(Image::imageWithContentsOfFileOnDemand(dir.string()));
    std::filesystem::remove_all(dir);
}

TEST(FileImage, EveryTurnDrawsEncodesAndShrinksUpright)
{
    // Stored 64 x 48 with red following x and green y; upright, the top-left corner of every
    // turn must be where the upright bitmap of the same picture held in memory has it.
    auto dir = cgtest::scratchDir("turns");
    auto stored = cgtest::gradient(64, 48);
    for (int tag = 1; tag <= 8; ++tag) {
        SCOPED_TRACE(testing::Message() << "orientation " << tag);
        auto bytes = *ImageCodec::encodeJPEG(*stored, 0.95, orientationFromExif(tag));
        auto path = dir / ("turn" + std::to_string(tag) + ".jpg");
        cgtest::writeFile(path, bytes);
        auto held = Image::imageWithData(bytes);
        auto file = Image::imageWithContentsOfFileOnDemand(path);
        ASSERT_TRUE(held && file);
        EXPECT_EQ(file->imageOrientation(), held->imageOrientation());
        EXPECT_EQ(file->size(), held->size());
        auto expected = held->uprightBitmap();
        auto same = [&](const Bitmap& b, const char* what) {
            ASSERT_EQ(b.width(), expected->width()) << what;
            ASSERT_EQ(b.height(), expected->height()) << what;
            // Samples points two pixels in from each corner, where the quadrants differ most,
            // allowing 10/255 for JPEG loss.
            for (auto [x, y] : {std::pair{2, 2}, {b.width() - 3, 2}, {2, b.height() - 3}, {b.width() - 3, b.height() - 3}})
                EXPECT_TRUE(near(b.pixelAt(x, y), expected->pixelAt(x, y), 10.0 / 255)) << what << " at " << x << "," << y;
        };
        same(*file->uprightBitmap(), "upright");
        same(*drawn(file, file->size()), "drawn");
        for (auto encoded : {ImageJPEGRepresentation(file, 0.95), ImagePNGRepresentation(file)}) {
            ASSERT_TRUE(encoded);
            auto again = Image::imageWithData(*encoded);
            ASSERT_TRUE(again);
            // Encoding writes upright pixels, so the reread copy carries no turn.
            EXPECT_EQ(again->imageOrientation(), ImageOrientation::up);
            same(*again->CGImage(), "encoded");
        }
        // A copy to show at a quarter: shrunk, never below the size asked, the same turn.
        auto small = Image::imageFitting(file, Size(16, 16));
        ASSERT_TRUE(small);
        // Unlike the file-backed image, the shrunk copy holds its pixels in memory.
        EXPECT_GT(small->heldBytes(), 0u);
        EXPECT_EQ(small->imageOrientation(), file->imageOrientation());
        // The shorter side stays at least 16.
        EXPECT_GE(std::min(small->size().width, small->size().height), 16);
        EXPECT_LT(small->size().width, file->size().width);
        // Drawn back at full size, the copy shows the same corners, so it keeps the turn rather
        // than baking it in.
        same(*drawn(small, file->size()), "shrunk, drawn at full size");
    }
    std::filesystem::remove_all(dir);
}

TEST(FileImage, FileGoneOrChangedGivesNoPixelsAndDrawsNothing)
{
    auto dir = cgtest::scratchDir("gone");
    auto path = dir / "photo.jpg";
    cgtest::writeFile(path, *ImageCodec::encodeJPEG(*cgtest::gradient(40, 30), 0.9));
    auto gone = Image::imageWithContentsOfFileOnDemand(path);
    // Both images open while the file is valid; gone is tested after removal, and changed after
    // the file is rewritten.
    auto changed = Image::imageWithContentsOfFileOnDemand(path);
    ASSERT_TRUE(gone && changed);
    std::filesystem::remove(path);
    EXPECT_FALSE(gone->CGImage());
    EXPECT_FALSE(gone->uprightBitmap());
    EXPECT_FALSE(ImageJPEGRepresentation(gone, 0.8));
    EXPECT_FALSE(ImagePNGRepresentation(gone));
    EXPECT_FALSE(Image::imageFitting(gone, Size(10, 10)));
    // Drawing a missing file still yields a context picture, left transparent at the centre.
    auto pixels = drawn(gone, Size(20, 15));
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->pixelAt(10, 7).alpha, 0);
    // Two bytes replace the JPEG, so changed, which never read its pixels, has nothing to encode.
    cgtest::writeFile(path, {'x', 'y'});
    EXPECT_FALSE(ImageJPEGRepresentation(changed, 0.8));
    std::filesystem::remove_all(dir);
}

TEST(FileImage, ShrinkingAPictureHeldInMemory)
{
    // 400 x 300 shown at 90 x 60: a copy at a whole factor, no side below the size asked;
    // one shown at its size or larger is the same picture.
    auto image = Image::imageWithCGImage(cgtest::gradient(400, 300), 2);
    auto small = Image::imageFitting(image, Size(90, 60));
    ASSERT_TRUE(small);
    // A factor of 4 leaves 100 x 75, not below 90 x 60, while 5 would give 80 wide; the scale of 2
    // is kept.
    EXPECT_EQ(small->CGImage()->width(), 100);
    EXPECT_EQ(small->scale(), 2);
    // When no shrink is possible, the same shared pointer comes back.
    EXPECT_EQ(Image::imageFitting(image, Size(300, 300)), image);
    EXPECT_FALSE(Image::imageFitting(nullptr, Size(10, 10)));
}
