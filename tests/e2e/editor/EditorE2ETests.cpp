// The article editor against the development site: new articles are created and their media
// uploaded through the editor screen, then edited again (media removed, moved, captioned and
// added), and every check reads what the site holds afterwards.
#include "tests/e2e/E2EClient.h"

#include "article/edit/MediaCollectionViewCell.h"
#include "article/edit/UIArticleEditViewController.h"
#include "article/media/NSArticleFileObject.h"
#include "article/media/NSArticleImageObject.h"
#include "article/media/NSArticleMP3Object.h"
#include "article/media/NSArticleVideoObject.h"
#include "article/view/UIArticleViewImageTableViewCell.h"
#include "platform/foundation/FileManager.h"
#include "platform/media/tests/TestMovie.h"
#include "platform/ui/TextView.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/DocumentPickerViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendHeadless.h"

#include <cmath>
#include <filesystem>

namespace {

// Decodes a JPEG that e2ePicture builds at the given size, so the widths the site records can be
// checked against the numbers passed here; for example, pictureOf(480, 360) should come back as
// image_width 480.
std::shared_ptr<cg::Image> pictureOf(int width, int height)
{
    const auto jpeg = e2ePicture(width, height, false);
    return cg::Image::imageWithData(jpeg);
}

// Each test gets an 800 x 1000 headless window with a navigation controller over a plain root
// controller `list`. An editor pushed on top counts as closed once `list` is top again. Both
// article notifications are recorded into `posted`.
class E2EEditor : public E2ETest {
protected:
    void SetUp() override
    {
        E2ETest::SetUp();
        // When the base set-up skipped or failed fatally, no window or observers are made and the
        // test body is left to the gtest skip or failure.
        if (IsSkipped() || HasFatalFailure())
            return;
        window = ui::Window::make({0, 0, 800, 1000});
        backend = ui::WindowBackendHeadless::attach(window);
        window->makeKeyAndVisible();
        list = std::make_shared<ui::ViewController>();
        navigation = ui::NavigationController::make(list);
        window->setRootViewController(navigation);
        // Both names go into one list in arrival order, each with its name, so a test can tell a
        // create from an update. A note whose object is not Json is dropped.
        for (const char* name : {"NOTIFICATION_KEY_NEW_ARTICLE", "NOTIFICATION_KEY_UPDATE"})
            ns::NotificationCenter::defaultCenter().addObserver(this, name, [this](const ns::Notification& note) {
                if (const auto* article = note.objectAs<ns::Json>())
                    posted.emplace_back(note.name(), *article);
            });
    }
    // The observer callbacks capture `this`, so they are removed before the fixture is destroyed.
    void TearDown() override { ns::NotificationCenter::defaultCenter().removeObserver(this); }

