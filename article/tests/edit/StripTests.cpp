// Edit strips: tiles for the item list, row heights, reorder mode, moves, removals, appends.
#include "article/edit/UIArticleEditFileTableViewCell.h"
#include "article/edit/UIArticleEditImagesTableViewCell.h"
#include "article/edit/UIArticleEditMP3TableViewCell.h"
#include "article/edit/UIArticleEditVideosTableViewCell.h"
#include "article/tests/edit/EditTestSupport.h"
#include "platform/media/tests/TestMovie.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

using namespace edittest;

namespace {

// Takes delegate reports from all four strip kinds into two counters. changed counts
// text-and-value reports and counted counts number-of-items reports, so each test can tell which
// kind of report an action caused.
struct StripReports : UIArticleEditImagesTableViewCellDelegate,
                      UIArticleEditVideosTableViewCellDelegate,
                      UIArticleEditFilesTableViewCellDelegate,
                      UIArticleEditMP3sTableViewCellDelegate {
    int changed = 0;
    int counted = 0;
    void textAndValueChangedFromArticleEditImagesTableViewCell(UIArticleEditImagesTableViewCell&) override { ++changed; }
    void imageNumberChanged(UIArticleEditImagesTableViewCell&) override { ++counted; }
    void textAndValueChangedFromArticleEditVideosTableViewCell(UIArticleEditVideosTableViewCell&) override { ++changed; }
    void videoNumberChanged(UIArticleEditVideosTableViewCell&) override { ++counted; }
    void textAndValueChangedFromArticleEditFilesTableViewCell(UIArticleEditFileTableViewCell&) override { ++changed; }
    void fileNumberChanged(UIArticleEditFileTableViewCell&) override { ++counted; }
    void textAndValueChangedFromArticleEditMP3sTableViewCell(UIArticleEditMP3TableViewCell&) override { ++changed; }
    void mp3NumberChanged(UIArticleEditMP3TableViewCell&) override { ++counted; }
};

using Images = UIArticleEditImagesTableViewCell::Items;

// Builds a local item that carries its own 4 by 3 grey picture and a caption, unlike a server item
// built from a dictionary.
std::shared_ptr<NSArticleImageObject> localImage(const std::string& caption)
{
    auto item = std::make_shared<NSArticleImageObject>();
    item->setImage(picture(4, 3, cg::Color::grayColor()));
    item->setText(caption);
    return item;
}

// Builds a server item from a dictionary alone. Its caption "server N" is what captions() and
// shownCaptions() read back, and its id is what removedImagesDictionaryArray keeps once the item
// is removed.
std::shared_ptr<NSArticleImageObject> serverImage(int id)
{
    auto item = std::make_shared<NSArticleImageObject>();
    item->setImageDictionary(ns::Json {{"id", id}, {"text", "server " + std::to_string(id)}});
    return item;
}

// Hosts one image strip in a 400 by 700 headless window with a shared StripReports as delegate.
// Each test builds its own stage, so the counters start at zero.
struct StripStage {
    uitest::HeadlessWindow shown {{400, 700}};
    std::shared_ptr<StripReports> reports = std::make_shared<StripReports>();
    std::shared_ptr<UIArticleEditImagesTableViewCell> strip =
        UIArticleEditImagesTableViewCell::make(ui::TableViewCellStyle::Default, "CELL_IDENTIFIER_IMAGES");

