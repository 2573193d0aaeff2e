/*
 * These tests cover UIArticleViewImageTableViewCell, the article row that shows a picture with an
 * optional caption. The row sizes the picture synchronously from image_width and image_height,
 * then queues two loads, a thumbnail and the full image, through PelkRequestManager against a
 * local PelkCacheTestServer. A second, held server makes answers arrive late or in a chosen order,
 * which shows the full image wins and a stale answer never reaches a reused row. Further tests
 * check the placeholder from the row's bundle, decoding at drawn size, giving the picture up when
 * the row leaves the window, and the shared ImageCache returning to its earlier count once a row
 * is gone. The loaded helper marks when the shown picture is final.
 */
#include "article/view/UIArticleViewImageTableViewCell.h"
#include "article/tests/rows/RowsTestSupport.h"

#include "platform/foundation/Bundle.h"
#include "platform/graphics/ImageCache.h"
#include "platform/graphics/ImageCodec.h"

#include <gtest/gtest.h>

using namespace rowstest;

namespace {

// The same global environment as the attachment tests, registered during static initialisation.
const auto* const home = ::testing::AddGlobalTestEnvironment(new HomeEnvironment);

class ImageRowTest : public ::testing::Test {
protected:
    std::shared_ptr<UIArticleViewImageTableViewCell> makeRow()
    {
        // Each row is shown before its frame is set, so the frame change itself triggers the
        // layout.
        auto row = UIArticleViewImageTableViewCell::make(ui::TableViewCellStyle::Default, "imageCellIdentifier");
        window.show(row);
        row->setFrame(cg::Rect(0, 0, 1010, 44));
        return row;
    }
    ns::Json image(const std::string& name)
    {
        // The stated 400 × 300 size lets the picture's frame be computed before any bytes arrive.
        return {{"thumbnail", server.url("/" + name + "_thumb.png")}, {"image", server.url("/" + name + ".png")},
            {"image_width", 400}, {"image_height", 300}};
    }

    // The full image's handler came and no decode is on its way: what the row shows is final.
    static bool loaded(const UIArticleViewImageTableViewCell& row) { return row.fullImageHasCompleted() && !row.decoding(); }

    RowWindow window;
    PelkCacheTestServer server;
};

struct LayoutCase {
    const char* name;
    // Kept as Json so a case can leave the key out (null), give it as text or give a fraction.
    ns::Json width;
    ns::Json height;
    cg::Size picture; // what the picture's frame ends as
};

std::ostream& operator<<(std::ostream& out, const LayoutCase& c) { return out << c.name; }

class ImageRowLayoutTest : public ImageRowTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ImageRowLayoutTest, SizesThePictureToTheWindowByTheImageShape)
{
    auto row = makeRow();
    ns::Json dictionary = ns::Json::object();
    // A null value means the key is left out of the dictionary entirely.
    if (!GetParam().width.is_null())
        dictionary["image_width"] = GetParam().width;
    if (!GetParam().height.is_null())
        dictionary["image_height"] = GetParam().height;
    row->setImageDictionary(dictionary);

    auto picture = row->myImageView()->frame();
    EXPECT_EQ(picture.origin, cg::Point(0, 0));
    // The picture is 1010 − 2 × 5 = 1000 wide, and its height is 1000 × height ÷ width; for
    // example 4000 × 3000 gives 750.
    EXPECT_FLOAT_EQ(picture.size.width, GetParam().picture.width);
    EXPECT_FLOAT_EQ(picture.size.height, GetParam().picture.height);
    // Without a caption the base is exactly the picture, under the row's 5-point margin.
    EXPECT_EQ(row->myTextView()->frame().size.height, 0);
    EXPECT_EQ(row->baseView()->frame(), cg::Rect(5, 5, 1000, picture.size.height));
    // The row's height is at least the picture plus 17 points for margins.
    EXPECT_GE(*row->heightFromConstraints(), picture.size.height + 17);
}

