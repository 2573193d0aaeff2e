// Media tiles: filling from local and server items, captions, close, shake and layout.
#include "article/edit/FileCollectionViewCell.h"
#include "article/edit/ImageCollectionViewCell.h"
#include "article/edit/MP3CollectionViewCell.h"
#include "article/edit/VideoCollectionViewCell.h"
#include "article/tests/edit/EditTestSupport.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/media/tests/TestMovie.h"
#include "platform/ui/KeyframeAnimation.h"
#include "tests/support/PelkCacheTestServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace edittest;

namespace {

// Counts what the tiles report, whichever tile it is.
struct Reports : ImageCollectionViewCellDelegate,
                 VideoCollectionViewCellDelegate,
                 FileCollectionViewCellDelegate,
                 MP3CollectionViewCellDelegate {
    // Goes up once per text report from any tile kind.
    int textChanged = 0;
    // Each removal is recorded with the tile kind and callback name, so order and callback can
    // both be checked. A video tile reports through removeImageCollectionViewCell.
    std::vector<std::string> removals;
    void textChangedCollectionViewCell(ImageCollectionViewCell&) override { ++textChanged; }
    void textChangedCollectionViewCell(VideoCollectionViewCell&) override { ++textChanged; }
    void textChangedCollectionViewCell(FileCollectionViewCell&) override { ++textChanged; }
    void textChangedCollectionViewCell(MP3CollectionViewCell&) override { ++textChanged; }
    void removeImageCollectionViewCell(ImageCollectionViewCell&) override { removals.push_back("image:removeImage"); }
    void removeImageCollectionViewCell(VideoCollectionViewCell&) override { removals.push_back("video:removeImage"); }
    void removeFileCollectionViewCell(FileCollectionViewCell&) override { removals.push_back("file:removeFile"); }
    void removeMP3CollectionViewCell(MP3CollectionViewCell&) override { removals.push_back("mp3:removeMP3"); }
};

// Hosts tiles in a 500 by 400 headless window; every tile shares one Reports.
struct TileStage {
    uitest::HeadlessWindow shown {{500, 400}};
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
    // Number of tiles shown so far, used to stack them.
    int shownCount = 0;

