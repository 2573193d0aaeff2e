// The article editor after the wheel, in the real window with real X input: a click on a
// caption then edits that caption, whichever strip it is in, and the strips' reorder mode ends
// when the wheel scrolls the editor, as it does when a drag scrolls it.
#include "DesktopHarness.h"

#include "article/edit/MediaCollectionViewCell.h"
#include "article/edit/UIArticleEditFileTableViewCell.h"
#include "article/edit/UIArticleEditImagesTableViewCell.h"
#include "article/edit/UIArticleEditMP3TableViewCell.h"
#include "article/edit/UIArticleEditViewController.h"
#include "article/list/UIArticleListTableViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "server/client/PelkServer.h"

namespace {

// Each test first calls openEditorOfArticleWithMedia, which sets `editor`; the other helpers read
// `editor` and have nothing to work on before it.
class DesktopEditorWheel : public DesktopTest {
protected:
    // An own article with four pictures, three files and an MP3, signed in, open in the editor.
    void openEditorOfArticleWithMedia()
    {
        e2eSignUp(e2eUniqueEmail("wheel"), "desktop-pass-1");
        auto created = e2ePost("/article/update_article_json.html", {{"title", "Wheeled"}, {"text", "media of every kind"}});
        ASSERT_TRUE(created.json()) << created.error.value_or("");
        const std::string article = std::to_string(ns::jsonIntegerValue((*created.json())["id"]));
        // Four pictures at places 0 to 3, widths 200, 240, 280 and 320, captioned "cap picture 0"
        // to "cap picture 3"; the fourth's caption is what the editor's wait looks for.
        for (int i = 0; i < 4; ++i) {
            auto uploaded = e2eUpload("article/image_update?article_id=" + article + "&value=" + std::to_string(i),
                {{"image.jpg", e2ePicture(200 + 40 * i, 150, false)}, {"text", "cap picture " + std::to_string(i)}});
            ASSERT_TRUE(uploaded.json()) << uploaded.error.value_or("");
        }
        // Captions come out as "cap zurich file", "cap basel file" and "cap bern file"; the third,
        // at index 2, is the one the wheel test types into.
        const char* const files[] = {"zurich", "basel", "bern"};
        for (int i = 0; i < 3; ++i) {
            auto uploaded = e2eUpload("article/file_update?article_id=" + article + "&value=" + std::to_string(i),
                {{"file.txt", ns::Bytes(300 + i, std::uint8_t('a'))}, {"filename", std::string(files[i]) + ".txt"},
                    {"text", std::string("cap ") + files[i] + " file"}});
            ASSERT_TRUE(uploaded.json()) << uploaded.error.value_or("");
        }
        // Five hundred zero bytes with a stated duration of 7 s and the caption "cap song", the
        // one caption of the MP3 strip.
        auto mp3 = e2eUpload("article/mp3_update?article_id=" + article + "&value=0",
            {{"abc.mp3", ns::Bytes(500, std::uint8_t(0))}, {"filename", std::string("song.mp3")}, {"duration", std::string("7")},
                {"text", std::string("cap song")}});
        ASSERT_TRUE(mp3.json()) << mp3.error.value_or("");

        ASSERT_NO_FATAL_FAILURE(launchSignedIn());
        ASSERT_NO_FATAL_FAILURE(clickFirstOwnArticleDetail());
        // Waits until the fourth picture's tile has its caption and the window has drawn, so
        // clicks and wheel turns land on laid-out tiles.
        ASSERT_TRUE(waitFor([&] {
            editor = std::dynamic_pointer_cast<UIArticleEditViewController>(visibleController());
            return editor && editor->imagesCell() && caption(*editor->imagesCell(), 3) && !window().needsDisplay();
        })) << "the editor shows not the pictures";
    }

    // The caption editor of the tile at `index` of a strip.
    static std::shared_ptr<ui::TextView> caption(UIArticleEditMediaTableViewCell& strip, long index)
    {
        // Null when the strip has made no cell at `index` or the cell there is not a
        // MediaCollectionViewCell.
        auto tile = std::dynamic_pointer_cast<MediaCollectionViewCell>(strip.collectionView()->cellForItemAtIndexPath({0, index}));
        return tile ? tile->myTextView() : nullptr;
    }

    // Whether the whole of `view` shows in the editor's table, below its bar.
    bool showsWhole(const ui::View& view) const
    {
        auto table = editor->tableView();
        // Both rectangles are in the table's coordinates; the inset takes away the part under the
        // bar, so a caption half hidden below the bar counts as not shown.
        cg::Rect inTable = table->convertRectFrom(view.bounds(), &view);
        cg::Rect shown = table->bounds().insetBy(table->adjustedContentInset());
        return inTable.minY() >= shown.minY() && inTable.maxY() <= shown.maxY();
    }

