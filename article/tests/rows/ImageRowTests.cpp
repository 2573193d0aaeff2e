#include "article/view/UIArticleViewImageTableViewCell.h"
#include "article/tests/rows/RowsTestSupport.h"

#include "platform/foundation/Bundle.h"

#include <gtest/gtest.h>

using namespace rowstest;

namespace {

const auto* const home = ::testing::AddGlobalTestEnvironment(new HomeEnvironment);

class ImageRowTest : public ::testing::Test {
protected:
    std::shared_ptr<UIArticleViewImageTableViewCell> makeRow()
    {
        auto row = UIArticleViewImageTableViewCell::make(ui::TableViewCellStyle::Default, "imageCellIdentifier");
        window.show(row);
        row->setFrame(cg::Rect(0, 0, 1010, 44));
        return row;
    }
    ns::Json image(const std::string& name)
    {
        return {{"thumbnail", server.url("/" + name + "_thumb.png")}, {"image", server.url("/" + name + ".png")},
            {"image_width", 400}, {"image_height", 300}};
    }

    RowWindow window;
    PelkCacheTestServer server;
};

struct LayoutCase {
    const char* name;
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
    if (!GetParam().width.is_null())
        dictionary["image_width"] = GetParam().width;
    if (!GetParam().height.is_null())
        dictionary["image_height"] = GetParam().height;
    row->setImageDictionary(dictionary);

    auto picture = row->myImageView()->frame();
    EXPECT_EQ(picture.origin, cg::Point(0, 0));
    EXPECT_FLOAT_EQ(picture.size.width, GetParam().picture.width);
    EXPECT_FLOAT_EQ(picture.size.height, GetParam().picture.height);
    // Without a caption the base is exactly the picture, under the row's 5-point margin.
    EXPECT_EQ(row->myTextView()->frame().size.height, 0);
    EXPECT_EQ(row->baseView()->frame(), cg::Rect(5, 5, 1000, picture.size.height));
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
    EXPECT_EQ(caption.origin, cg::Point(0, 750));
    EXPECT_EQ(caption.size.width, 1000);
    EXPECT_GT(caption.size.height, 10); // one line of a 12-point face
    EXPECT_LT(caption.size.height, 30);
    EXPECT_EQ(row->baseView()->frame().size.height, 750 + caption.size.height);
    EXPECT_DOUBLE_EQ(*row->heightFromConstraints(), 750 + caption.size.height + 17);

    // A resize by the table lays the row out again at the new width.
    row->setFrame(cg::Rect(0, 0, 600, 44));
    EXPECT_EQ(row->baseView()->frame().size.width, 590);
    EXPECT_EQ(row->myTextView()->frame().size.width, 590);
}

TEST_F(ImageRowTest, AWrappedCaptionShowsEveryLineAtTheRowsWidth)
{
    std::string caption;
    for (int i = 0; i < 12; ++i)
        caption += "boats come in past the lighthouse while the town sleeps ";
    // The row is drawn at its own width, whatever the window's or the screen's.
    for (double rowWidth : {300.0, 1010.0}) {
        SCOPED_TRACE(rowWidth);
        auto row = makeRow();
        row->setFrame(cg::Rect(0, 0, rowWidth, 44));
        row->setImageDictionary({{"image_width", 400}, {"image_height", 300}, {"text", caption}});

        const auto& view = *row->myTextView();
        EXPECT_EQ(view.frame().size.width, rowWidth - 10);
        const double lines = view.textLayout()->size().height / view.font().lineHeight();
        EXPECT_GT(lines, rowWidth < 500 ? 10 : 3) << "the caption wraps";
        // Every laid-out line lies inside the caption, and the base view holds the caption.
        EXPECT_LE(view.textOrigin().y + view.textLayout()->size().height, view.frame().size.height + 0.5)
            << "the caption's last lines are cut off";
        EXPECT_EQ(row->baseView()->frame().size.height, view.frame().maxY());
    }
}

TEST_F(ImageRowTest, StartsWithThePlaceholderOfItsBundle)
{
    auto row = makeRow();
    auto bundle = row->myBundle();
    ASSERT_TRUE(bundle) << "UIArticleViewImageTableViewCell.bundle is missing from the build's main bundle";
    auto placeholder = row->myImageView()->image();
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->size(), cg::Image::imageWithContentsOfFile(*bundle->pathForResource("default", "png"))->size());
    EXPECT_EQ(row->myImageView()->contentMode(), ui::ContentMode::ScaleAspectFit);
    EXPECT_EQ(row->myImageView()->layer()->cornerRadius(), 6);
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
    ASSERT_TRUE(waitFor([&] { return row->fullImageHasCompleted(); }));
    EXPECT_TRUE(uitest::near(colourOf(row->myImageView()->image()), blue));
    // Fresh copies: nothing went to the server after the priming.
    EXPECT_EQ(server.requestCount("/a_thumb.png"), 1);
    EXPECT_EQ(server.requestCount("/a.png"), 1);
    window.headless.backend->saveSnapshot(uitest::snapshotPath("article-image-row"));
}

TEST_F(ImageRowTest, ThumbnailArrivingAfterTheFullImageDoesNotReplaceIt)
{
    PelkCacheTestServer slow; // holds the thumbnail back until the full image is shown
    slow.setReply("/late_thumb.png", reply(200, solidPNG(red)));
    server.setReply("/late.png", reply(200, solidPNG(blue)));
    slow.hold();
    auto row = makeRow();
    row->setImageDictionary({{"thumbnail", slow.url("/late_thumb.png")}, {"image", server.url("/late.png")}});

    ASSERT_TRUE(waitFor([&] { return row->fullImageHasCompleted(); }));
    EXPECT_TRUE(uitest::near(colourOf(row->myImageView()->image()), blue));
    slow.release();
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
    EXPECT_FALSE(row->fullImageHasCompleted());
    slow.release();
    ASSERT_TRUE(waitFor([&] { return row->fullImageHasCompleted(); }));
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
    server.setReply("/c_thumb.png", reply(GetParam().status, GetParam().body));
    server.setReply("/c.png", reply(GetParam().status, GetParam().body));
    auto row = makeRow();
    auto placeholder = row->myImageView()->image();
    row->setImageDictionary(image("c"));

    ASSERT_TRUE(waitFor([&] { return row->fullImageHasCompleted(); }));
    EXPECT_EQ(server.requestCount("/c.png"), 1);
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
    ASSERT_TRUE(waitFor([&] { return row->fullImageHasCompleted(); }));

    auto second = image("second");
    second["image_width"] = 1000;
    second["image_height"] = 100;
    row->setImageDictionary(second);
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
    settle(0.05); // the old loads are under way
    row->setImageDictionary(image("new"));
    ASSERT_TRUE(waitFor([&] { return row->fullImageHasCompleted(); }));
    EXPECT_TRUE(uitest::near(colourOf(row->myImageView()->image()), blue));

    slow.release();
    ASSERT_TRUE(waitFor([&] { return PelkRequestManager::defaultPelkRequestManager().cached(slow.url("/old.png")).has_value(); }));
    settle();
    EXPECT_TRUE(uitest::near(colourOf(row->myImageView()->image()), blue));
}

}