    template <class Tile>
    std::shared_ptr<Tile> show(std::shared_ptr<Tile> tile, std::int64_t style = 0)
    {
        // Delegate and style are set before placing, so the tile lays out under the style the test
        // chose.
        tile->setDelegate(std::shared_ptr<Reports>(reports));
        tile->setArticleEditStyle(style);
        // One below the other, so a snapshot shows each.
        cg::Rect frame = tile->frame();
        // Stacks tiles 96 points apart, keeping x, width and height. The count wraps every four:
        // the third tile lands at y 192, and the fifth at y 0 over the first.
        tile->setFrame({frame.minX(), 96.0 * (shownCount++ % 4), frame.width(), frame.height()});
        shown.window->addSubview(tile);
        // The flush lays the tile out before any frame is measured.
        shown.backend->flush();
        return tile;
    }
    // The centre of a view in window coordinates.
    cg::Point centreOf(const ui::View& view) const
    {
        return view.convertPointTo(view.bounds().center(), nullptr);
    }
};

// The list-style tile size an image strip 400 wide gives each tile: 400 less 27 by 86.
constexpr cg::Rect listTile {0, 0, 373, 86};

ns::Json json(const char* text)
{
    // Parses the literal test dictionaries.
    return ns::Json::parse(text);
}

bool showsColour(const std::shared_ptr<ui::ImageView>& view, cg::Color colour)
{
    // Reads only pixel (1,1), so a solid test picture's colour decides the result; gives false
    // when the view has no image.
    auto picture = view->image();
    return picture && uitest::near(picture->CGImage()->pixelAt(1, 1), colour);
}

TEST(MediaTiles, LocalItemsShowTheirOwnContentWithTheSpinnerStopped)
{
    TileStage stage;
    auto image = stage.show(ImageCollectionViewCell::make(listTile));
    auto imageItem = std::make_shared<NSArticleImageObject>();
    imageItem->setImage(picture(4, 3, cg::Color::redColor()));
    // A local item's own picture shows at once with the spinner stopped.
    image->setImageObject(imageItem);
    EXPECT_TRUE(showsColour(image->img(), cg::Color::redColor()));
    EXPECT_FALSE(image->actView()->isAnimating());

    auto video = stage.show(VideoCollectionViewCell::make(listTile));
    auto videoItem = std::make_shared<NSArticleVideoObject>();
    videoItem->setThumbnail(picture(4, 3, cg::Color::blueColor()));
    // 90 seconds shows as 1:30, with the video tile leaving minutes unpadded.
    videoItem->setDuration(90);
    video->setVideoObject(videoItem);
    EXPECT_TRUE(showsColour(video->img(), cg::Color::blueColor()));
    EXPECT_EQ(video->durationLabel()->text(), "1:30");
    EXPECT_FALSE(video->actView()->isAnimating());

    auto file = stage.show(FileCollectionViewCell::make(listTile));
    auto fileItem = std::make_shared<NSArticleFileObject>();
    fileItem->setFileName("report.pdf");
    // 2148 bytes show as "2 KB": sizes of a kilobyte and above show in whole kilobytes, dropping
    // the extra 100 bytes.
    fileItem->setFileContent(ns::Bytes(2048 + 100));
    file->setFileObject(fileItem);
    EXPECT_EQ(file->nameLabel()->text(), "report.pdf");
    EXPECT_EQ(file->sizeLabel()->text(), "2 KB");
    EXPECT_FALSE(file->actView()->isAnimating());

    auto mp3 = stage.show(MP3CollectionViewCell::make(listTile));
    // With no item yet, the length reads "--:--".
    EXPECT_EQ(mp3->durationLabel()->text(), "--:--") << "before any item";
    auto mp3Item = std::make_shared<NSArticleMP3Object>();
    mp3Item->setFileName("take.mp3");
    // The MP3 tile pads minutes, so 75 seconds shows as 01:15, unlike the video tile's 1:30.
    mp3Item->setDuration(75);
    mp3Item->setMp3Content(ns::Bytes(100));
    mp3->setMp3Object(mp3Item);
    EXPECT_EQ(mp3->nameLabel()->text(), "take.mp3");
    EXPECT_EQ(mp3->durationLabel()->text(), "01:15");
    EXPECT_EQ(mp3->sizeLabel()->text(), "100 bytes");
    EXPECT_FALSE(mp3->actView()->isAnimating());

    // A local item without content shows an empty card rather than failing.
    auto emptyMp3 = std::make_shared<NSArticleMP3Object>();
    // A local MP3 item with no content gives an empty name, a length of "0" and "0 byte" in the
    // singular.
    mp3->setMp3Object(emptyMp3);
    EXPECT_EQ(mp3->nameLabel()->text(), "");
    EXPECT_EQ(mp3->durationLabel()->text(), "0");
    EXPECT_EQ(mp3->sizeLabel()->text(), "0 byte");
    stage.shown.backend->saveSnapshot(uitest::snapshotPath("edit-tiles-local"));
}

TEST(MediaTiles, ServerFileAndMp3CardsReadTheirDictionary)
{
    TileStage stage;
    // Each dictionary fills both an MP3 and a file tile; the file tile has no length label, so
    // only name and size are checked there. 3145728 bytes, 3 × 1024 × 1024, show as 3 MB. 1023
    // stays in bytes. 6000 seconds give 100:00, since minutes are not folded into hours. A null
    // name with no length or size gives "", 00:00 and "0 byte".
    struct Case {
        const char* dictionary;
        const char* name;
        const char* duration;
        const char* size;
    } cases[] = {
        {R"({"id": 1, "filename": "song.mp3", "duration": 75, "size": 3145728})", "song.mp3", "01:15", "3 MB"},
        {R"({"id": 2, "filename": "long.mp3", "duration": 6000, "size": 1023})", "long.mp3", "100:00", "1023 bytes"},
        {R"({"id": 3, "filename": null})", "", "00:00", "0 byte"},
    };
    auto mp3 = stage.show(MP3CollectionViewCell::make(listTile));
    auto file = stage.show(FileCollectionViewCell::make(listTile));
    for (const auto& c : cases) {
        auto mp3Item = std::make_shared<NSArticleMP3Object>();
        mp3Item->setMp3Dictionary(json(c.dictionary));
        mp3->setMp3Object(mp3Item);
        EXPECT_EQ(mp3->nameLabel()->text(), c.name) << c.dictionary;
        EXPECT_EQ(mp3->durationLabel()->text(), c.duration) << c.dictionary;
        EXPECT_EQ(mp3->sizeLabel()->text(), c.size) << c.dictionary;
        // These dictionaries carry no thumbnail, and the spinner on file and MP3 cards is stopped
        // after filling.
        EXPECT_FALSE(mp3->actView()->isAnimating());

        auto fileItem = std::make_shared<NSArticleFileObject>();
        fileItem->setFileDictionary(json(c.dictionary));
        file->setFileObject(fileItem);
        EXPECT_EQ(file->nameLabel()->text(), c.name) << c.dictionary;
        EXPECT_EQ(file->sizeLabel()->text(), c.size) << c.dictionary;
        EXPECT_FALSE(file->actView()->isAnimating());
    }
}

TEST(MediaTiles, ServerCaptionShowsUntilTheUserEditsItAndTheEditSurvivesRefilling)
{
    TileStage stage;
    auto tile = stage.show(FileCollectionViewCell::make(listTile));
    auto item = std::make_shared<NSArticleFileObject>();
    item->setFileDictionary(json(R"({"id": 7, "filename": "a.txt", "text": "From the server"})"));
    tile->setFileObject(item);
    EXPECT_EQ(tile->myTextView()->text(), "From the server");
    // Filling copies the dictionary's caption into the item, so the item holds it even before any
    // edit.
    EXPECT_EQ(item->text(), "From the server");
    // The placeholder is hidden because the caption is not empty.
    EXPECT_EQ(tile->myTextPlaceholder()->alpha(), 0);

    stage.shown.backend->tap(stage.centreOf(*tile->myTextView()));
    ASSERT_TRUE(tile->myTextView()->isFirstResponder());
    // End moves the cursor past the server text, so "!" is appended rather than inserted at the
    // start.
    stage.shown.backend->pressKey(ui::KeyCode::End);
    stage.shown.backend->typeText("!");
    EXPECT_EQ(item->text(), "From the server!");
    EXPECT_TRUE(item->textChanged());
    EXPECT_EQ(stage.reports->textChanged, 1);

    // Refilling with the same item: once the item is marked edited, the caption comes from the
    // item rather than from the dictionary.
    tile->setFileObject(item);
    EXPECT_EQ(tile->myTextView()->text(), "From the server!") << "an edited caption is not taken from the dictionary again";
    EXPECT_EQ(item->text(), "From the server!");
}

TEST(MediaTiles, PlaceholderShowsOnlyForAnEmptyCaptionAlsoOnAReusedTile)
{
    TileStage stage;
    auto tile = stage.show(ImageCollectionViewCell::make(listTile));
    // The placeholder text includes the trailing space.
    EXPECT_EQ(tile->myTextPlaceholder()->placeholder(), "Say something ... ");
    auto captioned = std::make_shared<NSArticleImageObject>();
    captioned->setText("Sunset");
    auto blank = std::make_shared<NSArticleImageObject>();
    tile->setImageObject(captioned);
    EXPECT_EQ(tile->myTextPlaceholder()->alpha(), 0);
    // Reusing the tile for an uncaptioned item clears the "Sunset" text left on it and brings the
    // placeholder back.
    tile->setImageObject(blank);
    EXPECT_EQ(tile->myTextView()->text(), "");
    EXPECT_EQ(tile->myTextPlaceholder()->alpha(), 1);

    // Typing hides it, deleting everything shows it again.
    stage.shown.backend->tap(stage.centreOf(*tile->myTextView()));
    stage.shown.backend->typeText("x");
    EXPECT_EQ(tile->myTextPlaceholder()->alpha(), 0);
    stage.shown.backend->pressKey(ui::KeyCode::DeleteOrBackspace);
    EXPECT_EQ(tile->myTextPlaceholder()->alpha(), 1);
    EXPECT_EQ(blank->text(), "");
    // One report per keystroke: typing x and deleting it make 2, leaving the item's caption empty.
    EXPECT_EQ(stage.reports->textChanged, 2);
}

TEST(MediaTiles, EndingAnEditWithoutTypingStillMarksTheCaptionChanged)
{
    TileStage stage;
    auto tile = stage.show(VideoCollectionViewCell::make(listTile));
    auto item = std::make_shared<NSArticleVideoObject>();
    item->setVideoDictionary(json(R"({"id": 3, "text": "Kept"})"));
    tile->setVideoObject(item);
    stage.shown.backend->tap(stage.centreOf(*tile->myTextView()));
    ASSERT_TRUE(tile->myTextView()->isFirstResponder());
    // Ending the edit without typing still flags the caption as edited and reports once, keeping
    // the text unchanged.
    tile->myTextView()->resignFirstResponder();
    EXPECT_TRUE(item->textChanged());
    EXPECT_EQ(item->text(), "Kept");
    EXPECT_EQ(stage.reports->textChanged, 1);
}

TEST(MediaTiles, CloseButtonReportsTheRemovalUnderEachTilesName)
{
    TileStage stage;
    // Each kind is built, shown and tapped in turn, so the removals come in the order of this
    // list.
    std::vector<std::function<std::shared_ptr<MediaCollectionViewCell>()>> makers = {
        [&] { return stage.show(ImageCollectionViewCell::make(listTile)); },
        [&] { return stage.show(VideoCollectionViewCell::make(listTile)); },
        [&] { return stage.show(FileCollectionViewCell::make(listTile)); },
        [&] { return stage.show(MP3CollectionViewCell::make(listTile)); }};
    for (auto& make : makers) {
        auto tile = make();
        stage.shown.backend->tap(stage.centreOf(*tile->removeButton()));
        // The tile is taken out of the window once its tap is done.
        tile->removeFromSuperview();
    }
    EXPECT_EQ(stage.reports->removals,
              (std::vector<std::string> {"image:removeImage", "video:removeImage", "file:removeFile", "mp3:removeMP3"}));

    // This tile never goes through show, so it has no delegate.
    auto lonely = ImageCollectionViewCell::make(listTile);
    stage.shown.window->addSubview(lonely);
    stage.shown.backend->tap(stage.centreOf(*lonely->removeButton()));
    EXPECT_EQ(stage.reports->removals.size(), 4u) << "a tile without a delegate reports nothing";
}

TEST(MediaTiles, ShakeTurnsTheTileForeverAndTakesTheCloseButtonAway)
{
    TileStage stage;
    auto tile = stage.show(MP3CollectionViewCell::make(listTile));
    tile->beginShake();
    // The shake animation is looked up under its key, "shake".
    auto shake = std::dynamic_pointer_cast<ui::KeyframeAnimation>(tile->layer()->animationForKey("shake"));
    ASSERT_TRUE(shake);
    EXPECT_EQ(shake->keyPath(), "transform.rotation");
    // The tile rocks between -0.03 and 0.03 on transform.rotation, 0.2 seconds per cycle,
    // repeating forever and kept on completion.
    EXPECT_EQ(shake->values(), (std::vector<double> {-0.03, 0.03, -0.03}));
    EXPECT_DOUBLE_EQ(shake->duration(), 0.2);
    EXPECT_TRUE(shake->repeatsForever());
    EXPECT_FALSE(shake->isRemovedOnCompletion());
    EXPECT_EQ(tile->removeButton()->alpha(), 0);
    // A second beginShake uses the same key, so the tile still holds one animation.
    tile->beginShake();
    EXPECT_EQ(tile->layer()->animationKeys().size(), 1u) << "a second shake replaces the first";

    // The close button sits at alpha 0 here, and a tap on it reports nothing.
    stage.shown.backend->tap(stage.centreOf(*tile->removeButton()));
    EXPECT_TRUE(stage.reports->removals.empty()) << "a hidden close button takes no touches";
    // After 0.5 seconds, more than two 0.2 second cycles, the animation is still attached.
    settle(0.5);
    EXPECT_TRUE(tile->layer()->animationForKey("shake")) << "it never ends";

    // stopShake removes every animation and restores the close button, so the next tap counts.
    tile->stopShake();
    EXPECT_TRUE(tile->layer()->animationKeys().empty());
    EXPECT_EQ(tile->removeButton()->alpha(), 1);
    stage.shown.backend->tap(stage.centreOf(*tile->removeButton()));
    EXPECT_EQ(stage.reports->removals.size(), 1u);
}

TEST(MediaTiles, ListStylePutsTheCardLeftAndTheCaptionBesideIt)
{
    TileStage stage;
    auto file = stage.show(FileCollectionViewCell::make(listTile));
    // On a 373 by 86 list tile the card is 117 wide at the left. The caption starts 2 points after
    // it, at 119, and is 252 wide, ending at 371. The close button takes the top right corner at
    // 373 − 30 = 343, and the spinner is centred on the card at 117 / 2 by 86 / 2.
    EXPECT_EQ(file->img()->frame(), cg::Rect(0, 0, 117, 86));
    EXPECT_EQ(file->myTextView()->frame(), cg::Rect(119, 3, 252, 80));
    EXPECT_EQ(file->myTextPlaceholder()->frame(), cg::Rect(8, 9, 243, 16));
    EXPECT_EQ(file->nameLabel()->frame(), cg::Rect(3, 3, 114, 15));
    EXPECT_EQ(file->sizeLabel()->frame(), cg::Rect(3, 23, 114, 14));
    EXPECT_EQ(file->actView()->center(), cg::Point(58.5, 43));
    EXPECT_EQ(file->removeButton()->frame(), cg::Rect(343, 0, 30, 30));

    auto video = stage.show(VideoCollectionViewCell::make(listTile));
    // 72 + 11 = 83, which is 86 − 3, and 109 is 117 − 8.
    EXPECT_EQ(video->durationLabel()->frame(), cg::Rect(0, 72, 109, 11))
        << "the length keeps 3 points above the picture's bottom and 8 from its right edge";

    // Style 1 draws a 167 point square picture whatever frame the tile was given, here 120, and
    // gives the caption and placeholder empty frames.
    auto grid = stage.show(ImageCollectionViewCell::make({0, 0, 120, 120}), 1);
    EXPECT_EQ(grid->img()->frame(), cg::Rect(0, 0, 167, 167));
    EXPECT_EQ(grid->myTextView()->frame(), cg::Rect());
    EXPECT_EQ(grid->myTextPlaceholder()->frame(), cg::Rect());
    stage.shown.backend->saveSnapshot(uitest::snapshotPath("edit-tiles-layout"));
}

// Server thumbnails through the shared request manager, from a loopback server.
struct ThumbnailStage : TileStage {
    // A loopback server that answers the thumbnail addresses with canned replies.
    PelkCacheTestServer server;
    ThumbnailStage()
    {
        // The two PNGs are 6 by 6 solid colours that may be cached for 600 seconds. garbage.png
        // answers 200 with a body that is not a picture, and missing.png answers 404 with no body.
        server.setReply("/red.png", {200, pngBytes(6, 6, cg::Color::redColor()), {}, {}, "max-age=600"});
        server.setReply("/green.png", {200, pngBytes(6, 6, cg::Color::greenColor()), {}, {}, "max-age=600"});
        server.setReply("/garbage.png", {200, "not a picture", {}, {}, "max-age=600"});
        server.setReply("/missing.png", {404, "", {}, {}, {}});
    }
    ns::Json dictionary(const std::string& path) const
    {
        // A server item's dictionary pointing at the given path on the loopback server, with an
        // empty caption.
        return ns::Json {{"id", 1}, {"thumbnail", server.url(path)}, {"text", ""}};
    }
};

TEST(MediaTiles, ServerThumbnailIsDownloadedThenServedFromTheCache)
{
    ThumbnailStage stage;
    auto first = stage.show(ImageCollectionViewCell::make(listTile));
    auto item = std::make_shared<NSArticleImageObject>();
    item->setImageDictionary(stage.dictionary("/red.png"));
    first->setImageObject(item);
    // Kept to show that the download replaced the placeholder.
    auto placeholder = first->img()->image();
    EXPECT_TRUE(first->actView()->isAnimating());
    // The spinner stopping marks the answer; the test waits up to 10 seconds for it.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !first->actView()->isAnimating(); }, 10));
    EXPECT_TRUE(showsColour(first->img(), cg::Color::redColor()));
    EXPECT_NE(first->img()->image(), placeholder);

    // A fresh cached copy shows at once; the image tile's spinner waits for the answer, which
    // comes a moment later, while the video tile's stops at once.
    auto second = stage.show(ImageCollectionViewCell::make(listTile));
    // The same item is put on a fresh tile, so its thumbnail can come from the cache.
    second->setImageObject(item);
    EXPECT_TRUE(showsColour(second->img(), cg::Color::redColor()));
    EXPECT_TRUE(second->actView()->isAnimating());
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return !second->actView()->isAnimating(); }, 1));

    auto video = stage.show(VideoCollectionViewCell::make(listTile));
    auto local = std::make_shared<NSArticleVideoObject>();
    // A local length of 42 seconds shows as 0:42.
    local->setDuration(42);
    video->setVideoObject(local);
    EXPECT_EQ(video->durationLabel()->text(), "0:42");
    auto serverVideo = std::make_shared<NSArticleVideoObject>();
    serverVideo->setVideoDictionary(stage.dictionary("/red.png"));
    // Reusing the video tile for a server item clears the local length to "" and shows the cached
    // red picture with its spinner already stopped.
    video->setVideoObject(serverVideo);
    EXPECT_TRUE(showsColour(video->img(), cg::Color::redColor()));
    EXPECT_FALSE(video->actView()->isAnimating());
    EXPECT_EQ(video->durationLabel()->text(), "") << "a server video shows no length";
    // There is one request for /red.png across three tiles, so the second image tile and the video
    // tile were served from the cache.
    EXPECT_EQ(stage.server.requestCount("/red.png"), 1);
}