    // The order of steps matters here. Style and delegate go in before the list. The frame height
    // then comes from heightFor on the list the strip now holds, so a null list gets the same 106
    // as an empty one. The flush lays out the collection view's tiles before any test queries
    // them.
    explicit StripStage(std::optional<Images> items)
    {
        strip->setArticleEditStyle(0);
        strip->setDelegate(std::shared_ptr<StripReports>(reports));
        strip->setImagesArray(std::move(items));
        strip->setFrame({0, 0, 400, UIArticleEditImagesTableViewCell::heightFor(strip->imagesArray(), 0)});
        shown.window->addSubview(strip);
        shown.backend->flush();
    }
    // Counts items in section 0, which includes the trailing add tile outside reorder mode: three
    // items give 4.
    long tileCount() { return strip->collectionView()->numberOfItemsInSection(0); }
    std::shared_ptr<ui::CollectionViewCell> tile(long index)
    {
        return strip->collectionView()->cellForItemAtIndexPath(ui::IndexPath::indexPathForItem(index, 0));
    }
    std::shared_ptr<ImageCollectionViewCell> imageTile(long index)
    {
        // Null when the tile at that index is not an ImageCollectionViewCell, since the cast then
        // fails.
        return std::dynamic_pointer_cast<ImageCollectionViewCell>(tile(index));
    }
    // Converts the view's centre into window coordinates, the space the backend's pointer calls
    // take.
    cg::Point centreOf(const ui::View& view) const { return view.convertPointTo(view.bounds().center(), nullptr); }
    std::vector<std::string> captions()
    {
        std::vector<std::string> texts;
        for (auto& item : *strip->imagesArray())
            texts.push_back(item->text().value_or("?"));
        return texts;
    }
    std::vector<std::string> shownCaptions()
    {
        std::vector<std::string> texts;
        // Loops over the list's length rather than the tile count, so the add tile is left out.
        // "(none)" is recorded where no image tile exists at that index, so a mismatch between
        // list and tiles shows in the comparison.
        for (long i = 0; i < long(strip->imagesArray()->size()); ++i)
            texts.push_back(imageTile(i) ? imageTile(i)->myTextView()->text() : "(none)");
        return texts;
    }
    void longPress(cg::Point at)
    {
        // Holds the pointer for 0.65 seconds of settling before release, which these tests rely on
        // to put the strip into reorder mode; the final flush applies the layout that follows.
        shown.backend->pointerDown(at);
        settle(0.65);
        shown.backend->pointerUp(at);
        shown.backend->flush();
    }
};

TEST(EditStrips, EmptyListShowsOnlyTheAddTileAndNoListShowsNothing)
{
    StripStage empty {Images {}};
    // An empty list still has one tile, the add tile.
    ASSERT_EQ(empty.tileCount(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<AddImageCollectionViewCell>(empty.tile(0)));
    EXPECT_EQ(empty.strip->frame().height(), 106);
    EXPECT_EQ(empty.tile(0)->frame(), cg::Rect(5, 5, 373, 86)) << "a list tile is the strip's width less 27, inset by 5";

    // A null list gives no tiles at all, yet the same height as an empty list.
    StripStage none {std::nullopt};
    EXPECT_EQ(none.tileCount(), 0);
    EXPECT_EQ(none.strip->frame().height(), 106);

    StripStage three {Images {localImage("a"), serverImage(1), localImage("c")}};
    // Height is 10 + 96 per row, where a row is an 86 tile plus its 10 gap and the add tile counts
    // as a row: three items give 10 + 96 × 4 = 394.
    EXPECT_EQ(three.strip->frame().height(), 394);
    ASSERT_EQ(three.tileCount(), 4);
    EXPECT_EQ(three.shownCaptions(), (std::vector<std::string> {"a", "server 1", "c"}));
    // The second tile starts below the first's 5 inset, 86 height and 10 gap, at 101.
    EXPECT_EQ(three.tile(1)->frame().minY(), 5 + 86 + 10);
    EXPECT_TRUE(std::dynamic_pointer_cast<AddImageCollectionViewCell>(three.tile(3))) << "the add tile comes last";
    three.shown.backend->saveSnapshot(uitest::snapshotPath("edit-strip-images"));
}

TEST(EditStrips, RowHeightFollowsTheStyle)
{
    // In style 1 the tile side is a third of the main screen's width less 10. It is kept in float,
    // so the expected height matches what EXPECT_DOUBLE_EQ compares.
    double screen = ui::Screen::mainScreen().bounds().width();
    float side = float(screen) / 3 - 10;
    // In style 0 heights follow the 10 + 96 per row rule from 106. Style 1 puts three tiles per
    // row, counting the add tile: 0 or 2 items fill one row of side, and 3 or 5 items fill two.
    // Styles 2 and -1 give 0.
    struct Case {
        std::size_t count;
        std::int64_t style;
        double height;
    } cases[] = {{0, 0, 106}, {1, 0, 202}, {3, 0, 394}, {0, 1, side}, {2, 1, side}, {3, 1, double(2 * side)},
                 {5, 1, double(2 * side)}, {2, 2, 0}, {2, -1, 0}};
    for (const auto& c : cases) {
        Images items;
        // Captions are empty because only the count affects height.
        for (std::size_t i = 0; i < c.count; ++i)
            items.push_back(localImage(""));
        EXPECT_DOUBLE_EQ(UIArticleEditImagesTableViewCell::heightFor(items, c.style), c.height) << c.count << " items, style " << c.style;
        // An MP3 strip with no list must measure the same as an image strip with an empty list,
        // for every style in the table.
        EXPECT_DOUBLE_EQ(UIArticleEditMP3TableViewCell::heightFor(std::nullopt, c.style),
                         UIArticleEditImagesTableViewCell::heightFor(Images {}, c.style));
    }
}

TEST(EditStrips, LongPressEntersReorderModeAndOnlyEndDragLeavesIt)
{
    StripStage stage {Images {localImage("a"), localImage("b")}};
    // A baseline, so the test can tell the drag recogniser is added once and later removed.
    size_t recognisers = stage.strip->collectionView()->gestureRecognizers().size();
    stage.longPress(stage.centreOf(*stage.tile(1)));
    EXPECT_TRUE(stage.strip->isItemShake());
    // While shaking, the add tile is gone and only the two items have tiles.
    ASSERT_EQ(stage.tileCount(), 2) << "no add tile while reordering";
    for (long i = 0; i < 2; ++i) {
        EXPECT_TRUE(stage.imageTile(i)->layer()->animationForKey("shake"));
        EXPECT_EQ(stage.imageTile(i)->removeButton()->alpha(), 0);
    }
    // A second long press while already shaking keeps the mode and attaches no second recogniser.
    stage.longPress(stage.centreOf(*stage.tile(0)));
    EXPECT_TRUE(stage.strip->isItemShake());
    EXPECT_EQ(stage.strip->collectionView()->gestureRecognizers().size(), recognisers + 1) << "the drag recogniser is attached once";

    // end_drag is the exit from reorder mode. It brings back the add tile as third, stops every
    // shake and shows the close buttons again.
    stage.strip->end_drag();
    EXPECT_FALSE(stage.strip->isItemShake());
    ASSERT_EQ(stage.tileCount(), 3);
    EXPECT_TRUE(std::dynamic_pointer_cast<AddImageCollectionViewCell>(stage.tile(2)));
    for (long i = 0; i < 2; ++i) {
        EXPECT_TRUE(stage.imageTile(i)->layer()->animationKeys().empty());
        EXPECT_EQ(stage.imageTile(i)->removeButton()->alpha(), 1);
    }
    EXPECT_EQ(stage.strip->collectionView()->gestureRecognizers().size(), recognisers) << "and detached";
    // Entering and leaving reorder mode without a move reports nothing.
    EXPECT_EQ(stage.reports->changed, 0);
    EXPECT_EQ(stage.reports->counted, 0);
}

TEST(EditStrips, DraggingTheFirstTileToTheThirdPlaceReordersTheList)
{
    StripStage stage {Images {localImage("A"), localImage("B"), localImage("C"), localImage("D")}};
    // Reorder mode is entered by pressing the last tile, so tile 0 can then be dragged.
    stage.longPress(stage.centreOf(*stage.tile(3)));
    ASSERT_TRUE(stage.strip->isItemShake());

    // Both points are taken before the drag starts, since tiles move while it runs.
    cg::Point from = stage.centreOf(*stage.tile(0));
    cg::Point to = stage.centreOf(*stage.tile(2));
    // The drag runs in 12 steps, so the strip sees a moving pointer rather than a jump.
    stage.shown.backend->drag(from, to, 12);
    settle();
    // A moves from first to third place, B and C shift up one place, and D stays last.
    EXPECT_EQ(stage.captions(), (std::vector<std::string> {"B", "C", "A", "D"}));
    EXPECT_EQ(stage.shownCaptions(), stage.captions()) << "the tiles show the list's order";
    // A reorder is reported once as a value change and never as a count change.
    EXPECT_EQ(stage.reports->changed, 1);
    EXPECT_EQ(stage.reports->counted, 0);
}

TEST(EditStrips, RemovedServerItemsKeepTheirDictionariesInOrderAndLocalItemsLeaveNoTrace)
{
    StripStage stage {Images {localImage("local"), serverImage(1), serverImage(2)}};
    // Taps a tile's close button, then settles so the removal finishes before the next lookup by
    // index.
    auto close = [&](long index) {
        stage.shown.backend->tap(stage.centreOf(*stage.imageTile(index)->removeButton()));
        settle();
    };
    // Removing the local item counts once but creates no removed-dictionary list.
    close(0);
    EXPECT_FALSE(stage.strip->removedImagesDictionaryArray()) << "none until a server item goes";
    EXPECT_EQ(stage.reports->counted, 1);
    EXPECT_EQ(stage.captions(), (std::vector<std::string> {"server 1", "server 2"}));

    // After close(0) the list is server 1, server 2. Closing index 1 and then index 0 removes id 2
    // first, so removed holds 2 then 1: entries are appended in the order of removal.
    close(1);
    close(0);
    ASSERT_TRUE(stage.strip->removedImagesDictionaryArray());
    const auto& removed = *stage.strip->removedImagesDictionaryArray();
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0]["id"], 2);
    EXPECT_EQ(removed[1]["id"], 1);
    EXPECT_EQ(stage.reports->counted, 3);
    EXPECT_TRUE(stage.strip->imagesArray()->empty());
    // Only the add tile is left.
    EXPECT_EQ(stage.tileCount(), 1);
}

