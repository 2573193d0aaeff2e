// The editor's screen, headless: its rows, what the entries show, when POST is enabled, how the
// text area grows, how the editor closes, and the save overlay.
#include "EditorTestSupport.h"

#include "article/edit/MediaCollectionViewCell.h"
#include "article/edit/UIArticleProgressView.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace {

// Adds two helpers to EditorTest. The window, navigation stack, list, site and the show, settle
// and wait calls used below all come through EditorTest.
class EditorScreen : public EditorTest {
protected:
    // Converts the view's bounds with a null target and taps the centre of the result. For
    // example, a frame at (10, 20) sized 100×40 is tapped at (60, 40).
    void tapView(const std::shared_ptr<ui::View>& view)
    {
        const auto frame = view->convertRectTo(view->bounds(), nullptr);
        window.backend->tap({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
    }
    // Reads the height of the text area's row. The text area sits in section 0, row 1, the path
    // that textIndexPath reports.
    double textRowHeight(const std::shared_ptr<UIArticleEditViewController>& editor)
    {
        return editor->tableView()->rectForRowAtIndexPath({0, 1}).size.height;
    }
};

// Each kind of change gets a fresh editor. The same empty state is checked before the change, and
// POST must be enabled after it.
TEST_F(EditorScreen, ANewArticleStartsEmptyAndEachKindOfChangeEnablesPost)
{
    // Pairs a label for failure messages with the action that edits the editor.
    struct Change {
        const char* name;
        std::function<void(UIArticleEditViewController&)> make;
    };
    const Change changes[] = {
        {"a keystroke in the title", [this](UIArticleEditViewController& editor) {
             tapView(editor.titleField());
             window.backend->typeText("T");
         }},
        {"typing in the text area", [this](UIArticleEditViewController& editor) {
             tapView(editor.textTextField());
             window.backend->typeText("x");
         }},
        {"a text change of any text view", [](UIArticleEditViewController&) {
             ns::NotificationCenter::defaultCenter().postNotificationName(ui::TextViewTextDidChangeNotification);
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        // Each case gets a new editor, so a POST enabled by an earlier change cannot make a later
        // case pass.
        auto editor = show(UIArticleEditViewController::make());
        ASSERT_TRUE(editor->titleField() && editor->textTextField());
        EXPECT_EQ(editor->titleField()->text(), "");
        EXPECT_EQ(editor->titleField()->placeholder(), "Article title");
        EXPECT_EQ(editor->textTextField()->text(), "");
        EXPECT_EQ(editor->navigationItem().rightBarButtonItem(), editor->postButton());
        EXPECT_EQ(editor->postButton()->title(), "POST");
        EXPECT_EQ(editor->postButton()->style(), ui::BarButtonItemStyle::Done);
        EXPECT_EQ(editor->navigationItem().leftBarButtonItem()->systemItem(), ui::BarButtonSystemItem::Cancel);
        EXPECT_FALSE(editor->postButton()->isEnabled());
        EXPECT_FALSE(editor->articleHaveChanged());

        change.make(*editor);
        EXPECT_TRUE(editor->articleHaveChanged());
        EXPECT_TRUE(editor->postButton()->isEnabled());
        // Pops without animation, so the next case pushes onto a stack that holds only the list
        // again.
        navigation->popViewControllerAnimated(false);
    }
}

// make takes the handed-over pictures, title, text and a send flag. The handed-over texts show
// only when no article dictionary is set before the editor appears.
TEST_F(EditorScreen, TheArticleBeingEditedWinsOverHandedOverTexts)
{
    auto handedOver = show(UIArticleEditViewController::make({}, "Pre title", "Pre text", false));
    EXPECT_EQ(handedOver->titleField()->text(), "Pre title");
    EXPECT_EQ(handedOver->textTextField()->text(), "Pre text");
    navigation->popViewControllerAnimated(false);

    auto editing = UIArticleEditViewController::make({}, "Pre title", "Pre text", false);
    // The saved text keeps its "\r\n" in the field, so no line-ending conversion happens between
    // the dictionary and the text area.
    editing->setArticleDictionary(ns::Json::parse(R"({"id": 3, "title": "Saved title", "text": "Saved\r\ntext"})"));
    show(editing);
    EXPECT_EQ(editing->titleField()->text(), "Saved title");
    EXPECT_EQ(editing->textTextField()->text(), "Saved\r\ntext");

    auto empty = UIArticleEditViewController::make({}, "Pre title", "Pre text", false);
    // A dictionary with only an id must still override the handed-over title. The editor falls
    // back to an empty title, not to "Pre title".
    empty->setArticleDictionary(ns::Json::parse(R"({"id": 4})"));
    // Pops the editor pushed above, so empty is shown straight over the list.
    navigation->popViewControllerAnimated(false);
    show(empty);
    EXPECT_EQ(empty->titleField()->text(), "") << "an article without a title shows none, not the handed-over one";
}

TEST_F(EditorScreen, HandedOverContentEnablesPostAtTheFirstAppearanceAndAutoSendSavesThen)
{
    // Non-empty handed-over texts count as a change as soon as the editor first appears, so POST
    // starts enabled.
    auto kept = show(UIArticleEditViewController::make({}, "T", "X", false));
    EXPECT_TRUE(kept->articleHaveChanged());
    EXPECT_TRUE(kept->postButton()->isEnabled());
    EXPECT_FALSE(kept->postingView()) << "no save without the flag";
    navigation->popViewControllerAnimated(false);

    // With the flag set, the save starts during the appearance. The overlay is fully shown and
    // POST is disabled while the save runs.
    auto sending = show(UIArticleEditViewController::make({}, "T", "X", true));
    ASSERT_TRUE(sending->postingView()) << "the save started at the appearance";
    EXPECT_EQ(sending->postingView()->alpha(), 1);
    EXPECT_FALSE(sending->postButton()->isEnabled());
    ASSERT_TRUE(waitClosed(sending));
    // Exactly one update request: the save started at the appearance is sent once, and the editor
    // closes after it.
    EXPECT_EQ(site.requestsFor("/article/update_article_json.html").size(), 1u);
}

// Five sections always. The photo and video flags leave every count unchanged. A false file flag
// empties section 3, and a false mp3 flag empties section 4. For example, {true, true, false,
// true} gives {2, 1, 1, 0, 1}.
TEST_F(EditorScreen, TheRowsFollowTheFileAndMP3FlagsOnly)
{
    struct Flags {
        bool photo, video, file, mp3;
        std::vector<long> rows;
    };
    const Flags cases[] = {
        {true, true, true, true, {2, 1, 1, 1, 1}},
        {false, false, true, true, {2, 1, 1, 1, 1}},
        {true, true, false, true, {2, 1, 1, 0, 1}},
        {true, true, true, false, {2, 1, 1, 1, 0}},
    };
    for (const auto& flags : cases) {
        // The counts are read without showing the editor, so they come from the flags alone and
        // not from an appearance.
        auto editor = UIArticleEditViewController::make();
        editor->setAllowPhoto(flags.photo);
        editor->setAllowVideo(flags.video);
        editor->setAllowFile(flags.file);
        editor->setAllowMP3(flags.mp3);
        auto table = editor->tableView();
        ASSERT_EQ(table->numberOfSections(), 5);
        std::vector<long> rows;
        for (long section = 0; section < 5; ++section)
            rows.push_back(table->numberOfRowsInSection(section));
        EXPECT_EQ(rows, flags.rows) << flags.photo << flags.video << flags.file << flags.mp3;
        // Asking the data source directly for a section past the fifth gives 0 rows, not a
        // failure.
        EXPECT_EQ(editor->numberOfRowsInSection(*table, 5), 0);
    }

    auto editor = show(UIArticleEditViewController::make());
    auto table = editor->tableView();
    EXPECT_EQ(table->style(), ui::TableViewStyle::InsetGrouped);
    EXPECT_EQ(table->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
    const std::pair<ui::IndexPath, const char*> identifiers[] = {{{0, 0}, "CELL_IDENTIFIER_TITLE"},
        {{0, 1}, "CELL_IDENTIFIER_TEXT"}, {{1, 0}, "CELL_IDENTIFIER_IMAGES"}, {{2, 0}, "CELL_IDENTIFIER_VIDEOS"},
        {{3, 0}, "CELL_IDENTIFIER_FILES"}, {{4, 0}, "CELL_IDENTIFIER_MP3S"}};
    for (const auto& [path, identifier] : identifiers) {
        EXPECT_EQ(editor->cellIdentifierFor(path), identifier);
        // Only rows whose cells the table returns are checked against their identifier. The row
        // identifiers above are checked for every path either way.
        if (auto cell = table->cellForRowAtIndexPath(path)) {
            EXPECT_EQ(cell->reuseIdentifier(), identifier);
        }
    }
    // A path outside the five sections has no identifier at all.
    EXPECT_EQ(editor->cellIdentifierFor({5, 0}), std::nullopt);
    // The title row is 40 high and the first section's header is 30 high.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).size.height, 40);
    EXPECT_EQ(table->rectForHeaderInSection(0).size.height, 30);
    EXPECT_EQ(editor->textIndexPath(), (ui::IndexPath{0, 1}));
    EXPECT_EQ(editor->titleField()->returnKeyType(), ui::ReturnKeyType::Continue);
    EXPECT_EQ(editor->textTextField()->returnKeyType(), ui::ReturnKeyType::Done);
    EXPECT_EQ(editor->textTextField()->keyboardType(), ui::KeyboardType::Twitter);
    window.backend->saveSnapshot(uitest::snapshotPath("article-editor-new"));
}

// The area's height is its content height kept within 66 and 200, and its row is always 10 higher.
// So an empty area gives a 76 row, and a full one gives a 210 row.
TEST_F(EditorScreen, TheTextAreaGrowsWithItsTextBetween66And200AndItsRowFollows)
{
    auto editor = show(UIArticleEditViewController::make());
    auto area = editor->textTextField();
    EXPECT_EQ(area->frame().size.height, 66);
    EXPECT_EQ(textRowHeight(editor), 76) << "the row is 10 higher than the area";

    tapView(area);
    window.backend->typeText("one line");
    // A single short line needs less than 66, so the area stays at its minimum.
    EXPECT_EQ(area->frame().size.height, 66) << "never lower than 66";

    // Four added lines make the content taller than 66 but still under 200. That puts the height
    // in the range where it follows the content exactly.
    std::string lines;
    for (int i = 0; i < 4; ++i)
        lines += "\nline";
    window.backend->typeText(lines);
    const double grown = area->frame().size.height;
    EXPECT_GT(grown, 66);
    EXPECT_LT(grown, 200);
    EXPECT_EQ(grown, area->contentSize().height);
    EXPECT_EQ(textRowHeight(editor), grown + 10);

    // Twenty more lines push the content past 200. The area stops there and its content scrolls
    // inside it.
    for (int i = 0; i < 20; ++i)
        window.backend->typeText("\nmore");
    EXPECT_EQ(area->frame().size.height, 200) << "never higher than 200; it scrolls inside";
    EXPECT_EQ(textRowHeight(editor), 210);
    EXPECT_TRUE(area->isFirstResponder()) << "growing keeps the focus";
    window.backend->saveSnapshot(uitest::snapshotPath("article-editor-long-text"));

    // Deletes one character at a time until the text is empty, checking that the area and its row
    // shrink back to the same minimum.
    while (!area->text().empty())
        window.backend->pressKey(ui::KeyCode::DeleteOrBackspace);
    EXPECT_EQ(area->frame().size.height, 66) << "and it shrinks back";
    EXPECT_EQ(textRowHeight(editor), 76);
}

TEST_F(EditorScreen, ReturnInTheTitleMovesOnAndScrollingTheTableTakesTheFocusAway)
{
    auto editor = show(UIArticleEditViewController::make());
    tapView(editor->titleField());
    ASSERT_TRUE(editor->titleField()->isFirstResponder());
    // Return in the title field moves the focus to the text area instead of inserting a line
    // break.
    window.backend->pressKey(ui::KeyCode::ReturnOrEnter);
    EXPECT_TRUE(editor->textTextField()->isFirstResponder());

    // Calls the table's drag delegate method directly. Its start alone is enough to take the focus
    // from both fields.
    editor->scrollViewWillBeginDragging(*editor->tableView());
    EXPECT_FALSE(editor->textTextField()->isFirstResponder());
    EXPECT_FALSE(editor->titleField()->isFirstResponder());
}

// A pushed editor pops back to the list. An editor presented inside its own navigation controller
// is dismissed. Neither sends anything.
TEST_F(EditorScreen, CancelPopsAPushedEditorAndDismissesAPresentedOne)
{
    auto pushed = show(UIArticleEditViewController::make());
    pushed->navigationItem().leftBarButtonItem()->trigger();
    // The checks follow settle(0.1), so the close has taken effect before the top controller is
    // read.
    settle(0.1);
    EXPECT_EQ(navigation->topViewController(), list);
    EXPECT_TRUE(site.received().empty()) << "nothing is sent";

    auto presented = UIArticleEditViewController::make();
    auto container = ui::NavigationController::make(presented);
    ASSERT_TRUE(list->presentViewController(container, false));
    settle();
    // Calls cancel directly, the same action the left bar button triggers.
    presented->cancel();
    settle(0.1);
    EXPECT_FALSE(list->presentedViewController());
    EXPECT_EQ(navigation->topViewController(), list) << "the list under it stays";
}

// Uses the overlay without an editor. A button fills the top-left 100×100 of a 200×200 root, and
// the overlay covers the whole root above it.
TEST_F(EditorScreen, TheOverlayTakesTheTouchesOnlyWhileItShows)
{
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setFrame({0, 0, 100, 100});
    int taps = 0;
    button->addAction([&taps](ui::Control&) { ++taps; }, ui::ControlEvents::TouchUpInside);
    auto root = ui::View::make({0, 0, 200, 200});
    root->addSubview(button);
    window.window->setRootView(root);
    auto overlay = UIArticleProgressView::make({0, 0, 200, 200});
    root->addSubview(overlay);

    EXPECT_EQ(overlay->alpha(), 0);
    // The indicator is centred in the 200×200 overlay, at (100, 100).
    EXPECT_EQ(overlay->actView()->center(), cg::Point(100, 100));
    EXPECT_EQ(overlay->actView()->style(), ui::ActivityIndicatorViewStyle::Gray);
    // (50, 50) lies inside the button and under the overlay. While the overlay's alpha is 0, the
    // tap reaches the button.
    window.backend->tap({50, 50});
    EXPECT_EQ(taps, 1) << "a stopped overlay lets touches through";

    overlay->startAnimated();
    EXPECT_EQ(overlay->alpha(), 1);
    EXPECT_TRUE(overlay->actView()->isAnimating());
    window.backend->tap({50, 50});
    EXPECT_EQ(taps, 1) << "nothing under a shown overlay can be used";
    window.backend->saveSnapshot(uitest::snapshotPath("article-editor-overlay"));

    overlay->stopAnimated();
    EXPECT_FALSE(overlay->actView()->isAnimating());
    // Stopping hides the overlay's effect on touches but keeps it in the view tree. The same
    // overlay can then be started again for another save.
    EXPECT_EQ(overlay->superview(), root) << "it stays for the next save";
    window.backend->tap({50, 50});
    EXPECT_EQ(taps, 2);
}

// Draws a 12×12 image in one colour. Each call returns its own image object, so strip items can
// later be matched to handed-over pictures by pointer.
std::shared_ptr<cg::Image> square(cg::Color color)
{
    cg::beginImageContext({12, 12});
    cg::setColor(color);
    cg::rectFill({0, 0, 12, 12});
    auto image = cg::imageFromCurrentImageContext();
    cg::endImageContext();
    return image;
}

// Lists each item's "id" through the given member that returns its optional dictionary. An item
// without a dictionary (a local picture) gives -1, and an absent list gives an empty vector. For
// example, images [{"id":12},{"id":11}] give {12, 11}.
template <class Items, class Item>
std::vector<long long> ids(const std::optional<Items>& items, const std::optional<ns::Json>& (Item::*dictionary)() const)
{
    std::vector<long long> out;
    for (const auto& item : items.value_or(Items()))
        out.push_back(((*item).*dictionary)() ? ns::jsonIntegerValue((*((*item).*dictionary)())["id"]) : -1);
    return out;
}

TEST_F(EditorScreen, TheStripsStartWithTheArticlesServerItemsOrTheHandedOverPictures)
{
    const auto article = ns::Json::parse(R"({"id": 7, "title": "t", "text": "",
        "images": [{"id": 12}, {"id": 11}], "videos": [{"id": 21}], "files": [{"id": 31}, {"id": 32}]})");
    auto editing = UIArticleEditViewController::make();
    editing->setArticleDictionary(article);
    show(editing);
    auto table = editing->tableView();
    ASSERT_TRUE(editing->imagesCell() && editing->videosCell() && editing->filesCell());
    // The mp3 strip's cell is made only when its row comes into view. If the first layout did not
    // reach section 4, the table is scrolled to it first.
    if (!editing->mp3sCell()) {
        table->scrollToRowAtIndexPath({4, 0}, ui::TableViewScrollPosition::Bottom, false);
        settle();
    }
    ASSERT_TRUE(editing->mp3sCell()) << "made once its row shows";
    EXPECT_EQ(ids(editing->imagesCell()->imagesArray(), &NSArticleImageObject::imageDictionary), (std::vector<long long>{12, 11}));
    EXPECT_EQ(ids(editing->videosCell()->videosArray(), &NSArticleVideoObject::videoDictionary), (std::vector<long long>{21}));
    EXPECT_EQ(ids(editing->filesCell()->filesArray(), &NSArticleFileObject::fileDictionary), (std::vector<long long>{31, 32}));
    // The article has no "mp3s" key, yet the strip gets an empty list rather than none.
    ASSERT_TRUE(editing->mp3sCell()->mp3sArray()) << "a missing list is an empty one: the add tile shows";
    EXPECT_TRUE(editing->mp3sCell()->mp3sArray()->empty());
    EXPECT_EQ(editing->imagesCell()->delegate(), editing);
    EXPECT_EQ(editing->imagesCell()->reuseIdentifier(), "CELL_IDENTIFIER_IMAGES");
    EXPECT_EQ(editing->imagesCell()->articleEditStyle(), 0);
    // The rows are as high as their strips ask: 106 for none, 96 more per item.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).size.height, 298);
    EXPECT_EQ(table->rectForRowAtIndexPath({2, 0}).size.height, 202);
    EXPECT_EQ(table->rectForRowAtIndexPath({4, 0}).size.height, 106);
    // The data source hands back the stored strip cell instead of making a new one. The strip's
    // items therefore survive any reload of its row.
    EXPECT_EQ(editing->cellForRowAtIndexPath(*table, {1, 0}), editing->imagesCell()) << "the same strip every time";
    window.backend->saveSnapshot(uitest::snapshotPath("article-editor-editing"));
    navigation->popViewControllerAnimated(false);

    const std::vector<std::shared_ptr<cg::Image>> pictures = {
        square(cg::Color::redColor()), square(cg::Color::greenColor()), square(cg::Color::blueColor())};
    // The pictures replace the article's images, while the other strips still take the article's
    // items. The files list below is checked for that.
    auto handedOver = UIArticleEditViewController::make(pictures, "", "", false);
    handedOver->setArticleDictionary(article);
    show(handedOver);
    const auto& images = handedOver->imagesCell()->imagesArray();
    ASSERT_TRUE(images);
    // All three pictures and none of the article's two images.
    ASSERT_EQ(images->size(), 3u) << "the pictures, and none of the article's images";
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE((*images)[i]->imageDictionary()) << "a local item";
        EXPECT_EQ((*images)[i]->image(), pictures[i]);
    }
    EXPECT_EQ(ids(handedOver->filesCell()->filesArray(), &NSArticleFileObject::fileDictionary), (std::vector<long long>{31, 32}));
}

TEST_F(EditorScreen, RemovingTheLastItemOfAStripReloadsOnlyItsRowAndEnablesPost)
{
    auto editor = UIArticleEditViewController::make();
    editor->setArticleDictionary(ns::Json::parse(R"({"id": 7, "files": [{"id": 31, "filename": "a.txt"}]})"));
    show(editor);
    auto table = editor->tableView();
    // One file: 106 plus 96 gives 202.
    ASSERT_EQ(table->rectForRowAtIndexPath({3, 0}).size.height, 202);
    auto tile = std::dynamic_pointer_cast<MediaCollectionViewCell>(editor->filesCell()->collectionView()->cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(tile);
    ASSERT_FALSE(editor->postButton()->isEnabled());
    // Counts the cells the table has requested so far, so the difference after the removal shows
    // how many rows were reloaded.
    const long requested = table->cellsRequested();
    tile->remove();
    settle(0.1);
    EXPECT_TRUE(editor->filesCell()->filesArray()->empty());
    EXPECT_EQ(table->rectForRowAtIndexPath({3, 0}).size.height, 106);
    // The row drops back to 106 with a single cell request, so only section 3's row is reloaded.
    EXPECT_EQ(table->cellsRequested() - requested, 1) << "only the strip's own row is asked for again";
    EXPECT_TRUE(editor->postButton()->isEnabled());
    EXPECT_TRUE(editor->articleHaveChanged());
}

// Both strips are put in reorder mode, and one scroll start must end it on each of them.
TEST_F(EditorScreen, ScrollingTheTableEndsEveryStripsReorderMode)
{
    auto editor = show(UIArticleEditViewController::make());
    editor->imagesCell()->start_drag();
    editor->mp3sCell()->start_drag();
    ASSERT_TRUE(editor->imagesCell()->isItemShake());
    editor->scrollViewWillBeginDragging(*editor->tableView());
    EXPECT_FALSE(editor->imagesCell()->isItemShake());
    EXPECT_FALSE(editor->mp3sCell()->isItemShake());
}

// The press that enters the reorder mode, held on and moved, drags its tile; so does a new press
// on a tile. The table stays where it is under either drag (the drag takes the touch), the
// dragged tile stays under the pointer and the others make room; a drag beside the tiles still
// scrolls the table, which ends the reorder mode.
TEST_F(EditorScreen, TilesAreDraggedInTheTableWithoutScrollingItAndADragBesideThemScrollsIt)
{
    // Six pictures make the images row 106 + 6 × 96 = 682 high, enough for the table to scroll.
    // The red component differs by 0.1 per picture.
    std::vector<std::shared_ptr<cg::Image>> pictures;
    for (int i = 0; i < 6; ++i)
        pictures.push_back(square(cg::Color(0.1 * i, 0.5, 0.9, 1)));
    auto editor = show(UIArticleEditViewController::make(pictures, "", "", false));
    auto table = editor->tableView();
    auto strip = editor->imagesCell();
    ASSERT_TRUE(strip);
    ASSERT_GT(table->maximumContentOffset().y, table->contentOffset().y) << "the table must be able to scroll";
    // Maps each strip item back to its picture's index by comparing image pointers. The starting
    // order reads 0 to 5.
    auto order = [&] {
        std::vector<long> indexes;
        for (auto& item : *strip->imagesArray())
            indexes.push_back(long(std::find(pictures.begin(), pictures.end(), item->image()) - pictures.begin()));
        return indexes;
    };
    auto collection = strip->collectionView();
    // The centre of the strip's item at the given place, converted with a null target like the
    // taps.
    auto place = [&](long at) { return collection->convertPointTo(collection->frameForItemAtIndexPath({0, at}).center(), nullptr); };
    // The table's offset before any drag, to prove the tile drags leave it in place.
    const double offset = table->contentOffset().y;

    // Held, then moved in the same press to the third place.
    cg::Point from = place(0), to = place(2);
    window.backend->pointerDown(from);
    // Holds the press until the strip enters reorder mode, waiting with a limit of 2.
    ASSERT_TRUE(wait([&] { return strip->isItemShake(); }, 2)) << "no reorder mode";
    // A point 4 to the right of the first tile, and 10 above halfway between the second and third
    // places.
    cg::Point between {from.x + 4, (place(1).y + place(2).y) / 2 - 10};
    // Eight equal moves within the same press. Step k reaches k/8 of the way to that point.
    for (int step = 1; step <= 8; ++step)
        window.backend->pointerMove({from.x + (between.x - from.x) * step / 8, from.y + (between.y - from.y) * step / 8});
    auto dragged = collection->cellForItemAtIndexPath({0, 0});
    ASSERT_TRUE(dragged);
    cg::Point drawn = dragged->convertPointTo(dragged->bounds().center(), nullptr);
    EXPECT_NEAR(drawn.x, between.x, 1);
    EXPECT_NEAR(drawn.y, between.y, 1) << "the dragged tile is drawn under the pointer";
    // Once the dragged tile passes the second one, that tile takes the first slot's frame.
    EXPECT_EQ(collection->cellForItemAtIndexPath({0, 1})->frame(), collection->frameForItemAtIndexPath({0, 0}))
        << "the tile passed makes room";
    window.backend->pointerMove(to);
    window.backend->pointerUp(to);
    settle();
    // Picture 0 is dropped in the third place, so pictures 1 and 2 move up one: {1, 2, 0, 3, 4,
    // 5}.
    EXPECT_EQ(order(), (std::vector<long> {1, 2, 0, 3, 4, 5}));
    EXPECT_EQ(table->contentOffset().y, offset) << "the table scrolled under the drag";
    EXPECT_TRUE(strip->isItemShake());
    EXPECT_TRUE(editor->postButton()->isEnabled());

    // A new press on the first tile, dragged below the second.
    window.backend->drag(place(0), place(1), 12);
    settle();
    EXPECT_EQ(order(), (std::vector<long> {2, 1, 0, 3, 4, 5}));
    EXPECT_EQ(table->contentOffset().y, offset);
    EXPECT_TRUE(strip->isItemShake());

    // Beside the tiles (the strip's right margin) a drag scrolls the table and ends the mode.
    cg::Point beside = collection->convertPointTo({collection->bounds().width() - 8, collection->frameForItemAtIndexPath({0, 3}).midY()}, nullptr);
    // Drags 150 upward from that margin. The table must scroll by more than 100, and its scroll
    // start ends the reorder mode.
    window.backend->drag(beside, {beside.x, beside.y - 150}, 12);
    settle();
    EXPECT_GT(table->contentOffset().y, offset + 100);
    EXPECT_FALSE(strip->isItemShake());
    EXPECT_EQ(order(), (std::vector<long> {2, 1, 0, 3, 4, 5}));
}

} // namespace
