/*
 * Checks AssetImageGenerator's single-frame extraction from small generated movies. It covers the
 * stored size and colours, turning by the preferred transform only when asked, the actual time
 * returned for times inside and past the end, and the error codes when there is no video or no
 * file. The `movie` helper writes each file into one shared temporary folder, with the given
 * display matrix values.
 */
#include "platform/media/AssetImageGenerator.h"
#include "platform/media/tests/TestMovie.h"

#include <gtest/gtest.h>

using namespace av;

namespace {

std::shared_ptr<Asset> movie(const std::string& name, double a = 0, double b = 0, double c = 0, double d = 0)
{
    // Static, so it is made once and shared by every call; reusing a name overwrites that file.
    static std::string folder = test::makeTemporaryFolder();
    std::string path = folder + "/" + name;
    test::MovieSpec spec;
    spec.audio = false;
    // All four values are 0 when a caller passes none.
    spec.matrix[0] = a, spec.matrix[1] = b, spec.matrix[2] = c, spec.matrix[3] = d;
    test::makeMovie(path, spec);
    return Asset::assetWithURL(path);
}

} // namespace

TEST(AssetImageGenerator, FirstFrameAsStored)
{
    auto generator = AssetImageGenerator::assetImageGeneratorWithAsset(movie("plain.mov"));
    Time actual;
    std::optional<Error> error;
    auto frame = generator->copyCGImageAtTime(Time::make(0, 5), &actual, &error);
    ASSERT_TRUE(frame) << (error ? error->text() : "");
    EXPECT_EQ(frame->width(), 320);
    EXPECT_EQ(frame->height(), 240);
    EXPECT_TRUE(test::isRed(frame->pixelAt(10, 10)));
    EXPECT_TRUE(test::isBlue(frame->pixelAt(300, 200)));
    EXPECT_TRUE(test::isBlue(frame->pixelAt(300, 10)));
    // A request at time 0 reports exactly 0 as the actual time.
    EXPECT_EQ(actual.seconds(), 0.0);
    EXPECT_FALSE(frame->hasAlpha());
}

TEST(AssetImageGenerator, TurnsTheFrameOnlyWhenAsked)
{
    struct Case {
        double a, b, c, d;
        int width, height;
        int redX, redY; // a point inside the red block once turned
    };
    // For quarter turns the 320 x 240 frame becomes 240 x 320, and each case gives the point where
    // the red top-left block ends up.
    const Case cases[] = {
        {0, 1, -1, 0, 240, 320, 230, 10},  // quarter turn clockwise: the block goes top right
        {0, -1, 1, 0, 240, 320, 10, 310},  // the other way: bottom left
        {-1, 0, 0, -1, 320, 240, 310, 230}, // half turn: bottom right
    };
    for (const auto& c : cases) {
        auto asset = movie("turned.mov", c.a, c.b, c.c, c.d);
        auto generator = AssetImageGenerator::assetImageGeneratorWithAsset(asset);
        auto stored = generator->copyCGImageAtTime(Time::make(0, 5), nullptr, nullptr);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->width(), 320);
        EXPECT_TRUE(test::isRed(stored->pixelAt(10, 10)));

        // The same generator gave the stored, unturned frame above, so turning is off until this
        // is set.
        generator->appliesPreferredTransform = true;
        auto shown = generator->copyCGImageAtTime(Time::make(0, 5), nullptr, nullptr);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->width(), c.width);
        EXPECT_EQ(shown->height(), c.height);
        EXPECT_TRUE(test::isRed(shown->pixelAt(c.redX, c.redY))) << c.a << c.b << c.c << c.d;
        // The centre is blue in every orientation.
        EXPECT_TRUE(test::isBlue(shown->pixelAt(c.width / 2, c.height / 2)));
    }
}

TEST(AssetImageGenerator, TimesInsideAndPastTheEnd)
{
    auto generator = AssetImageGenerator::assetImageGeneratorWithAsset(movie("times.mov"));
    Time actual;
    ASSERT_TRUE(generator->copyCGImageAtTime(Time::make(1, 2), &actual, nullptr));
    // 1/2 is 0.5 s; the 0.041 tolerance is about one frame at 25 frames a second (0.04 s).
    EXPECT_NEAR(actual.seconds(), 0.5, 0.041);
    ASSERT_TRUE(generator->copyCGImageAtTime(Time::make(50, 1), &actual, nullptr));
    // Fifty seconds is past the end, and the last of 25 frames is at 24/25 = 0.96 s.
    EXPECT_NEAR(actual.seconds(), 0.96, 0.041); // the last of 25 frames
}

TEST(AssetImageGenerator, NoPictureWithoutVideo)
{
    std::string folder = test::makeTemporaryFolder();
    test::MovieSpec spec;
    spec.video = false;
    spec.container = "mp3";
    test::makeMovie(folder + "/tone.mp3", spec);
    struct Case {
        std::string path;
        Error::Code code;
    };
    // A sound-only file gives noMedia, and a missing file gives cannotOpen.
    for (const auto& c : {Case{folder + "/tone.mp3", Error::Code::noMedia}, Case{folder + "/gone.mov", Error::Code::cannotOpen}}) {
        auto generator = AssetImageGenerator::assetImageGeneratorWithAsset(Asset::assetWithURL(c.path));
        std::optional<Error> error;
        EXPECT_FALSE(generator->copyCGImageAtTime(Time::make(0, 5), nullptr, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, c.code);
    }
    // A null asset gives no generator at all.
    EXPECT_FALSE(AssetImageGenerator::assetImageGeneratorWithAsset(nullptr));
}
