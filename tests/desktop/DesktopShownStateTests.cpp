// What the real window shows is what the program does, read from the X server's pixels after
// real X input: a bar button's colour follows its state at once, every tile an editor scrolls
// into view with the wheel is drawn whole, and the first End reaches the real end of a list
// whose rows below were not measured yet.
#include "DesktopHarness.h"

#include "article/edit/MediaCollectionViewCell.h"
#include "article/edit/UIArticleEditImagesTableViewCell.h"
#include "article/edit/UIArticleEditViewController.h"
#include "article/list/UIArticleListTableViewCell.h"
#include "article/list/UIArticleListTableViewController.h"
#include "article/list/UIArticleLoadMoreTableViewCell.h"
#include "article/view/UICommentViewController.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendGtk.h"
#include "server/account/PelkEmailTextField.h"
#include "server/account/PelkLoginViewController.h"
#include "server/account/PelkPasswordTextField.h"
#include "server/client/PelkServer.h"

#include <cmath>

namespace {

// Fixture that reads the X server's pixels under a navigation bar's right item and sorts their
// colour into tinted, greyed or neither, with a printable form for failure messages.
class DesktopShownState : public DesktopTest {
protected:
    // The ink of a bar's right item as the X server shows it: the pixel of the item's frame
    // farthest from the bar's own grey.
    std::optional<cg::Color> rightItemInk(ui::NavigationBar& bar)
    {
        // A frame is drawn first so that the pixels read afterwards show the bar's current state.
        // If drawing or reading fails, the result is empty and both `tinted` and `greyed` report
        // false.
        if (!drawFrame())
            return std::nullopt;
        auto pixels = drawnPixels();
        if (!pixels)
            return std::nullopt;
        // Frames are in window points and the bitmap is in device pixels. With scale 2 and a frame
        // whose minY is 10, the first row read is lround((10 + 2) * 2) = 24.
        const double scale = backend().scale();
        cg::Rect frame = bar.convertRectTo(bar.rightItemFrame(), nullptr);
        std::optional<cg::Color> ink;
        double farthest = 0;
        // The scan stays 2 points inside each edge of the item's frame and covers it row by row.
        for (long y = std::lround((frame.minY() + 2) * scale); y < std::lround((frame.maxY() - 2) * scale); ++y)
            for (long x = std::lround((frame.minX() + 2) * scale); x < std::lround((frame.maxX() - 2) * scale); ++x) {
                cg::Color c = pixels->pixelAt(int(x), int(y));
                // This is the distance from the bar's grey 0.97 as a sum over the three channels.
                // White (1, 1, 1) scores 0.09 and the 0.6 grey scores 1.11, so a letter's ink
                // outweighs the bar around it.
                double d = std::abs(c.red - 0.97) + std::abs(c.green - 0.97) + std::abs(c.blue - 0.97);
                // The comparison is strict, so on a tie the first pixel scanned wins. If every
                // pixel is exactly the bar's grey, `ink` stays empty.
                if (d > farthest) {
                    farthest = d;
                    ink = c;
                }
            }
        return ink;
    }
    // The tint (the platform's blue) or the disabled grey (0.6 on every channel).
    static bool tinted(const std::optional<cg::Color>& c) { return c && c->blue > c->red + 0.3; }
    // Green is not checked. Red and blue must lie within 0.08 of each other, and red within 0.12
    // of 0.6, so (0.55, 0.55, 0.58) counts as greyed.
    static bool greyed(const std::optional<cg::Color>& c)
    {
        return c && std::abs(c->red - c->blue) < 0.08 && std::abs(c->red - 0.6) < 0.12;
    }
    static std::string describe(const std::optional<cg::Color>& c)
    {
        if (!c)
            return "(no pixels)";
        return "(" + std::to_string(c->red) + ", " + std::to_string(c->green) + ", " + std::to_string(c->blue) + ")";
    }
};

}