TEST(EditStrips, CaptionTypedInATileIsReportedAsAChange)
{
    StripStage stage {Images {serverImage(4)}};
    auto tile = stage.imageTile(0);
    // Tapping the caption focuses it so the typed text goes there.
    stage.shown.backend->tap(stage.centreOf(*tile->myTextView()));
    stage.shown.backend->typeText("new");
    // The strip passes the tile's text report on as a change and flags the item's caption as
    // edited.
    EXPECT_EQ(stage.reports->changed, 1);
    EXPECT_TRUE((*stage.strip->imagesArray())[0]->textChanged());
}

TEST(EditStrips, AppendedItemsGetTheirTileBeforeTheAddTile)
{
    StripStage stage {Images {localImage("a")}};
    // The append runs inside performBatchUpdates so the strip can insert the new tile in the
    // batch. For images the count report comes at once; the video test shows the other case.
    stage.strip->collectionView()->performBatchUpdates([&] { stage.strip->addImageWith(localImage("b")); }, nullptr);
    EXPECT_EQ(stage.reports->counted, 1);
    // The height is recomputed for two items, 10 + 96 × 3 = 298, so all three tiles fit before the
    // flush lays them out.
    stage.strip->setFrame({0, 0, 400, UIArticleEditImagesTableViewCell::heightFor(stage.strip->imagesArray(), 0)});
    stage.shown.backend->flush();
    ASSERT_EQ(stage.tileCount(), 3);
    EXPECT_EQ(stage.shownCaptions(), (std::vector<std::string> {"a", "b"}));
    EXPECT_TRUE(std::dynamic_pointer_cast<AddImageCollectionViewCell>(stage.tile(2)));

    // A strip that was given no list starts one for what is appended.
    auto files = UIArticleEditFileTableViewCell::make(ui::TableViewCellStyle::Default, "CELL_IDENTIFIER_FILES");
    // The file strip reports into the stage's counters, so the expected 2 sums both strips.
    files->setDelegate(std::shared_ptr<StripReports>(stage.reports));
    // Appending to a file strip that was never given a list creates the list holding the new item.
    files->addFileWith(std::make_shared<NSArticleFileObject>());
    ASSERT_TRUE(files->filesArray());
    EXPECT_EQ(files->filesArray()->size(), 1u);
    EXPECT_EQ(stage.reports->counted, 2);
}