    // Shows the editor, lets the user's change happen, presses POST and waits for the article
    // the editor announces once it has closed.
    std::optional<ns::Json> saveThrough(const std::shared_ptr<UIArticleEditViewController>& editor,
        const std::function<void()>& change)
    {
        navigation->pushViewController(editor, false);
        // A short run of the loop lets the pushed editor load its view and cells before `change`
        // works on them.
        ns::RunLoop::main().runFor(0.05);
        change();
        // A save is only attempted with POST enabled; otherwise the test fails and nullopt tells
        // the caller to stop.
        if (!editor->postButton()->isEnabled()) {
            ADD_FAILURE() << "POST stays off";
            return std::nullopt;
        }
        // Counting first means a note from an earlier save cannot satisfy the wait below.
        const size_t before = posted.size();
        editor->postButton()->trigger();
        // Both are needed: a new note alone could arrive while the editor is still shown, for
        // example when a later upload fails.
        const bool closed = ns::RunLoop::main().runUntil(
            [&] { return posted.size() > before && navigation->topViewController() == list; }, kE2ETimeout);
        if (!closed) {
            ADD_FAILURE() << "the save did not end";
            return std::nullopt;
        }
        // If several notes arrived during the wait, the latest one's article is returned.
        return posted.back().second;
    }
    void typeIntoTitle(const std::shared_ptr<UIArticleEditViewController>& editor, const std::string& text)
    {
        auto field = editor->titleField();
        // ASSERT_TRUE inside a void helper only returns from this helper; the caller goes on
        // without the typed text.
        ASSERT_TRUE(field);
        const auto frame = field->convertRectTo(field->bounds(), nullptr);
        // The field's rectangle is converted to window coordinates (target nullptr) so the tap
        // lands on its centre.
        backend->tap({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
        // End moves the caret past any existing title, so the typed text is appended, e.g. "E2E
        // editor" + ", edited".
        backend->pressKey(ui::KeyCode::End);
        backend->typeText(text);
    }
    static std::optional<ns::Json> siteArticle(const ns::Json& article)
    {
        // Reads the article as the site holds it now, by the record's id; an id of 42 fetches
        // /article/article_42_json.html.
        return e2eGet("/article/article_" + std::to_string(ns::jsonIntegerValue(article["id"])) + "_json.html").json();
    }
    static std::vector<long long> widths(const ns::Json& article)
    {
        std::vector<long long> out;
        // Widths come in the order of the "images" array, which the order checks rely on. A record
        // without images gives an empty vector.
        for (const auto& image : article.value("images", ns::Json::array()))
            out.push_back(ns::jsonIntegerValue(image["image_width"]));
        return out;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::WindowBackendHeadless> backend;
    std::shared_ptr<ui::ViewController> list;
    std::shared_ptr<ui::NavigationController> navigation;
    // Name and article of every recorded notification, oldest first; tests read back() or index it
    // directly.
    std::vector<std::pair<std::string, ns::Json>> posted;
};

TEST_F(E2EEditor, ANewArticleGetsItsPicturesInOrderAndEditingItKeepsThemThere)
{
    e2eSignUp(e2eUniqueEmail("editor"), "secret-editor");
    // Ampersand, percent sign, a non-ASCII letter and a newline, all expected to come back
    // unchanged from the site.
    const std::string text = "Fish & chips, 100% ü\nsecond line";
    auto writing = UIArticleEditViewController::make({pictureOf(480, 360), pictureOf(360, 480)}, "E2E editor", text, false);
    // The editor already holds title, text and pictures, so POST is pressed with no further
    // change.
    const auto created = saveThrough(writing, [] {});
    ASSERT_TRUE(created);
    EXPECT_EQ(posted.back().first, "NOTIFICATION_KEY_NEW_ARTICLE");
    EXPECT_EQ(created->value("title", ""), "E2E editor");
    EXPECT_EQ(created->value("text", ""), text);
    EXPECT_EQ(widths(*created), (std::vector<long long>{480, 360})) << created->dump();

    auto editing = UIArticleEditViewController::make();
    // The second editor starts from the created record, so its save must update rather than
    // create.
    editing->setArticleDictionary(*created);
    const auto updated = saveThrough(editing, [&] { typeIntoTitle(editing, ", edited"); });
    ASSERT_TRUE(updated);
    EXPECT_EQ(posted.back().first, "NOTIFICATION_KEY_UPDATE");
    // The same id proves the edit changed the existing article instead of adding one.
    EXPECT_EQ(ns::jsonIntegerValue((*updated)["id"]), ns::jsonIntegerValue((*created)["id"]));
    EXPECT_EQ(updated->value("title", ""), "E2E editor, edited");
    EXPECT_EQ(updated->value("text", ""), text);
    const auto held = siteArticle(*created);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->value("title", ""), "E2E editor, edited");
    // The site is read directly, not only the announced record, to show the edit did not reorder
    // the pictures.
    EXPECT_EQ(widths(*held), (std::vector<long long>{480, 360})) << "the pictures keep their places";
}

TEST_F(E2EEditor, PicturesTakenWithTheCameraTurnedAreRecordedUprightAndFillTheirRows)
{
    // A camera's JPEG: 120 x 60 stored pixels in quadrants (A red top-left, B green top-right,
    // C blue bottom-left, D white) and the EXIF tag that says how to turn them. For each tag,
    // the corners upright (top-left, top-right, bottom-left, bottom-right), as EXIF defines them.
    const cg::Color A(1, 0, 0, 1), B(0, 1, 0, 1), C(0, 0, 1, 1), D(1, 1, 1, 1);
    // One EXIF tag and the colours expected in the four corners once the picture is upright.
    struct Case {
        int tag;
        cg::Color topLeft, topRight, bottomLeft, bottomRight;
    } const cases[] = {
        {1, A, B, C, D}, {2, B, A, D, C}, {3, D, C, B, A}, {4, C, D, A, B},
        {5, A, C, B, D}, {6, C, A, D, B}, {7, D, B, C, A}, {8, B, D, A, C},
    };
    // Every byte starts at 255, so alpha stays opaque and the loop only writes the colour
    // channels.
    std::vector<std::uint8_t> rgba(120 * 60 * 4, 255);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) {
            // The top half is y < 30 and the left half is x < 60; the pixel (70, 10) is therefore
            // B, green.
            const cg::Color& c = y < 30 ? (x < 60 ? A : B) : (x < 60 ? C : D);
            std::uint8_t* p = &rgba[(std::size_t(y) * 120 + x) * 4];
            // Channels run 0 to 1 in cg::Color and are scaled to bytes, so 1 becomes 255 and 0
            // stays 0.
            p[0] = std::uint8_t(c.red * 255), p[1] = std::uint8_t(c.green * 255), p[2] = std::uint8_t(c.blue * 255);
        }
    const auto stored = cg::Bitmap::fromRGBA(120, 60, rgba.data(), false);
    std::vector<std::shared_ptr<cg::Image>> pictures;
    for (const auto& c : cases) {
        // The same stored pixels are encoded eight times at quality 0.95, each time with only the
        // orientation tag changed.
        const auto file = cg::ImageCodec::encodeJPEG(*stored, 0.95, cg::orientationFromExif(c.tag));
        ASSERT_TRUE(file);
        pictures.push_back(cg::Image::imageWithData(*file));
        ASSERT_TRUE(pictures.back());
    }

    e2eSignUp(e2eUniqueEmail("turned"), "secret-turned");
    // All eight pictures go into one article; the loop below pairs images[i] with cases[i], so the
    // site must keep their order.
    const auto created = saveThrough(UIArticleEditViewController::make(pictures, "Turned", "", false), [] {});
    ASSERT_TRUE(created);
    const auto images = created->value("images", ns::Json::array());
    ASSERT_EQ(images.size(), std::size(cases));
    // Each channel may differ by up to 0.1 to allow for JPEG loss.
    auto corner = [](const cg::Bitmap& b, int x, int y, const cg::Color& want) {
        const cg::Color got = b.pixelAt(x, y);
        return std::abs(got.red - want.red) < 0.1 && std::abs(got.green - want.green) < 0.1
            && std::abs(got.blue - want.blue) < 0.1;
    };
    for (std::size_t i = 0; i < images.size(); ++i) {
        const Case& c = cases[i];
        const ns::Json& record = images[i];
        SCOPED_TRACE(testing::Message() << "orientation " << c.tag << ": " << record.dump());
        // Tags 5 to 8 swap width and height, so the 120 x 60 stored picture is seen as 60 x 120.
        const bool turned = c.tag >= 5;
        // The site records the picture as it is seen.
        EXPECT_EQ(ns::jsonIntegerValue(record["image_width"]), turned ? 60 : 120);
        EXPECT_EQ(ns::jsonIntegerValue(record["image_height"]), turned ? 120 : 60);

        // What it serves is upright, with no tag left to turn it again.
        const auto served = e2eCachedGet(record.value("image", ""));
        ASSERT_TRUE(served.data);
        const auto picture = cg::Image::imageWithData(*served.data);
        ASSERT_TRUE(picture);
        // An `up` orientation shows the served file carries no tag that would turn it a second
        // time.
        EXPECT_EQ(picture->imageOrientation(), cg::ImageOrientation::up);
        const auto pixelsHeld = picture->CGImage();
        const auto& pixels = *pixelsHeld;
        ASSERT_EQ(pixels.width(), turned ? 60 : 120);
        // Corners are sampled 3 pixels in from each edge; at width 60, r is 56, three short of the
        // last column 59, clear of the blurred edge pixels.
        const int r = pixels.width() - 4, b = pixels.height() - 4;
        EXPECT_TRUE(corner(pixels, 3, 3, c.topLeft)) << "top left";
        EXPECT_TRUE(corner(pixels, r, 3, c.topRight)) << "top right";
        EXPECT_TRUE(corner(pixels, 3, b, c.bottomLeft)) << "bottom left";
        EXPECT_TRUE(corner(pixels, r, b, c.bottomRight)) << "bottom right";

        // Its row fills the window's width, as high as the picture's shape makes it, and the
        // picture fills the frame (a turned one drew a narrow upright picture with wide sides).
        auto row = UIArticleViewImageTableViewCell::make(ui::TableViewCellStyle::Default, "imageCellIdentifier");
        // The row is 800 wide; its height is set here and the image view's frame is expected to
        // follow from the record.
        row->setFrame({0, 0, 800, 100});
        row->setImageDictionary(record);
        const cg::Rect frame = row->myImageView()->frame();
        EXPECT_NEAR(frame.width(), 790, 0.01);
        // The height keeps the picture's shape at width 790: 790 x 60 / 120 = 395 upright, 790 x
        // 120 / 60 = 1580 turned.
        EXPECT_NEAR(frame.height(), turned ? 1580 : 395, 0.01);
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] {
            // Shown at the pixels it fills, in the recorded picture's shape.
            auto shown = row->myImageView()->image();
            if (!shown)
                return false;
            const auto drawn = shown->CGImage();
            // The two sides are cross-multiplied to compare shapes without dividing. For 60 x 120
            // pixels drawn at 395 x 790, 395 x 120 - 790 x 60 = 0, well within the allowed 120.
            return std::abs(double(drawn->width()) * pixels.height() - double(drawn->height()) * pixels.width())
                <= std::max(pixels.width(), pixels.height());
        }, kE2ETimeout)) << "the row never showed the picture";
        const cg::Size shown = row->myImageView()->image()->size();
        // Equal width-to-height ratios show the picture fills its frame with no bars at the sides.
        EXPECT_NEAR(shown.width / shown.height, frame.width() / frame.height(), 0.01);
    }
}

