// Reordering an article's pictures in the editor, in the real window with real X input: a press
// held on the first tile until the strip shakes, then moved to the third place and released,
// changes the order the tiles show, and so does a new press dragged at once; a drag beside the
// tiles still scrolls the editor; POST sends the order requests and the site lists the pictures
// in the new order.
#include "DesktopHarness.h"

#include "article/edit/ImageCollectionViewCell.h"
#include "article/edit/UIArticleEditImagesTableViewCell.h"
#include "article/edit/UIArticleEditViewController.h"
#include "article/list/UIArticleListTableViewController.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "server/client/PelkServer.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

class DesktopReorder : public DesktopTest {
protected:
    // The ids of the article's pictures in the order the site lists them.
    static std::vector<long long> siteOrder(long long article)
    {
        std::vector<long long> ids;
        auto json = e2eGet("/article/article_" + std::to_string(article) + "_json.html").json();
        if (json && json->is_object())
            for (auto& image : json->value("images", ns::Json::array()))
                ids.push_back(ns::jsonIntegerValue(image["id"]));
        return ids;
    }

    // The ids of the strip's tiles from top to bottom, as they are drawn.
    static std::vector<long long> shownOrder(UIArticleEditImagesTableViewCell& strip)
    {
        std::vector<std::pair<double, long long>> tiles;
        for (auto& cell : strip.collectionView()->visibleCells())
            if (auto tile = std::dynamic_pointer_cast<ImageCollectionViewCell>(cell); tile && tile->imageObject()
                && tile->imageObject()->imageDictionary())
                tiles.push_back({tile->frame().minY(), ns::jsonIntegerValue((*tile->imageObject()->imageDictionary())["id"])});
        std::sort(tiles.begin(), tiles.end());
        std::vector<long long> ids;
        for (auto& [y, id] : tiles)
            ids.push_back(id);
        return ids;
    }

};

TEST_F(DesktopReorder, HoldingTheFirstTileAndMovingItReordersThePicturesOnTheSite)
{
    e2eSignUp(e2eUniqueEmail("reorder"), "desktop-pass-1");
    auto created = e2ePost("/article/update_article_json.html", {{"title", "Reordered"}, {"text", "four pictures"}});
    ASSERT_TRUE(created.json()) << created.error.value_or("");
    const long long article = ns::jsonIntegerValue((*created.json())["id"]);
    for (int i = 0; i < 4; ++i) {
        auto uploaded = e2eUpload("article/image_update?article_id=" + std::to_string(article) + "&value=" + std::to_string(i),
            {{"image.jpg", e2ePicture(200 + 40 * i, 150, false)}, {"text", std::string(1, char('A' + i))}});
        ASSERT_TRUE(uploaded.json()) << uploaded.error.value_or("");
    }
    const auto before = siteOrder(article);
    ASSERT_EQ(before.size(), 4u);
    const long long a = before[0], b = before[1], c = before[2], d = before[3];

    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    // Settings, "My articles", then the article's detail button opens the editor.
    ASSERT_NO_FATAL_FAILURE(clickFirstOwnArticleDetail());

    std::shared_ptr<UIArticleEditViewController> editor;
    std::shared_ptr<UIArticleEditImagesTableViewCell> strip;
    ASSERT_TRUE(waitFor([&] {
        editor = std::dynamic_pointer_cast<UIArticleEditViewController>(visibleController());
        strip = editor ? editor->imagesCell() : nullptr;
        return strip && shownOrder(*strip).size() == 4 && !window().needsDisplay();
    })) << "the editor shows no four pictures";
    ASSERT_EQ(shownOrder(*strip), (std::vector<long long> {a, b, c, d}));
    auto collection = strip->collectionView();
    auto table = editor->tableView();
    // A person takes a tile by its picture, at the left of a tile as wide as the strip.
    auto place = [&](long at) {
        cg::Rect frame = collection->frameForItemAtIndexPath({0, at});
        return pointOf(*collection, {frame.minX() + 58, frame.midY()});
    };

    // Held on the first tile until the strip shakes, then moved past the second.
    const double offset = table->contentOffset().y;
    cg::Point from = place(0), third = place(2);
    cg::Point between {from.x + 6, (place(1).y + third.y) / 2 - 10};
    pressDown(from);
    ASSERT_TRUE(waitFor([&] { return strip->isItemShake(); })) << "the held press put the strip in no reorder mode";
    auto dragged = std::dynamic_pointer_cast<ImageCollectionViewCell>(collection->cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(dragged);
    // The tile's centre, seen from where the pointer took it.
    cg::Point centre = pointOf(*dragged);
    cg::Point grab {centre.x - from.x, centre.y - from.y};
    moveHeld(from, between);
    ASSERT_TRUE(waitFor([&] {
        cg::Point drawn = pointOf(*dragged);
        return std::abs(drawn.y - (between.y + grab.y)) < 2 && std::abs(drawn.x - (between.x + grab.x)) < 2
            && !window().needsDisplay();
    })) << "the dragged tile's picture is not under the pointer where it was taken";
    EXPECT_EQ(collection->cellForItemAtIndexPath({0, 1})->frame(), collection->frameForItemAtIndexPath({0, 0}))
        << "the passed tile made no room";
    screenshot("reorder-while-dragging");
    moveHeld(between, third, 4);
    release(third);
    ASSERT_TRUE(waitFor([&] { return shownOrder(*strip) == std::vector<long long> {b, c, a, d}; }))
        << "the tiles do not show the new order";
    EXPECT_EQ(table->contentOffset().y, offset) << "the editor scrolled under the drag";
    EXPECT_TRUE(strip->isItemShake());
    screenshot("reorder-dropped");
    // A new press on the first tile drags it at once, below the second.
    drag(place(0), place(1));
    ASSERT_TRUE(waitFor([&] { return shownOrder(*strip) == std::vector<long long> {c, b, a, d}; }))
        << "a new press did not drag the tile";
    EXPECT_EQ(table->contentOffset().y, offset);

    // Beside the tiles (the strip's right margin) a drag scrolls the editor.
    ASSERT_GT(table->maximumContentOffset().y, offset + 60) << "the editor cannot scroll at this window size";
    cg::Point beside = pointOf(*collection, {collection->bounds().width() - 8, collection->frameForItemAtIndexPath({0, 3}).midY()});
    drag(beside, {beside.x, beside.y - 60});
    ASSERT_TRUE(waitFor([&] { return table->contentOffset().y > offset + 40; })) << "a drag beside the tiles did not scroll";
    EXPECT_EQ(shownOrder(*strip), (std::vector<long long> {c, b, a, d}));

    // POST: each picture gets the order request of its new place, and the site lists them so.
    auto bar = editor->navigationController()->navigationBar();
    ASSERT_TRUE(waitFor([&] { return editor->postButton()->isEnabled() && !window().needsDisplay(); })) << "POST is not enabled";
    click(pointOf(*bar, {bar->bounds().width() - 30, bar->bounds().midY()}));
    ASSERT_TRUE(waitFor([&] { return visibleController() != editor; })) << "the save did not close the editor";
    const std::map<long long, int> places {{c, 0}, {b, 1}, {a, 2}, {d, 3}};
    for (auto [id, at] : places)
        EXPECT_EQ(siteLogLines("image_update?id=" + std::to_string(id) + "&value=" + std::to_string(at)), 1u)
            << "no order request for picture " << id << " at " << at;
    EXPECT_EQ(siteOrder(article), (std::vector<long long> {c, b, a, d}));
}

}