TEST(MediaTiles, FailedOrUndecodableThumbnailsStopTheSpinner)
{
    ThumbnailStage stage;
    struct Case {
        const char* path;
        bool keepsPlaceholder;
    } cases[] = {{"/missing.png", true}, {"/garbage.png", false}};
    for (const auto& c : cases) {
        auto tile = stage.show(ImageCollectionViewCell::make(listTile));
        auto placeholder = tile->img()->image();
        auto item = std::make_shared<NSArticleImageObject>();
        item->setImageDictionary(stage.dictionary(c.path));
        tile->setImageObject(item);
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !tile->actView()->isAnimating(); }, 10)) << c.path;
        if (c.keepsPlaceholder) {
            EXPECT_EQ(tile->img()->image(), placeholder) << c.path;
        } else {
            EXPECT_FALSE(tile->img()->image()) << c.path << ": only the background colour shows";
        }
    }

    // No address at all: nothing is asked, the spinner keeps turning.
    auto tile = stage.show(ImageCollectionViewCell::make(listTile));
    auto item = std::make_shared<NSArticleImageObject>();
    // A dictionary with no thumbnail: no request is made, and the spinner is still turning after
    // 0.2 seconds.
    item->setImageDictionary(json(R"({"id": 9})"));
    tile->setImageObject(item);
    settle(0.2);
    EXPECT_TRUE(tile->actView()->isAnimating());
}