// The picture keeps the frame it was made with (320 - 10 by 44 - 5) when the size is unusable.
INSTANTIATE_TEST_SUITE_P(Sizes, ImageRowLayoutTest, ::testing::Values(
    LayoutCase{"landscape", 4000, 3000, {1000, 750}},
    LayoutCase{"upright", 300, 600, {1000, 2000}},
    LayoutCase{"fractionDropped", 1000.9, 500, {1000, 500}},
    LayoutCase{"numbersAsText", "2000", "1000", {1000, 500}},
    LayoutCase{"widthMissing", nullptr, 3000, {310, 39}},
    LayoutCase{"heightZero", 4000, 0, {310, 39}},
    LayoutCase{"widthNegative", -4000, 3000, {310, 39}},
    LayoutCase{"belowOnePixel", 0.5, 300, {310, 39}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageRowTest, CaptionGoesBelowThePictureAndRowsFollowItsHeight)
{
    auto row = makeRow();
    row->setImageDictionary({{"image_width", 4000}, {"image_height", 3000}, {"text", "A harbour at dawn"}});

    auto caption = row->myTextView()->frame();
    EXPECT_EQ(row->myTextView()->text(), "A harbour at dawn");
    // The caption starts right under the 750-point picture and spans the full 1000-point width.
    EXPECT_EQ(caption.origin, cg::Point(0, 750));
    EXPECT_EQ(caption.size.width, 1000);
    EXPECT_GT(caption.size.height, 10); // one line of a 12-point face
    EXPECT_LT(caption.size.height, 30);
    EXPECT_EQ(row->baseView()->frame().size.height, 750 + caption.size.height);
    // Row height = picture + caption + 17, the same margin as in the layout cases.
    EXPECT_DOUBLE_EQ(*row->heightFromConstraints(), 750 + caption.size.height + 17);

    // A resize by the table lays the row out again at the new width.
    row->setFrame(cg::Rect(0, 0, 600, 44));
    // 600 − 2 × 5 = 590; the caption follows the new width without the dictionary being set again.
    EXPECT_EQ(row->baseView()->frame().size.width, 590);
    EXPECT_EQ(row->myTextView()->frame().size.width, 590);
}

TEST_F(ImageRowTest, AWrappedCaptionShowsEveryLineAtTheRowsWidth)
{
    std::string caption;
    // Twelve copies of one sentence, enough to wrap over many lines at either width.
    for (int i = 0; i < 12; ++i)
        caption += "boats come in past the lighthouse while the town sleeps ";
    // The row is drawn at its own width, whatever the window's or the screen's.
    for (double rowWidth : {300.0, 1010.0}) {
        SCOPED_TRACE(rowWidth);
        auto row = makeRow();
        // The frame changes before the dictionary arrives, so the caption is measured at this
        // width and not the earlier 1010.
        row->setFrame(cg::Rect(0, 0, rowWidth, 44));
        row->setImageDictionary({{"image_width", 400}, {"image_height", 300}, {"text", caption}});

        const auto& view = *row->myTextView();
        EXPECT_EQ(view.frame().size.width, rowWidth - 10);
        // Lines are counted as laid-out height divided by the font's line height.
        const double lines = view.textLayout()->size().height / view.font().lineHeight();
        EXPECT_GT(lines, rowWidth < 500 ? 10 : 3) << "the caption wraps";
        // Every laid-out line lies inside the caption, and the base view holds the caption.
        EXPECT_LE(view.textOrigin().y + view.textLayout()->size().height, view.frame().size.height + 0.5)
            << "the caption's last lines are cut off";
        // The base view ends exactly where the caption ends.
        EXPECT_EQ(row->baseView()->frame().size.height, view.frame().maxY());
    }
}

TEST_F(ImageRowTest, StartsWithThePlaceholderOfItsBundle)
{
    auto row = makeRow();
    auto bundle = row->myBundle();
    // The row loads its placeholder from its own bundle inside the main bundle; a missing bundle
    // fails here with a clear message.
    ASSERT_TRUE(bundle) << "UIArticleViewImageTableViewCell.bundle is missing from the build's main bundle";
    auto placeholder = row->myImageView()->image();
    ASSERT_TRUE(placeholder);
    // Compared by size, since the shown image need not be the same object as one loaded again from
    // the file.
    EXPECT_EQ(placeholder->size(), cg::Image::imageWithContentsOfFile(*bundle->pathForResource("default", "png"))->size());
    EXPECT_EQ(row->myImageView()->contentMode(), ui::ContentMode::ScaleAspectFit);
    EXPECT_EQ(row->myImageView()->layer()->cornerRadius(), 6);
    // The 6-point radius shows only because the view clips to its bounds.
    EXPECT_TRUE(row->myImageView()->clipsToBounds());
}

TEST_F(ImageRowTest, CachedFullImageWinsOverCachedThumbnailOnceTheLoadsHaveRun)
{
    primeCache(server, "/a_thumb.png", server.url("/a_thumb.png"), solidPNG(red), true);
    primeCache(server, "/a.png", server.url("/a.png"), solidPNG(blue), true);
    auto row = makeRow();
    auto placeholder = row->myImageView()->image();

    row->setImageDictionary(image("a"));
    // The loads are queued: nothing has changed when the setter returns.
    EXPECT_EQ(row->myImageView()->image(), placeholder);
    ASSERT_TRUE(waitFor([&] { return loaded(*row); }));
    // Both images were cached, yet the full image ends up shown, whichever load finished first.
    EXPECT_TRUE(uitest::near(colourOf(row->myImageView()->image()), blue));
    // Fresh copies: nothing went to the server after the priming.
    EXPECT_EQ(server.requestCount("/a_thumb.png"), 1);
    EXPECT_EQ(server.requestCount("/a.png"), 1);
    window.headless.backend->saveSnapshot(uitest::snapshotPath("article-image-row"));
}

TEST_F(ImageRowTest, ThumbnailArrivingAfterTheFullImageDoesNotReplaceIt)
{
    // A second server whose replies can be held back, so the thumbnail arrives after the full
    // image.
    PelkCacheTestServer slow; // holds the thumbnail back until the full image is shown
    slow.setReply("/late_thumb.png", reply(200, solidPNG(red)));
    server.setReply("/late.png", reply(200, solidPNG(blue)));
    slow.hold();
    auto row = makeRow();
    row->setImageDictionary({{"thumbnail", slow.url("/late_thumb.png")}, {"image", server.url("/late.png")}});

    ASSERT_TRUE(waitFor([&] { return loaded(*row); }));
    EXPECT_TRUE(uitest::near(colourOf(row->myImageView()->image()), blue));
    slow.release();
    // Waits until the late thumbnail is in the cache, which means its answer has arrived. The
    // settle then lets its handler run before the check.
    ASSERT_TRUE(waitFor([&] { return PelkRequestManager::defaultPelkRequestManager().cached(slow.url("/late_thumb.png")).has_value(); }));
    settle();
    EXPECT_TRUE(uitest::near(colourOf(row->myImageView()->image()), blue));
}

TEST_F(ImageRowTest, ThumbnailShowsWhileTheFullImageIsOnItsWay)
{
    PelkCacheTestServer slow;
    server.setReply("/b_thumb.png", reply(200, solidPNG(red)));
    slow.setReply("/b.png", reply(200, solidPNG(blue)));
    slow.hold();
    auto row = makeRow();
    row->setImageDictionary({{"thumbnail", server.url("/b_thumb.png")}, {"image", slow.url("/b.png")}});

    ASSERT_TRUE(waitFor([&] { return uitest::near(colourOf(row->myImageView()->image()), red); }));
    // Red on screen while the full image has not completed shows the thumbnail is an interim
    // picture.
    EXPECT_FALSE(row->fullImageHasCompleted());
    slow.release();
    ASSERT_TRUE(waitFor([&] { return loaded(*row); }));
    EXPECT_TRUE(uitest::near(colourOf(row->myImageView()->image()), blue));
}

struct FailureCase {
    const char* name;
    int status;
    std::string body;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

class ImageRowFailureTest : public ImageRowTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ImageRowFailureTest, LeavesThePlaceholder)
{
    // Thumbnail and full image fail in the same way, so neither can replace the placeholder.
    server.setReply("/c_thumb.png", reply(GetParam().status, GetParam().body));
    server.setReply("/c.png", reply(GetParam().status, GetParam().body));
    auto row = makeRow();
    auto placeholder = row->myImageView()->image();
    row->setImageDictionary(image("c"));

    // A failed load still counts as completed, so loaded becomes true rather than hanging.
    ASSERT_TRUE(waitFor([&] { return loaded(*row); }));
    // One request only: a failure is not retried on its own.
    EXPECT_EQ(server.requestCount("/c.png"), 1);
    // The exact placeholder object stays; a failed decode or error page leaves the view unchanged.
    EXPECT_EQ(row->myImageView()->image(), placeholder);
}

INSTANTIATE_TEST_SUITE_P(Downloads, ImageRowFailureTest, ::testing::Values(
    FailureCase{"notFound", 404, "gone"},
    FailureCase{"serverError", 500, "oops"},
    // A body that is no picture (an error page sent with 200) must not blank the row.
    FailureCase{"notAPicture", 200, "<html>maintenance</html>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageRowTest, ReusedRowLaysOutAndLoadsItsNewImage)
{
    server.setReply("/first_thumb.png", reply(200, solidPNG(red)));
    server.setReply("/first.png", reply(200, solidPNG(red)));
    server.setReply("/second_thumb.png", reply(200, solidPNG(green)));
    server.setReply("/second.png", reply(200, solidPNG(blue)));
    auto row = makeRow();
    row->setImageDictionary(image("first"));
    ASSERT_TRUE(waitFor([&] { return loaded(*row); }));

    auto second = image("second");
    second["image_width"] = 1000;
    second["image_height"] = 100;
    row->setImageDictionary(second);
    // 1000 × 100 ÷ 1000 = 100: the new height is laid out at once, before any load runs.
    EXPECT_EQ(row->myImageView()->frame().size.height, 100);
    ASSERT_TRUE(waitFor([&] { return uitest::near(colourOf(row->myImageView()->image()), blue); }));
    // Both loads run at once: the picture can be back before the thumbnail's request is read.
    EXPECT_TRUE(waitFor([&] { return server.requestCount("/second_thumb.png") == 1; }));
    EXPECT_EQ(server.requestCount("/second.png"), 1);
}

TEST_F(ImageRowTest, LateAnswerForAnEarlierImageDoesNotShowInTheReusedRow)
{
    PelkCacheTestServer slow;
    slow.setReply("/old_thumb.png", reply(200, solidPNG(red)));
    slow.setReply("/old.png", reply(200, solidPNG(red)));
    server.setReply("/new_thumb.png", reply(200, solidPNG(green)));
    server.setReply("/new.png", reply(200, solidPNG(blue)));
    slow.hold();
    auto row = makeRow();
    row->setImageDictionary({{"thumbnail", slow.url("/old_thumb.png")}, {"image", slow.url("/old.png")}});
    // The old requests are held at the slow server, so their answers can only come after the new
    // image is shown.
    settle(0.05); // the old loads are under way
    row->setImageDictionary(image("new"));
    ASSERT_TRUE(waitFor([&] { return loaded(*row); }));
    EXPECT_TRUE(uitest::near(colourOf(row->myImageView()->image()), blue));

    slow.release();
    // Once old.png is cached its answer has arrived; the settle lets any handler run, and the row
    // must still show the new image.
    ASSERT_TRUE(waitFor([&] { return PelkRequestManager::defaultPelkRequestManager().cached(slow.url("/old.png")).has_value(); }));
    settle();
    EXPECT_TRUE(uitest::near(colourOf(row->myImageView()->image()), blue));
}


// A large photo, as a phone stores it: a gradient, so that it is a real JPEG of its size.
std::string largeJPEG(int width, int height)
{
    // The byte count is computed in size_t, from the row length upward.
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = &rgba[(std::size_t(y) * width + x) * 4];
            // Red rises across the picture and green rises down it, with blue fixed at 200 and
            // full alpha, so no two areas compress alike.
            p[0] = std::uint8_t(255 * x / width);
            p[1] = std::uint8_t(255 * y / height);
            p[2] = 200;
            p[3] = 255;
        }
    // JPEG quality 0.8.
    auto jpeg = cg::ImageCodec::encodeJPEG(*cg::Bitmap::fromRGBA(width, height, rgba.data(), false), 0.8);
    return std::string(jpeg->begin(), jpeg->end());
}

TEST_F(ImageRowTest, APhotoIsDecodedAtTheSizeItIsDrawn)
{
    // The 320 × 240 thumbnail lets the wait below tell the full image apart by its width.
    primeCache(server, "/photo_thumb.jpg", server.url("/photo_thumb.jpg"), largeJPEG(320, 240), true);
    primeCache(server, "/photo.jpg", server.url("/photo.jpg"), largeJPEG(4032, 3024), true);
    auto row = makeRow();
    row->setImageDictionary({{"thumbnail", server.url("/photo_thumb.jpg")}, {"image", server.url("/photo.jpg")},
        {"image_width", 4032}, {"image_height", 3024}});
    ASSERT_TRUE(waitFor([&] { return loaded(*row) && row->myImageView()->image()->size().width > 320; }));

    // Drawn at 1000 x 750 points: libjpeg's quarter, not the 47 MB of the stored pixels.
    const auto bitmap = row->myImageView()->image()->CGImage();
    // A quarter of 4032 × 3024 is 1008 × 756, which is at least the 1000 × 750 points drawn and
    // well under double.
    EXPECT_GE(bitmap->width(), 1000);
    EXPECT_LT(bitmap->width(), 2000);
    EXPECT_LT(bitmap->height(), 1500);
    // The spinner has stopped once the full image is shown.
    EXPECT_FALSE(row->spinner()->isAnimating());
}

TEST_F(ImageRowTest, OutOfTheWindowTheRowGivesItsPictureUpAndTakesItBackWhenShownAgain)
{
    primeCache(server, "/d_thumb.png", server.url("/d_thumb.png"), solidPNG(red), true);
    primeCache(server, "/d.png", server.url("/d.png"), solidPNG(blue), true);
    auto row = makeRow();
    auto placeholder = row->myImageView()->image();
    row->setImageDictionary(image("d"));
    ASSERT_TRUE(waitFor([&] { return loaded(*row); }));
    ASSERT_TRUE(uitest::near(colourOf(row->myImageView()->image()), blue));

    // Each turn: out of the window, the placeholder; back in, the picture. The second turn finds
    // the cache emptied meanwhile and decodes the cached bytes again, sending nothing.
    for (bool cacheEmptied : {false, true}) {
        SCOPED_TRACE(cacheEmptied ? "cache emptied" : "cache kept");
        // Leaving the window puts the placeholder back at once.
        row->removeFromSuperview();
        EXPECT_EQ(row->myImageView()->image(), placeholder);
        if (cacheEmptied)
            cg::ImageCache::shared().removeAll();
        window.show(row);
        if (!cacheEmptied) {
            // With the cache kept, the picture returns on show, with no wait.
            EXPECT_TRUE(uitest::near(colourOf(row->myImageView()->image()), blue)) << "not taken back at once";
        }
        // With the cache emptied, the cached bytes are decoded again, so the test waits for the
        // decode.
        ASSERT_TRUE(waitFor([&] { return !row->decoding() && uitest::near(colourOf(row->myImageView()->image()), blue); }));
    }
    // One request is the priming; neither turn went to the server.
    EXPECT_EQ(server.requestCount("/d.png"), 1);
}

TEST_F(ImageRowTest, ARowThatGoesTakesItsPicturesOutOfTheCache)
{
    primeCache(server, "/e_thumb.png", server.url("/e_thumb.png"), solidPNG(red), true);
    primeCache(server, "/e.png", server.url("/e.png"), solidPNG(blue), true);
    primeCache(server, "/f_thumb.png", server.url("/f_thumb.png"), solidPNG(green), true);
    primeCache(server, "/f.png", server.url("/f.png"), solidPNG(green), true);
    // Other tests may leave entries in the shared cache, so the check is relative to this count.
    const std::size_t before = cg::ImageCache::shared().count();
    {
        auto row = makeRow();
        // Two images in turn, as a reused row shows them: both stay cached while the row lives,
        // so scrolling back finds them.
        row->setImageDictionary(image("e"));
        ASSERT_TRUE(waitFor([&] { return loaded(*row) && uitest::near(colourOf(row->myImageView()->image()), blue); }));
        row->setImageDictionary(image("f"));
        ASSERT_TRUE(waitFor([&] { return loaded(*row) && uitest::near(colourOf(row->myImageView()->image()), green); }));
        // Both pictures stay in the cache while the row lives.
        EXPECT_GE(cg::ImageCache::shared().count(), before + 2);
        row->removeFromSuperview();
    }
    // Once the row has left the window and its last reference is gone at the closing brace, the
    // entries it added are gone too.
    EXPECT_EQ(cg::ImageCache::shared().count(), before);
}

}