// Collects the "text" of each item of the named medium array, "" when an item has none; it serves
// images, videos and files.
std::vector<std::string> captions(const ns::Json& article, const char* medium)
{
    std::vector<std::string> out;
    for (const auto& item : article.value(medium, ns::Json::array()))
        out.push_back(item.value("text", ""));
    return out;
}

template <class Strip>
std::shared_ptr<MediaCollectionViewCell> tileOf(const std::shared_ptr<Strip>& strip, long index)
{
    // Section 0, item `index` of the strip's collection view; the cast yields null when that cell
    // is not a MediaCollectionViewCell.
    return std::dynamic_pointer_cast<MediaCollectionViewCell>(strip->collectionView()->cellForItemAtIndexPath({0, index}));
}

TEST_F(E2EEditor, EveryMediumIsUploadedThenRemovedMovedCaptionedOrAddedAndTheSiteHoldsTheResult)
{
    e2eSignUp(e2eUniqueEmail("editor-media"), "secret-media");
    const std::string documents = ns::documentsDirectory();
    const std::string movie = documents + "/e2e-clip.mp4";
    av::test::MovieSpec clip;
    clip.seconds = 2.0;
    clip.container = "mp4";
    // Two seconds of mp4; the created record's duration is checked against this.
    av::test::makeMovie(movie, clip);
    const std::string recording = documents + "/e2e-tune.mp3";
    av::test::MovieSpec tune;
    tune.seconds = 3.0;
    // Audio only, three seconds, matching the mp3 duration checked later.
    tune.video = false;
    tune.container = "mp3";
    av::test::makeMovie(recording, tune);
    const std::string notes = documents + "/Trip notes #2.txt";
    // "Day one: rain.\n" is 15 bytes, the size the site must record. The space and '#' test that
    // the filename survives the upload.
    ASSERT_TRUE(ns::FileManager::writeString(notes, "Day one: rain.\n", true));

    auto writing = UIArticleEditViewController::make();
    const auto created = saveThrough(writing, [&] {
        typeIntoTitle(writing, "Every medium");
        auto images = writing->imagesCell();
        // Two pictures, 400 and 200 wide and both 150 high, each added in its own batch update so
        // the strip ends as wide, narrow.
        for (auto [width, caption] : {std::pair{400, "wide"}, std::pair{200, "narrow"}}) {
            auto item = std::make_shared<NSArticleImageObject>();
            item->setImage(pictureOf(width, 150));
            item->setText(caption);
            images->collectionView()->performBatchUpdates([&] { images->addImageWith(item); }, {});
        }
        auto video = std::make_shared<NSArticleVideoObject>();
        video->setVideoFile(movie);
        writing->videosCell()->addVideoItemWith(video);
        writing->filesCell()->addFileWith(std::make_shared<NSArticleFileObject>(notes));
        // Running the loop lets the added tiles lay out before the table is asked for the mp3
        // cell.
        ns::RunLoop::main().runFor(0.1);
        auto mp3s = writing->mp3sCell();
        if (!mp3s) {
            // When mp3sCell gives null, the table is scrolled to section 4, row 0 and asked once
            // more before asserting.
            writing->tableView()->scrollToRowAtIndexPath({4, 0}, ui::TableViewScrollPosition::Bottom, false);
            ns::RunLoop::main().runFor(0.05);
            mp3s = writing->mp3sCell();
        }
        ASSERT_TRUE(mp3s);
        mp3s->addMediaWith(std::make_shared<NSArticleMP3Object>(recording));
        ns::RunLoop::main().runFor(0.1);
    });
    ASSERT_TRUE(created);
    EXPECT_EQ(created->value("title", ""), "Every medium");
    EXPECT_EQ(widths(*created), (std::vector<long long>{400, 200}));
    EXPECT_EQ(captions(*created, "images"), (std::vector<std::string>{"wide", "narrow"}));
    ASSERT_EQ(created->value("videos", ns::Json::array()).size(), 1u) << created->dump();
    const auto& video = (*created)["videos"][0];
    EXPECT_EQ(ns::jsonIntegerValue(video["video_width"]), 320);
    EXPECT_EQ(ns::jsonIntegerValue(video["duration"]), 2);
    // After a successful upload the movie at the documents path no longer exists.
    EXPECT_FALSE(ns::FileManager::fileExists(movie)) << "the uploaded movie's copy is gone";
    ASSERT_EQ(created->value("files", ns::Json::array()).size(), 1u);
    EXPECT_EQ((*created)["files"][0].value("filename", ""), "Trip notes #2.txt");
    EXPECT_EQ(ns::jsonIntegerValue((*created)["files"][0]["size"]), 15);
    ASSERT_EQ(created->value("mp3s", ns::Json::array()).size(), 1u);
    EXPECT_EQ((*created)["mp3s"][0].value("filename", ""), "e2e-tune.mp3");
    EXPECT_EQ(ns::jsonIntegerValue((*created)["mp3s"][0]["duration"]), 3);

    // Edit: the wide picture goes, a new one is added and dragged to the front, the video gets
    // a caption, the recording is removed; the file stays as it is.
    auto editing = UIArticleEditViewController::make();
    editing->setArticleDictionary(*created);
    const auto edited = saveThrough(editing, [&] {
        auto images = editing->imagesCell();
        // Tile 0 is the "wide" 400 picture, so the strip becomes narrow 200; the new 300 picture
        // is then appended after it.
        tileOf(images, 0)->remove();
        auto item = std::make_shared<NSArticleImageObject>();
        item->setImage(pictureOf(300, 150));
        images->collectionView()->performBatchUpdates([&] { images->addImageWith(item); }, {});
        ns::RunLoop::main().runFor(0.1);
        auto strip = images->collectionView();
        // Item 1 is the new 300 picture. Dropping it at a point inside tile 0 moves it to the
        // front, giving widths 300 then 200 with captions "" and "narrow".
        ASSERT_TRUE(strip->beginInteractiveMovementForItemAtIndexPath({0, 1}));
        const auto first = tileOf(images, 0)->frame();
        strip->updateInteractiveMovementTargetPosition({first.origin.x + 10, first.origin.y + 10});
        strip->endInteractiveMovement();

        auto caption = tileOf(editing->videosCell(), 0)->myTextView();
        caption->becomeFirstResponder();
        backend->typeText("Rain on the lake");
        // Resigning first responder ends the editing, after the text has gone into the caption
        // view through the backend.
        caption->resignFirstResponder();

        auto mp3s = editing->mp3sCell();
        if (!mp3s) {
            editing->tableView()->scrollToRowAtIndexPath({4, 0}, ui::TableViewScrollPosition::Bottom, false);
            ns::RunLoop::main().runFor(0.05);
            mp3s = editing->mp3sCell();
        }
        ASSERT_TRUE(mp3s);
        // Removes the only recording, so the site should hold no mp3s afterwards.
        tileOf(mp3s, 0)->remove();
        ns::RunLoop::main().runFor(0.1);
    });
    ASSERT_TRUE(edited);
    EXPECT_EQ(posted.back().first, "NOTIFICATION_KEY_UPDATE");
    const auto held = siteArticle(*created);
    ASSERT_TRUE(held);
    // The announced record must match the site's fully, not just in the fields checked below.
    EXPECT_EQ(*held, *edited) << "the announced article is the site's";
    EXPECT_EQ(widths(*held), (std::vector<long long>{300, 200})) << held->dump();
    EXPECT_EQ(captions(*held, "images"), (std::vector<std::string>{"", "narrow"}));
    EXPECT_EQ(captions(*held, "videos"), (std::vector<std::string>{"Rain on the lake"}));
    EXPECT_EQ(held->value("mp3s", ns::Json::array()).size(), 0u);
    // Equal file captions before and after show the untouched file was kept as it was.
    EXPECT_EQ(captions(*held, "files"), captions(*created, "files"));
    EXPECT_EQ(held->value("title", ""), "Every medium");
}