TEST(MediaTiles, LateThumbnailOfAnEarlierItemLeavesTheTilesNewItemAlone)
{
    ThumbnailStage stage;
    // hold keeps the server from answering, so the request is still pending when the tile switches
    // items.
    stage.server.hold();
    auto tile = stage.show(ImageCollectionViewCell::make(listTile));
    auto server = std::make_shared<NSArticleImageObject>();
    server->setImageDictionary(stage.dictionary("/green.png"));
    tile->setImageObject(server);
    auto local = std::make_shared<NSArticleImageObject>();
    local->setImage(picture(4, 4, cg::Color::blueColor()));
    // The local blue item replaces the server item before any answer has arrived.
    tile->setImageObject(local);
    stage.server.release();
    // The test waits until the server has counted the green request, then settles 0.3 seconds so
    // any late delivery has run. The tile must still show blue with no spinner.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return stage.server.requestCount("/green.png") == 1; }, 10));
    settle(0.3);
    EXPECT_TRUE(showsColour(tile->img(), cg::Color::blueColor()));
    EXPECT_FALSE(tile->actView()->isAnimating());
}

// A photo's file, stored w x h in quadrants (red, green / blue, white) with that EXIF turn.
std::string photoFile(const std::string& folder, const std::string& name, int w, int h, int exif)
{
    // Opaque image context at scale 1, so pixel sizes equal w and h.
    auto context = cg::Context::makeImage({double(w), double(h)}, true, 1);
    // Half sizes are at least 1. For w = 1 the left quadrants take the only column and the right
    // ones get zero width. For w = 2001 the halves are 1000 and 1001.
    const double hw = std::max(1, w / 2), hh = std::max(1, h / 2);
    const std::pair<cg::Rect, cg::Color> quadrants[] = {
        {{0, 0, hw, hh}, cg::Color::redColor()}, {{hw, 0, w - hw, hh}, cg::Color::greenColor()},
        {{0, hh, hw, h - hh}, cg::Color::blueColor()}, {{hw, hh, w - hw, h - hh}, cg::Color::whiteColor()}};
    for (const auto& [rect, colour] : quadrants) {
        context->setFillColor(colour);
        context->fillRect(rect);
    }
    // A quality 0.9 JPEG carrying the given EXIF orientation, so a reader has to apply the turn to
    // get the picture upright.
    auto jpeg = cg::ImageCodec::encodeJPEG(*context->makeImage(), 0.9, cg::orientationFromExif(exif));
    const std::string path = folder + "/" + name;
    // The encoded bytes are written as they are to folder/name, and the path is returned for the
    // test to load.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()), std::streamsize(jpeg->size()));
    return path;
}

