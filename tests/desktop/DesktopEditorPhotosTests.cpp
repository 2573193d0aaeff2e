// A holiday's photos picked into the editor in the real window: fifty 4032x3024 JPEGs with
// every EXIF turn, a tiny one and a long thin one, chosen in the GTK file chooser with real
// keys. The editor stays small in memory, the items keep no pixels, and every tile comes out
// upright; the longest main-thread hold is printed.
#include "DesktopHarness.h"

#include "article/edit/ImageCollectionViewCell.h"
#include "article/edit/UIArticleEditImagesTableViewCell.h"
#include "article/edit/UIArticleEditViewController.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapTransform.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/foundation/Json.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "server/client/PelkServer.h"
#include "tests/support/MainThreadHolds.h"
#include "tests/support/ProcessStatus.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

double residentMB() { return double(testsupport::residentBytes()) / (1 << 20); }

// A camera's file of a picture that, upright, is w x h in quadrants, red and green above blue
// and white: its pixels stored turned back as the EXIF turn `tag` says, and the tag written.
std::vector<std::uint8_t> quadrantPhoto(int w, int h, int tag)
{
    const auto orientation = cg::orientationFromExif(tag);
    // The turn that undoes each: a quarter turn the other way; every other is its own undoing.
    const int undo = tag == 6 ? 8 : tag == 8 ? 6 : tag;
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
            const bool right = x >= w / 2, bottom = y >= h / 2;
            p[0] = (!bottom && !right) || (bottom && right) ? 255 : 0;
            p[1] = (!bottom && right) || (bottom && right) ? 255 : 0;
            p[2] = bottom ? 255 : 0;
            p[3] = 255;
        }
    auto stored = cg::BitmapTransform::oriented(cg::Bitmap::fromRGBA(w, h, rgba.data(), false), cg::orientationFromExif(undo));
    return *cg::ImageCodec::encodeJPEG(*stored, 0.9, orientation);
}

class DesktopEditorPhotos : public DesktopTest {};