TEST_F(E2EEditor, ASaveWhoseVideoTheSiteRefusesKeepsTheEditorAndTheNextSaveFinishesTheSameArticle)
{
    e2eSignUp(e2eUniqueEmail("editor-refused"), "secret-refused");
    // A file named like a movie that is none: the site refuses its upload (400).
    const std::string folder = av::test::makeTemporaryFolder();
    const std::string broken = folder + "/broken.mp4";
    ASSERT_TRUE(ns::FileManager::writeString(broken, "this is no movie at all", true));

    auto editor = UIArticleEditViewController::make();
    navigation->pushViewController(editor, false);
    ns::RunLoop::main().runFor(0.05);
    typeIntoTitle(editor, "Refused video");
    auto images = editor->imagesCell();
    auto picture = std::make_shared<NSArticleImageObject>();
    picture->setImage(pictureOf(240, 160));
    images->collectionView()->performBatchUpdates([&] { images->addImageWith(picture); }, {});
    auto videos = editor->videosCell();
    ui::DocumentPickerViewController picker({"mp4"}, ui::DocumentPickerMode::Import);
    // The picker is passed only as the source of the pick; the broken file is given as a file URL.
    videos->didPickDocumentsAtURLs(picker, {"file://" + broken});
    ns::RunLoop::main().runFor(0.1);
    ASSERT_EQ(videos->videosArray()->size(), 1u);
    // The editor's own copy of the picked file; later checks expect it to outlive the refusal and
    // vanish after a successful save.
    const std::string copy = (*videos->videosArray())[0]->videoFile().value_or("");

    editor->postButton()->trigger();
    // Re-reads the presented controller on every call, so each use sees the current alert or null.
    auto alert = [&] { return std::dynamic_pointer_cast<ui::AlertController>(navigation->presentedViewController()); };
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return alert() != nullptr; }, kE2ETimeout)) << "the refusal is shown";
    EXPECT_EQ(alert()->title(), "Failed");
    // The article is created and announced before the video refusal, holding the picture alone.
    ASSERT_EQ(posted.size(), 1u) << "the created article is announced";
    EXPECT_EQ(posted[0].first, "NOTIFICATION_KEY_NEW_ARTICLE");
    const auto created = posted[0].second;
    EXPECT_EQ(widths(created), (std::vector<long long>{240}));
    EXPECT_EQ(created.value("videos", ns::Json::array()).size(), 0u);
    // Choosing the first action dismisses the alert; the editor must stay with its refused video.
    alert()->chooseAction(alert()->actions().front());
    ns::RunLoop::main().runFor(0.1);
    EXPECT_EQ(navigation->topViewController(), editor) << "the editor stays";
    EXPECT_EQ(videos->videosArray()->size(), 1u) << "with the refused video";
    EXPECT_TRUE(ns::FileManager::fileExists(copy));
    // POST must be on again, or the second save below could not start.
    ASSERT_TRUE(editor->postButton()->isEnabled());

    // The user takes the video out and saves again.
    tileOf(videos, 0)->remove();
    ns::RunLoop::main().runFor(0.1);
    editor->postButton()->trigger();
    // The second save must both announce once more and close the editor.
    ASSERT_TRUE(ns::RunLoop::main().runUntil(
        [&] { return posted.size() == 2 && navigation->topViewController() == list; }, kE2ETimeout))
        << "a save whose requests all succeed closes the editor";
    EXPECT_EQ(posted[1].first, "NOTIFICATION_KEY_UPDATE");
    EXPECT_EQ(ns::jsonIntegerValue(posted[1].second["id"]), ns::jsonIntegerValue(created["id"])) << "the same article";
    const auto held = siteArticle(created);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->value("title", ""), "Refused video");
    // Still one 240 picture: the second save did not upload the already stored picture again.
    EXPECT_EQ(widths(*held), (std::vector<long long>{240})) << "the picture was not uploaded twice";
    const auto mine = e2eGet("/article/my_articles_json.html").json();
    ASSERT_TRUE(mine);
    // The account lists exactly one article, so the second save did not create a new one.
    EXPECT_EQ(mine->value("result", ns::Json::array()).size(), 1u) << "no second article: " << mine->dump();
    EXPECT_FALSE(ns::FileManager::fileExists(copy)) << "the editor's copy of the video is gone";
    EXPECT_TRUE(ns::FileManager::fileExists(broken)) << "the picked file stays";
    std::filesystem::remove_all(folder);
}

} // namespace