TEST(MediaTiles, PickedPhotoShowsThePlaceholderUntilItsCopyAtTheTileSizeComesUpright)
{
    // The tile shows a copy decoded at its own size on a worker; the item's picture keeps no
    // pixels. Each turn must come out upright: the upright copy's corners are those of the
    // same file decoded whole. Tiny and long-and-thin photos too.
    TileStage stage;
    // A fresh temporary folder for the photo files, removed at the end.
    const std::string folder = av::test::makeTemporaryFolder();
    // All eight EXIF turns at 1200 by 900, plus a turned 1 by 1 and two long, thin photos of 3 by
    // 2000 and 2001 by 7.
    struct Case {
        int w, h, exif;
    } const cases[] = {{1200, 900, 1}, {1200, 900, 2}, {1200, 900, 3}, {1200, 900, 4}, {1200, 900, 5},
                       {1200, 900, 6}, {1200, 900, 7}, {1200, 900, 8}, {1, 1, 6}, {3, 2000, 1}, {2001, 7, 8}};
    auto tile = stage.show(ImageCollectionViewCell::make(listTile));
    const auto placeholder = tile->img()->image();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " turn " << c.exif);
        const std::string path = photoFile(folder, std::to_string(c.w) + "x" + std::to_string(c.h) + "-" + std::to_string(c.exif) + ".jpg",
                                           c.w, c.h, c.exif);
        auto item = std::make_shared<NSArticleImageObject>();
        // An on-demand image refers to the file without holding decoded pixels; heldBytes later
        // confirms it stays at 0.
        item->setImage(cg::Image::imageWithContentsOfFileOnDemand(path));
        ASSERT_TRUE(item->image());
        tile->setImageObject(item);
        // A photo counts as large when its shorter side is at least 334, twice 167. Only the 1200
        // by 900 cases qualify. For large photos alone the test checks the placeholder and spinner
        // right after filling, and the size of the reduced copy.
        const bool large = std::min(c.w, c.h) >= 2 * 167;
        if (large) {
            EXPECT_EQ(tile->img()->image(), placeholder) << "the placeholder shows while the copy is made";
            EXPECT_TRUE(tile->actView()->isAnimating());
        }
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !tile->actView()->isAnimating(); }, 10));
        auto shown = tile->img()->image();
        ASSERT_TRUE(shown);
        ASSERT_NE(shown, placeholder);
        EXPECT_EQ(item->image()->heldBytes(), 0u) << "the item holds no pixels";
        // The whole file, decoded and turned upright, is the reference the tile's copy is compared
        // against.
        auto whole = cg::Image::imageWithContentsOfFile(path)->uprightBitmap();
        auto copy = shown->uprightBitmap();
        if (large) {
            // The copy has at most a quarter of the whole's pixels, 1,080,000 / 4 = 270,000 for
            // 1200 by 900, while its shorter side stays at least 167.
            EXPECT_LE(double(copy->width()) * copy->height(), double(whole->width()) * whole->height() / 4);
            EXPECT_GE(std::min(copy->width(), copy->height()), 167);
        }
        // Points at 10 and 90 percent of each axis fall in four different quadrants, so together
        // they check the turn. A tolerance of 40/255 allows for JPEG and scaling error.
        for (auto [fx, fy] : {std::pair{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9}}) {
            auto expected = whole->pixelAt(int(fx * (whole->width() - 1)), int(fy * (whole->height() - 1)));
            auto got = copy->pixelAt(int(fx * (copy->width() - 1)), int(fy * (copy->height() - 1)));
            EXPECT_TRUE(uitest::near(got, expected, 40.0 / 255)) << fx << "," << fy;
        }
    }

    // A reused tile shows its latest photo, not the answer of the one before.
    auto first = std::make_shared<NSArticleImageObject>();
    first->setImage(cg::Image::imageWithContentsOfFileOnDemand(photoFile(folder, "first.jpg", 1600, 1200, 1)));
    auto second = std::make_shared<NSArticleImageObject>();
    second->setImage(cg::Image::imageWithContentsOfFileOnDemand(photoFile(folder, "second.jpg", 900, 1200, 3)));
    tile->setImageObject(first);
    // The second photo is set right after the first, so a late answer for the first must not
    // replace it.
    tile->setImageObject(second);
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !tile->actView()->isAnimating(); }, 10));
    settle(0.3);
    // A width that is 0.75 of the height matches the 900 by 1200 portrait photo; the first photo
    // would give 4:3 landscape.
    EXPECT_EQ(tile->img()->image()->size().width, tile->img()->image()->size().height * 0.75);
    EXPECT_TRUE(uitest::near(tile->img()->image()->uprightBitmap()->pixelAt(2, 2), cg::Color::whiteColor(), 40.0 / 255))
        << "turned half round, the white quadrant is at the top left";

    // A photo gone before its tile shows it: no picture, no spinner.
    auto gone = std::make_shared<NSArticleImageObject>();
    const std::string gonePath = photoFile(folder, "gone.jpg", 1600, 1200, 1);
    gone->setImage(cg::Image::imageWithContentsOfFileOnDemand(gonePath));
    // The file is deleted after its on-demand image exists but before the tile decodes it.
    std::filesystem::remove(gonePath);
    tile->setImageObject(gone);
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !tile->actView()->isAnimating(); }, 10));
    // The tile ends with no picture at all, and its spinner has stopped.
    EXPECT_FALSE(tile->img()->image());
    // Removes every photo written for this test.
    std::filesystem::remove_all(folder);
}

} // namespace