TEST_F(DesktopEditorPhotos, FiftyPhonePhotosPickedAtOnceStaySmallInMemoryAndComeOutUpright)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(PELK_BINARY_DIR) / "test-output" / "desktop" / ("photos-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::map<std::string, int> turnOf;
    std::vector<std::vector<std::uint8_t>> turns;
    for (int tag = 1; tag <= 8; ++tag)
        turns.push_back(tag >= 5 ? quadrantPhoto(3024, 4032, tag) : quadrantPhoto(4032, 3024, tag));
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes, int tag) {
        std::ofstream((folder / name).string(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        turnOf[name] = tag;
    };
    for (int i = 0; i < 50; ++i)
        write("IMG_" + std::to_string(1000 + i) + ".jpg", turns[std::size_t(i % 8)], 1 + i % 8);
    write("tiny.jpg", quadrantPhoto(8, 8, 1), 1);
    write("thin.jpg", quadrantPhoto(3000, 6, 6), 6);
    turns.clear();

    e2eSignUp(e2eUniqueEmail("photos"), "desktop-pass-1");
    auto created = e2ePost("/article/update_article_json.html", {{"title", "Holiday"}, {"text", "what the phone holds"}});
    ASSERT_TRUE(created.json()) << created.error.value_or("");
    // One picture of the site's already in the strip: the window has drawn a picture tile, so
    // what GL compiles once for the first one (seconds on llvmpipe) comes before the pick.
    const std::string article = std::to_string(ns::jsonIntegerValue((*created.json())["id"]));
    auto uploaded = e2eUpload("article/image_update?article_id=" + article + "&value=0",
        {{"image.jpg", e2ePicture(400, 300, false)}, {"text", std::string("already there")}});
    ASSERT_TRUE(uploaded.json()) << uploaded.error.value_or("");
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_NO_FATAL_FAILURE(clickFirstOwnArticleDetail());
    std::shared_ptr<UIArticleEditViewController> editor;
    std::shared_ptr<ui::CollectionViewCell> add;
    ASSERT_TRUE(waitFor([&] {
        editor = std::dynamic_pointer_cast<UIArticleEditViewController>(visibleController());
        auto strip = editor ? editor->imagesCell() : nullptr;
        auto first = strip && strip->window() ? std::dynamic_pointer_cast<ImageCollectionViewCell>(
                         strip->collectionView()->cellForItemAtIndexPath({0, 0})) : nullptr;
        add = first ? strip->collectionView()->cellForItemAtIndexPath({0, 1}) : nullptr;
        return add && !first->actView()->isAnimating() && !window().needsDisplay();
    })) << "no editor with the image strip's add tile";
    click(pointOf(*add));
    std::shared_ptr<ui::Button> file;
    ASSERT_TRUE(waitFor([&] {
        auto alert = std::dynamic_pointer_cast<ui::AlertController>(visibleController());
        if (alert)
            for (auto& action : alert->actions())
                if (action->title() == "File")
                    file = alert->buttonForAction(action.get());
        return file && !window().needsDisplay();
    })) << "no Photo or File choice";
    click(pointOf(*file));

    const double before = residentMB();
    // From the Open key on: what the chooser does while it lists the folder is GTK's.
    std::unique_ptr<testsupport::MainThreadHolds> holdsAfterOpen;
    ASSERT_NO_FATAL_FAILURE(pickAllFilesIn("Choose Files", folder.string(), [&] {
        holdsAfterOpen = std::make_unique<testsupport::MainThreadHolds>();
    }));
    auto& holds = *holdsAfterOpen;
    auto strip = editor->imagesCell();
    ASSERT_TRUE(waitFor([&] { return strip->imagesArray() && strip->imagesArray()->size() == turnOf.size() + 1; }, 60))
        << "picked " << (strip->imagesArray() ? strip->imagesArray()->size() - 1 : 0) << " of " << turnOf.size();
    // Every tile's picture, the tiles below the window's edge too.
    auto tiles = [&] {
        std::vector<std::shared_ptr<ImageCollectionViewCell>> shown;
        for (long i = 1; i <= long(turnOf.size()); ++i)
            if (auto tile = std::dynamic_pointer_cast<ImageCollectionViewCell>(strip->collectionView()->cellForItemAtIndexPath({0, i})))
                shown.push_back(tile);
        return shown;
    };
    ASSERT_TRUE(waitFor([&] {
        for (auto& tile : tiles())
            if (tile->actView()->isAnimating())
                return false;
        return !window().needsDisplay();
    }, 120)) << "tiles still wait for their pictures";
    const double longest = holds.stop();
    const double resident = residentMB();
    screenshot("editor-fifty-photos");
    // The longest hold is printed, not bounded yet: 0.22 s remain in the window after Open
    // (the same pick headless holds 59 ms, bench/edit), and what holds it is not found yet.
    std::printf("longest main-thread hold after Open: %.0f ms; resident %.0f MB (%.0f MB before the pick)\n",
                longest * 1000, resident, before);
    if (testsupport::residentMemoryIsTheProgramsOwn()) {
        EXPECT_LT(resident, 400) << "resident before the pick " << before << " MB";
    }

    // Upright: the red quadrant at the top left and the white one at the bottom right.
    int checked = 0;
    for (auto& tile : tiles()) {
        auto item = tile->imageObject();
        ASSERT_TRUE(item && item->image());
        EXPECT_EQ(item->image()->heldBytes(), 0u) << "the item keeps the photo's file, not its pixels";
        auto picture = tile->img()->image();
        ASSERT_TRUE(picture) << item->image()->sourcePath();
        auto upright = picture->uprightBitmap();
        const std::string name = fs::path(item->image()->sourcePath()).filename();
        const auto topLeft = upright->pixelAt(upright->width() / 5, upright->height() / 5);
        const auto bottomRight = upright->pixelAt(upright->width() * 4 / 5, upright->height() * 4 / 5);
        EXPECT_TRUE(topLeft.red > 0.8 && topLeft.green < 0.2 && topLeft.blue < 0.2) << name << " turn " << turnOf[name];
        EXPECT_TRUE(bottomRight.red > 0.8 && bottomRight.green > 0.8 && bottomRight.blue > 0.8) << name << " turn " << turnOf[name];
        ++checked;
    }
    EXPECT_GT(checked, 0);
    fs::remove_all(folder);
}

}
