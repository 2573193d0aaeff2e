// Finding the framework's bundles and looking texts and pictures up in them.
#include "article/PelkArticleResources.h"
#include "TemporaryBundle.h"

#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

namespace {

// The exact warning text the tests count, logged when "PelkArticle.bundle" cannot be found in the
// process's main bundle.
const char* warning = "Warning: can NOT FOUND \"PelkArticle.bundle\" in this target.";

TEST(PelkArticleResources, TextsComeFromThePelkArticleTable)
{
    // The temporary bundle becomes the main bundle and clears the cached PelkArticleBundle, so the
    // lookup starts fresh inside this folder.
    TemporaryBundle bundle;
    bundle.addStringsTable("\"Comments:\" = \"Kommentare:\";\n");
    ns::LogCapture log;
    EXPECT_EQ(PelkArticleResources::localizedString("Comments:"), "Kommentare:");
    // A key without an entry is its own text.
    EXPECT_EQ(PelkArticleResources::localizedString("Loading..."), "Loading...");
    // A bundle that is found produces no warning at all.
    EXPECT_FALSE(log.contains("Warning"));
}

TEST(PelkArticleResources, AMissingBundleIsLoggedAtEveryEnsureStepUntilItAppears)
{
    TemporaryBundle bundle;
    ns::LogCapture log;
    // With no bundle, the key itself comes back as the text.
    EXPECT_EQ(PelkArticleResources::localizedString("Comments:"), "Comments:");
    // A failed lookup leaves the cached pointer null, so every later call searches again.
    EXPECT_EQ(PelkArticleBundle, nullptr);
    PelkArticleResources::ensurePelkArticleBundle();
    // Two warnings are expected: one from the lookup inside localizedString and one from the
    // explicit ensure call.
    EXPECT_EQ(log.count(warning), 2u);

    // Once the bundle is there the next reader finds it and the warnings stop.
    bundle.addStringsTable("\"Comments:\" = \"Kommentare:\";\n");
    // The bundle appeared after the failed lookups, and this read finds it because nothing cached
    // the failure.
    EXPECT_EQ(PelkArticleResources::localizedString("Comments:"), "Kommentare:");
    ASSERT_NE(PelkArticleBundle, nullptr);
    PelkArticleResources::ensurePelkArticleBundle();
    // The count stays at two: with the pointer set, ensure neither searches nor logs.
    EXPECT_EQ(log.count(warning), 2u);
}

TEST(PelkArticleResources, RowBundlesThatAreMissingGiveNoPicturesAndNoWarning)
{
    TemporaryBundle bundle;
    ns::LogCapture log;
    // Row bundles differ from PelkArticle.bundle: when missing they give null and log no warning.
    EXPECT_EQ(PelkArticleResources::articleBundle(), nullptr);
    EXPECT_EQ(PelkArticleResources::pelkArticleBundle(), nullptr);
    // A null bundle yields a null picture rather than a search elsewhere.
    EXPECT_EQ(PelkArticleResources::imageNamed(nullptr, "like"), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

// The application's own bundle, as the build lays it out, holds every picture the framework
// loads by name.
TEST(PelkArticleResources, TheBuiltBundlesHoldEveryPictureByName)
{
    // Drops any bundle a temporary folder left cached, so this test reads the build's real one.
    PelkArticleBundle.reset();
    auto rowBundle = PelkArticleResources::articleBundle();
    ASSERT_NE(rowBundle, nullptr) << "Frameworks/PelkArticle.framework/Article.bundle is missing";
    for (const char* name : {"like", "comment", "share", "close", "add_image", "add_video", "add_file", "add_mp3"}) {
        SCOPED_TRACE(name);
        auto image = PelkArticleResources::imageNamed(rowBundle, name);
        ASSERT_NE(image, nullptr);
        // A positive width shows the picture decoded, not just that a handle came back.
        EXPECT_GT(image->size().width, 0);
    }
    auto shared = PelkArticleResources::pelkArticleBundle();
    ASSERT_NE(shared, nullptr) << "PelkArticle.bundle is missing";
    for (const char* name : {"anonymousAvatar", "video_play_image", "loading", "filebg", "mp3bg"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(PelkArticleResources::imageNamed(shared, name), nullptr);
    }
    EXPECT_EQ(PelkArticleResources::imageNamed(shared, "no_such_picture"), nullptr);
    PelkArticleResources::ensurePelkArticleBundle();
    // ensure caches the same bundle that pelkArticleBundle returns, compared by path.
    EXPECT_EQ(PelkArticleBundle->bundlePath(), shared->bundlePath());
}

} // namespace