    // Wheel clicks over the middle of the editor, then the end of the scroll they make.
    void wheelEditor(int clicks)
    {
        auto table = editor->tableView();
        const double before = table->contentOffset().y;
        // The y adds the content offset to half the height, giving the middle of what is shown,
        // not of the whole content.
        cg::Point middle = pointOf(*table, {table->bounds().width() / 2, table->contentOffset().y + table->bounds().height() / 2});
        wheel(middle, clicks);
        // The changed offset proves the wheel scrolled; the wait for display makes callers read
        // positions only after the scroll is drawn.
        ASSERT_TRUE(waitFor([&] { return table->contentOffset().y != before && !window().needsDisplay(); }))
            << "the wheel did not scroll the editor";
    }

    std::shared_ptr<UIArticleEditViewController> editor;
};

}

TEST_F(DesktopEditorWheel, AClickAfterTheWheelEditsTheCaptionUnderThePointer)
{
    ASSERT_NO_FATAL_FAILURE(openEditorOfArticleWithMedia());
    // Thirty clicks go far enough down that the captions of the third file and the MP3 both show
    // whole, which the next wait checks.
    ASSERT_NO_FATAL_FAILURE(wheelEditor(30));
    std::shared_ptr<ui::TextView> third, song;
    ASSERT_TRUE(waitFor([&] {
        third = editor->filesCell() ? caption(*editor->filesCell(), 2) : nullptr;
        song = editor->mp3sCell() ? caption(*editor->mp3sCell(), 0) : nullptr;
        return third && song && showsWhole(*third) && showsWhole(*song) && !window().needsDisplay();
    })) << "the captions do not show after the wheel";
    screenshot("editor-after-wheel");

    click(pointOf(*third));
    ASSERT_TRUE(waitFor([&] { return third->isFirstResponder(); })) << "the click did not begin editing the third file's caption";
    key("q");
    // The key lands after the caption's text: "cap bern file" plus "q".
    ASSERT_TRUE(waitFor([&] { return third->text() == "cap bern fileq"; })) << third->text();
    click(pointOf(*song));
    ASSERT_TRUE(waitFor([&] { return song->isFirstResponder(); })) << "the click did not begin editing the MP3's caption";
    key("w");
    ASSERT_TRUE(waitFor([&] { return song->text() == "cap songw"; })) << song->text();
    // Guarded because the first file's tile may have no cell once scrolled; when it has one, its
    // caption must not have taken the key meant for the third.
    if (auto first = caption(*editor->filesCell(), 0)) {
        EXPECT_EQ(first->text(), "cap zurich file");
    }
    EXPECT_EQ(third->text(), "cap bern fileq");
    screenshot("editor-captions-typed");
}

TEST_F(DesktopEditorWheel, TheWheelEndsTheReorderMode)
{
    ASSERT_NO_FATAL_FAILURE(openEditorOfArticleWithMedia());
    auto strip = editor->imagesCell();
    auto collection = strip->collectionView();
    auto tile = [&] { return std::dynamic_pointer_cast<MediaCollectionViewCell>(collection->cellForItemAtIndexPath({0, 0})); };
    ASSERT_TRUE(tile());
    // A press held on the first picture until the strip shakes, then let go where it was.
    cg::Rect first = collection->frameForItemAtIndexPath({0, 0});
    // A point 58 points in from the first tile's left edge, at its vertical middle, where the held
    // press goes.
    cg::Point at = pointOf(*collection, {first.minX() + 58, first.midY()});
    pressDown(at);
    ASSERT_TRUE(waitFor([&] { return strip->isItemShake(); })) << "the held press put the strip in no reorder mode";
    release(at);
    // In reorder mode the tile's close button is hidden, alpha 0; the wait also lets the shake
    // start drawing.
    ASSERT_TRUE(waitFor([&] { return tile() && tile()->removeButton()->alpha() == 0 && !window().needsDisplay(); }));
    // Four tiles, the pictures alone: the add tile leaves the strip while it reorders.
    EXPECT_EQ(collection->numberOfItemsInSection(0), 4) << "the add tile shows in the reorder mode";

    // Five clicks are enough to change the offset; the check that follows shows the scroll itself
    // ended the mode.
    ASSERT_NO_FATAL_FAILURE(wheelEditor(5));
    EXPECT_FALSE(strip->isItemShake()) << "the wheel left the strip in its reorder mode";
    ASSERT_TRUE(waitFor([&] { return tile() && tile()->removeButton()->alpha() == 1 && !window().needsDisplay(); }))
        << "the tiles still hide their close buttons";
    // No animation keys left on the tile's layer means the shake animation was removed.
    EXPECT_TRUE(tile()->layer()->animationKeys().empty()) << "the tiles still shake";
    // Five again: the four pictures and the add tile.
    EXPECT_EQ(collection->numberOfItemsInSection(0), 5) << "the add tile did not come back";
    screenshot("editor-reorder-ended-by-wheel");
}