TEST(EditStrips, AppendedVideoGetsItsFrameLengthAndSizeAndReportsAfterTheBatch)
{
    auto reports = std::make_shared<StripReports>();
    auto strip = UIArticleEditVideosTableViewCell::make(ui::TableViewCellStyle::Default, "CELL_IDENTIFIER_VIDEOS");
    strip->setDelegate(std::shared_ptr<StripReports>(reports));
    // Starts with an empty list for the appends to go into.
    strip->setVideosArray(UIArticleEditVideosTableViewCell::Items {});

    // A real 96 by 64, 2.5 second MP4 is written into the test home's documents so the strip can
    // read its frame, length and size.
    std::string movie = testHome().documents() + "/clip.mp4";
    av::test::MovieSpec spec;
    spec.width = 96;
    spec.height = 64;
    spec.seconds = 2.5;
    spec.container = "mp4";
    av::test::makeMovie(movie, spec);
    auto item = std::make_shared<NSArticleVideoObject>();
    item->setVideoFile(movie);
    strip->addVideoItemWith(item);
    // Right after addVideoItemWith nothing is counted yet. The report comes on the run loop once
    // the batch completes, so the test waits up to 2 seconds for it.
    EXPECT_EQ(reports->counted, 0) << "reported once the batch has completed";
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return reports->counted == 1; }, 2));
    ASSERT_TRUE(item->thumbnail());
    EXPECT_EQ(item->videoSize(), cg::Size(96, 64));
    // A 2.5 second movie is stored as 2, so lengths are whole seconds with the fraction dropped.
    EXPECT_EQ(item->duration(), 2);

    // A path that was never written is still appended and reported, with no thumbnail, a zero size
    // and a zero length.
    auto broken = std::make_shared<NSArticleVideoObject>();
    broken->setVideoFile(testHome().documents() + "/never written.mp4");
    strip->addVideoItemWith(broken);
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return reports->counted == 2; }, 2));
    EXPECT_FALSE(broken->thumbnail());
    EXPECT_EQ(broken->videoSize(), cg::Size());
    EXPECT_EQ(broken->duration(), 0);
    EXPECT_EQ(strip->videosArray()->size(), 2u);
}

} // namespace