// Log In starts grey, turns to the tint once an address and a password are typed, and turns grey
// again when the address loses ".com".
TEST_F(DesktopShownState, LogInIsDrawnInTheColourOfItsStateAsSoonAsItChanges)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    auto login = openLogin();
    ASSERT_TRUE(login);
    auto bar = login->navigationController()->navigationBar();
    auto logIn = login->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(logIn);
    auto ink = rightItemInk(*bar);
    EXPECT_TRUE(greyed(ink)) << "disabled at first: " << describe(ink);

    ASSERT_TRUE(typeInto(*login->emailTextField(), "shown@example.com"));
    focus(*login->passwordTextField());
    type("password1");
    // The wait needs both the enabled state and no pending display. The pixels are then read from
    // a frame drawn after the change, not from one drawn before it.
    ASSERT_TRUE(waitFor([&] { return logIn->isEnabled() && !window().needsDisplay(); })) << "Log In was not enabled";
    ink = rightItemInk(*bar);
    EXPECT_TRUE(tinted(ink)) << "enabled, yet drawn " << describe(ink);
    screenshot("shown-state-log-in-enabled");

    // ".com" taken off the address again: grey at once.
    focus(*login->emailTextField());
    key("End BackSpace BackSpace BackSpace BackSpace");
    ASSERT_TRUE(waitFor([&] { return !logIn->isEnabled() && !window().needsDisplay(); })) << "Log In stayed enabled";
    ink = rightItemInk(*bar);
    EXPECT_TRUE(greyed(ink)) << "disabled, yet drawn " << describe(ink);
}

// Signs up a new user so the comment button leads to a composer whose Reply item is grey while
// empty.
TEST_F(DesktopShownState, ReplyIsDrawnInTheTintOnceTheCommentHasText)
{
    e2eSignUp(e2eUniqueEmail("shown-reply"), "desktop-pass-3");
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    auto list = openList(0);
    ASSERT_TRUE(list);
    std::shared_ptr<UIArticleListTableViewCell> row;
    // The wait covers row {0, 0} existing as a list cell and the window being drawn, so the click
    // lands on a comment button already on screen.
    ASSERT_TRUE(waitFor([&] {
        row = std::dynamic_pointer_cast<UIArticleListTableViewCell>(list->tableView()->cellForRowAtIndexPath({0, 0}));
        return row && !window().needsDisplay();
    }));
    click(pointOf(*row->commentButton()));
    std::shared_ptr<UICommentViewController> composer;
    // The reply view must be first responder before keys are sent, or the typed "h i" would go
    // elsewhere.
    ASSERT_TRUE(waitFor([&] {
        composer = std::dynamic_pointer_cast<UICommentViewController>(visibleController());
        return composer && composer->replyTextView()->isFirstResponder() && !window().needsDisplay();
    })) << "no composer";
    auto bar = composer->navigationController()->navigationBar();
    auto ink = rightItemInk(*bar);
    EXPECT_TRUE(greyed(ink)) << "nothing written: " << describe(ink);
    key("h i");
    auto reply = composer->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(waitFor([&] { return reply->isEnabled() && !window().needsDisplay(); })) << "Reply was not enabled";
    ink = rightItemInk(*bar);
    EXPECT_TRUE(tinted(ink)) << "a comment written, yet Reply is drawn " << describe(ink);
    screenshot("shown-state-reply-enabled");
}

