/*
 * Tests Time's conversion and cross-timescale comparison, then Asset's reading of real files. It
 * covers duration, tracks, frame rate, common metadata keys, the display matrix as preferred
 * transform, a sub-second sound file, and the errors of unreadable sources.
 */
#include "platform/media/Asset.h"
#include "platform/media/tests/TestMovie.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace av;

TEST(Time, SecondsAndComparisonAcrossTimescales)
{
    EXPECT_DOUBLE_EQ(Time(3, 2).seconds(), 1.5);
    EXPECT_EQ(Time(0, 0).seconds(), 0.0); // unknown counts as 0
    // 600/600 and 1/1 are both one second, so they compare equal.
    EXPECT_EQ(Time(600, 600), Time(1, 1));
    // A known 0 and an unknown time both give 0 seconds but are not equal.
    EXPECT_FALSE(Time(0, 5) == Time(0, 0));
    EXPECT_TRUE(Time(1, 3) < Time(1, 2));
    // 2.5 s at 10 units a second gives a value of 25.
    EXPECT_EQ(Time::fromSeconds(2.5, 10), Time(25, 10));
}

TEST(Asset, DurationTracksAndMetadataOfAMovie)
{
    std::string folder = test::makeTemporaryFolder();
    std::string path = folder + "/clip.mov";
    test::MovieSpec spec;
    spec.seconds = 2;
    spec.metadata = {{"creation_time", "2024-05-01T10:20:30Z"}, {"com.apple.quicktime.location.ISO6709", "+48.8577+002.2950+035.000/"},
        {"com.apple.quicktime.model", "Test Phone"}};
    test::makeMovie(path, spec);

    // The path is given as a file URL; other tests pass plain paths.
    auto asset = Asset::assetWithURL("file://" + path);
    ASSERT_TRUE(asset);
    EXPECT_TRUE(asset->isReadable());
    EXPECT_FALSE(asset->error());
    Time duration = asset->duration();
    ASSERT_GT(duration.timescale, 0);
    EXPECT_NEAR(duration.seconds(), 2.0, 0.05);

    auto video = asset->tracksWithMediaType(MediaType::video);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].naturalSize, cg::Size(320, 240));
    EXPECT_TRUE(video[0].preferredTransform.isIdentity());
    EXPECT_NEAR(video[0].nominalFrameRate, 25, 0.01);
    EXPECT_EQ(asset->tracksWithMediaType(MediaType::audio).size(), 1u);

    std::map<std::string, std::string> common;
    for (const auto& item : asset->metadata())
        if (!item.commonKey.empty())
            common[item.commonKey] = item.stringValue();
    // Only the first 19 characters are compared, leaving out whatever the reader appends after the
    // seconds.
    EXPECT_EQ(common[MetadataCommonKeyCreationDate].substr(0, 19), "2024-05-01T10:20:30");
    EXPECT_EQ(common[MetadataCommonKeyLocation], "+48.8577+002.2950+035.000/");
    EXPECT_EQ(common[MetadataCommonKeyModel], "Test Phone");
    // The software key is filled by the writer of the file, so it is only checked as non-empty.
    EXPECT_FALSE(common[MetadataCommonKeySoftware].empty()); // the encoder's name
}

TEST(Asset, PreferredTransformComesFromTheDisplayMatrix)
{
    struct Case {
        double a, b, c, d;
        cg::AffineTransform expected;
    };
    // The expected transform has the matrix's four entries and no translation.
    const Case cases[] = {
        {0, 1, -1, 0, {0, 1, -1, 0, 0, 0}},  // a quarter turn, as phones held upright write it
        {0, -1, 1, 0, {0, -1, 1, 0, 0, 0}},
        {-1, 0, 0, -1, {-1, 0, 0, -1, 0, 0}},
    };
    std::string folder = test::makeTemporaryFolder();
    for (const auto& c : cases) {
        std::string path = folder + "/turned.mov";
        test::MovieSpec spec;
        spec.seconds = 0.2;
        spec.audio = false;
        spec.matrix[0] = c.a, spec.matrix[1] = c.b, spec.matrix[2] = c.c, spec.matrix[3] = c.d;
        test::makeMovie(path, spec);
        auto tracks = Asset::assetWithURL(path)->tracksWithMediaType(MediaType::video);
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(tracks[0].preferredTransform, c.expected) << c.a << " " << c.b << " " << c.c << " " << c.d;
        EXPECT_EQ(tracks[0].naturalSize, cg::Size(320, 240)); // the coded size, not the shown one
    }
}

TEST(Asset, ShortSoundFileHasSubSecondLength)
{
    std::string folder = test::makeTemporaryFolder();
    std::string path = folder + "/tone.mp3";
    test::MovieSpec spec;
    spec.video = false;
    spec.seconds = 0.6;
    spec.container = "mp3";
    test::makeMovie(path, spec);
    auto asset = Asset::assetWithURL(path);
    EXPECT_TRUE(asset->isReadable());
    EXPECT_TRUE(asset->tracksWithMediaType(MediaType::video).empty());
    Time duration = asset->duration();
    ASSERT_GT(duration.timescale, 0);
    // 0.6 s truncates to 0 whole seconds, while seconds() still exceeds 0.5, so the timescale is
    // finer than one unit a second.
    EXPECT_EQ(duration.value / duration.timescale, 0); // whole seconds, truncated
    EXPECT_GT(duration.seconds(), 0.5);
}

TEST(Asset, UnreadableSourcesTellWhy)
{
    std::string folder = test::makeTemporaryFolder();
    std::ofstream(folder + "/notes.mov") << "not a movie at all";
    struct Case {
        std::string url;
        Error::Code code;
    };
    // A missing file, a text file named as a movie, and a loopback address on port 1 all fail at
    // open.
    const Case cases[] = {
        {folder + "/missing.mov", Error::Code::cannotOpen},
        {"file://" + folder + "/notes.mov", Error::Code::cannotOpen},
        {"http://127.0.0.1:1/nothing.mp4", Error::Code::cannotOpen},
    };
    for (const auto& c : cases) {
        auto asset = Asset::assetWithURL(c.url);
        ASSERT_TRUE(asset);
        EXPECT_FALSE(asset->isReadable()) << c.url;
        // An unreadable asset's duration is unknown, with a timescale of 0.
        EXPECT_EQ(asset->duration().timescale, 0) << c.url;
        EXPECT_TRUE(asset->tracks().empty()) << c.url;
        ASSERT_TRUE(asset->error()) << c.url;
        EXPECT_EQ(asset->error()->code, c.code) << c.url;
        EXPECT_FALSE(asset->error()->description.empty());
    }
    // An empty URL gives no asset, unlike a bad path, which gives an asset that carries its error.
    EXPECT_FALSE(Asset::assetWithURL(""));
}
