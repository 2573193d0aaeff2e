// Add tiles: their look, their report, and a button that keeps covering the tile.
#include "article/edit/AddFileCollectionViewCell.h"
#include "article/edit/AddImageCollectionViewCell.h"
#include "article/edit/AddMP3CollectionViewCell.h"
#include "article/edit/AddVideoCollectionViewCell.h"
#include "article/tests/edit/EditTestSupport.h"
#include "platform/ui/ImageView.h"

#include <gtest/gtest.h>

using namespace edittest;

namespace {

// One recorder serves all four delegate interfaces, so every tile's report lands in one shared
// list in click order.
struct AddReports : AddImageCollectionViewCellDelegate,
                    AddVideoCollectionViewCellDelegate,
                    AddFileCollectionViewCellDelegate,
                    AddMP3CollectionViewCellDelegate {
    std::vector<std::string> calls;
    void addImageFromAddImageCollectionViewCell(AddImageCollectionViewCell&) override { calls.push_back("image"); }
    void addVideoFromAddVideoCollectionViewCell(AddVideoCollectionViewCell&) override { calls.push_back("video"); }
    void addFileFromAddImageCollectionViewCell(AddFileCollectionViewCell&) override { calls.push_back("file"); }
    void addMP3FromAddImageCollectionViewCell(AddMP3CollectionViewCell&) override { calls.push_back("mp3"); }
};

struct Made {
    std::shared_ptr<AddMediaCollectionViewCell> tile;
    std::shared_ptr<ui::Button> button;
    // Sets the recorder as this tile's delegate, converted to the tile's own delegate type.
    std::function<void(std::shared_ptr<AddReports>)> connect;
};

// The order here (image, video, file, mp3) is the order in which the first test expects the
// reports.
std::vector<Made> makeAll(const cg::Rect& frame)
{
    auto image = AddImageCollectionViewCell::make(frame);
    auto video = AddVideoCollectionViewCell::make(frame);
    auto file = AddFileCollectionViewCell::make(frame);
    auto mp3 = AddMP3CollectionViewCell::make(frame);
    return {
        {image, image->addImageButton(), [image](auto d) { image->setDelegate(std::shared_ptr<AddImageCollectionViewCellDelegate>(d)); }},
        {video, video->addVideoButton(), [video](auto d) { video->setDelegate(std::shared_ptr<AddVideoCollectionViewCellDelegate>(d)); }},
        {file, file->addFileButton(), [file](auto d) { file->setDelegate(std::shared_ptr<AddFileCollectionViewCellDelegate>(d)); }},
        {mp3, mp3->addMP3Button(), [mp3](auto d) { mp3->setDelegate(std::shared_ptr<AddMP3CollectionViewCellDelegate>(d)); }},
    };
}

TEST(AddTiles, EachIsAGreyRoundedButtonWithItsPictureThatReportsWhenClicked)
{
    uitest::HeadlessWindow shown {{500, 120}};
    auto reports = std::make_shared<AddReports>();
    // The tiles are 373 by 86, so taps at (186, 43) land near the middle of each tile.
    auto tiles = makeAll({0, 0, 373, 86});
    for (auto& made : tiles) {
        shown.window->addSubview(made.tile);
        EXPECT_EQ(made.tile->layer()->cornerRadius(), 5);
        EXPECT_TRUE(made.tile->clipsToBounds());
        EXPECT_EQ(made.tile->contentView()->backgroundColor(), cg::Color(0.96, 0.96, 0.97, 1));
        // The button fills the tile exactly.
        EXPECT_EQ(made.button->frame(), cg::Rect(0, 0, 373, 86));
        EXPECT_TRUE(made.button->imageForState(ui::ControlState::Normal)) << "the picture comes from Article.bundle";

        // Tapped before a delegate is set, so this tap must add nothing to the list.
        shown.backend->tap({186, 43});
        made.connect(reports);
        // Tapped again with the recorder connected, so this tap adds exactly one entry for this
        // tile.
        shown.backend->tap({186, 43});
        // Removed so that the next tile, placed at the same spot, is the one the taps hit.
        made.tile->removeFromSuperview();
    }
    EXPECT_EQ(reports->calls, (std::vector<std::string> {"image", "video", "file", "mp3"}))
        << "one report each, none before a delegate was set";
}

TEST(AddTiles, ButtonCoversTheTileAfterAResizeWithItsPictureCentred)
{
    uitest::HeadlessWindow shown {{500, 300}};
    for (auto& made : makeAll({0, 0, 373, 86})) {
        shown.window->addSubview(made.tile);
        // Resized to a square away from the origin; the button is expected to follow in the tile's
        // own coordinates.
        made.tile->setFrame({10, 20, 150, 150});
        // Flushed before the frames are read, so the checks below see the tile after its resize.
        shown.backend->flush();
        EXPECT_EQ(made.button->frame(), cg::Rect(0, 0, 150, 150));
        // Half of 150 on each axis: the picture stays centred in the resized button.
        EXPECT_EQ(made.button->imageView()->center(), cg::Point(75, 75));
        made.tile->removeFromSuperview();
    }
    shown.backend->saveSnapshot(uitest::snapshotPath("edit-add-tiles"));
}

} // namespace