// Checks, after each run of wheel notches, that every picture tile wholly in view shows its
// picture rather than an empty tile.
TEST_F(DesktopShownState, EveryPictureTileTheWheelBringsIntoViewIsDrawnWhole)
{
    // An own article with ten pictures, open in the editor.
    e2eSignUp(e2eUniqueEmail("shown-tiles"), "desktop-pass-4");
    auto created = e2ePost("/article/update_article_json.html", {{"title", "Ten pictures"}, {"text", "tiles"}});
    ASSERT_TRUE(created.json()) << created.error.value_or("");
    const std::string article = std::to_string(ns::jsonIntegerValue((*created.json())["id"]));
    for (int i = 0; i < 10; ++i) {
        // The ten uploads differ in width, from 160 to 160 + 20 * 9 = 340 pixels, all 120 high,
        // and `value` gives each one its index 0 to 9.
        auto uploaded = e2eUpload("article/image_update?article_id=" + article + "&value=" + std::to_string(i),
            {{"image.jpg", e2ePicture(160 + 20 * i, 120, false)}, {"text", "tile " + std::to_string(i)}});
        ASSERT_TRUE(uploaded.json()) << uploaded.error.value_or("");
    }
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_NO_FATAL_FAILURE(clickFirstOwnArticleDetail());
    std::shared_ptr<UIArticleEditViewController> editor;
    ASSERT_TRUE(waitFor([&] {
        editor = std::dynamic_pointer_cast<UIArticleEditViewController>(visibleController());
        // Eleven items means the ten uploaded pictures plus the add tile.
        return editor && editor->imagesCell() && editor->imagesCell()->collectionView()->numberOfItemsInSection(0) == 11
            && !window().needsDisplay();
    })) << "the editor shows not the ten pictures and the add tile";
    auto table = editor->tableView();
    auto collection = editor->imagesCell()->collectionView();

    // The tiles that show in the window, each with its picture loaded.
    auto shownTiles = [&] {
        std::vector<std::shared_ptr<MediaCollectionViewCell>> tiles;
        // The visible area is the table's bounds less its adjusted content inset, in window
        // coordinates. A tile counts only when its image view lies wholly inside it, so tiles
        // clipped at an edge are left out.
        cg::Rect shown = table->convertRectTo(table->bounds().insetBy(table->adjustedContentInset()), nullptr);
        for (auto& cell : collection->visibleCells())
            if (auto tile = std::dynamic_pointer_cast<MediaCollectionViewCell>(cell)) {
                cg::Rect at = tile->img()->convertRectTo(tile->img()->bounds(), nullptr);
                if (shown.contains(at))
                    tiles.push_back(tile);
            }
        return tiles;
    };
    // This also holds when no tile is wholly shown; `checkTiles` catches that case with its count.
    auto picturesLoaded = [&] {
        for (auto& tile : shownTiles())
            if (!tile->img()->image())
                return false;
        return true;
    };
    // Each tile's picture as the X server shows it: the upload's gradient (blue 128 throughout).
    auto checkTiles = [&](const std::string& after) {
        ASSERT_TRUE(waitFor([&] { return picturesLoaded() && !window().needsDisplay(); })) << after << ": pictures never loaded";
        ASSERT_TRUE(drawFrame());
        auto pixels = drawnPixels();
        ASSERT_TRUE(pixels);
        const double scale = backend().scale();
        int checked = 0;
        for (auto& tile : shownTiles()) {
            cg::Rect at = tile->img()->convertRectTo(tile->img()->bounds(), nullptr);
            // One pixel at each tile's centre is sampled, converted from points to device pixels.
            cg::Color c = pixels->pixelAt(int(std::lround(at.midX() * scale)), int(std::lround(at.midY() * scale)));
            // Blue 128 of 255 is about 0.502. The tolerance of 0.12 accepts the gradient but not
            // the light ground of an empty tile.
            EXPECT_NEAR(c.blue, 0.5, 0.12) << after << ": a tile drawn without its picture, "
                                           << c.red << ", " << c.green << ", " << c.blue << " at " << at.midY();
            ++checked;
        }
        // Without this check, a view with no whole tile would pass vacuously.
        EXPECT_GT(checked, 0) << after << ": no tile in view";
    };

    // This is the table's visible centre, given in content coordinates by adding contentOffset.y.
    // It is taken once, before any scrolling.
    cg::Point middle = pointOf(*table, {table->bounds().width() / 2, table->contentOffset().y + table->bounds().height() / 2});
    // Down until the strip's last tiles show, then back up, in runs of 10 to 20 notches.
    for (int notches : {12, 16, -20, 10, -10}) {
        const double before = table->contentOffset().y;
        wheel(middle, notches);
        // Each run must move the offset. A run stopped at an edge without moving fails here rather
        // than checking unchanged tiles.
        ASSERT_TRUE(waitFor([&] { return table->contentOffset().y != before && !window().needsDisplay(); }))
            << "the wheel did not scroll the editor";
        ASSERT_NO_FATAL_FAILURE(checkTiles(std::to_string(notches) + " notches"));
    }
    screenshot("shown-state-tiles-after-wheel");
}

TEST_F(DesktopShownState, TheFirstEndReachesLoadMoreOnAFreshList)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    auto list = openList(0);
    ASSERT_TRUE(list);
    auto table = list->tableView();
    hover(pointOf(*table));
    key("End");
    // This finds the first visible load-more cell and is true only when its bottom lies at or
    // above the visible bottom, with 0.5 point of slack. Without such a cell it is false.
    auto loadMoreShown = [&] {
        for (auto& cell : table->visibleCells())
            if (auto more = std::dynamic_pointer_cast<UIArticleLoadMoreTableViewCell>(cell)) {
                cg::Rect at = table->convertRectFrom(more->bounds(), more.get());
                return at.maxY() <= table->contentOffset().y + table->bounds().height() + 0.5;
            }
        return false;
    };
    // An offset above 0 only shows that End moved the list. The next two checks require that it
    // reached maximumContentOffset on this first press.
    ASSERT_TRUE(waitFor([&] { return table->contentOffset().y > 0 && !window().needsDisplay(); })) << "End did not scroll";
    EXPECT_TRUE(loadMoreShown()) << "one End: at " << table->contentOffset().y << " of " << table->maximumContentOffset().y;
    EXPECT_GE(table->contentOffset().y, table->maximumContentOffset().y - 0.5);
    screenshot("shown-state-list-end");
}
