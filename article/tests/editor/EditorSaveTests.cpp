// The editor's save against a loopback stand-in for the site: what each save sends, in which
// order, what it waits for, what it announces, and how each failure ends.
#include "EditorTestSupport.h"

#include "article/edit/MediaCollectionViewCell.h"
#include "article/edit/UIArticleProgressView.h"
#include "article/media/NSArticleFileObject.h"
#include "article/media/NSArticleImageObject.h"
#include "article/media/NSArticleMP3Object.h"
#include "article/media/NSArticleVideoObject.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/DocumentPickerViewController.h"
#include "platform/media/tests/TestMovie.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/TextField.h"
#include "tests/support/MainThreadHolds.h"

#include <filesystem>
#include <map>

namespace {

// Draws a rectangle of one colour filling the given size in a fresh image context and returns the
// result. The begin and end calls must pair, or the next drawing would go into this context. Tests
// give the pictures different sizes, so an upload can later be matched to its picture by the
// decoded size of its JPEG.
std::shared_ptr<cg::Image> picture(double width, double height, cg::Color color)
{
    cg::beginImageContext({width, height});
    cg::setColor(color);
    cg::rectFill({0, 0, width, height});
    auto image = cg::imageFromCurrentImageContext();
    cg::endImageContext();
    return image;
}

// Decodes the bytes of a received part as an image and returns its size. Bytes that do not decode
// give a default-constructed size, so a comparison fails with a readable value instead of
// dereferencing null.
cg::Size jpegSize(const std::string& bytes)
{
    auto image = cg::Image::imageWithData(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return image ? image->size() : cg::Size();
}

// Copies the characters into ns::Bytes, for file and MP3 contents whose exact bytes the site must
// get back.
ns::Bytes bytesOf(const std::string& text)
{
    return ns::Bytes(text.begin(), text.end());
}

// An article of the own-articles list with two images and one medium of every other kind.
ns::Json existingArticle()
{
    // The expected update targets of the test that uses this name these ids: images 11 and 12 get
    // places 0 and 1, and the single video, file and MP3 each get place 0.
    return ns::Json::parse(R"({"id": 7, "title": "Old title", "text": "Old text",
        "images": [{"id": 11, "text": "first"}, {"id": 12, "text": "second"}],
        "videos": [{"id": 21}], "files": [{"id": 31}], "mp3s": [{"id": 41}]})");
}

// Fixture adding three helpers: typing into the editor's title row through the window backend,
// reading the presented alert as JSON, and confirming that alert.
class EditorSave : public EditorTest {
protected:
    // Taps the centre of the title field, moves the caret to the end and types, so the text is
    // added after what the field already holds. It returns the editor so it can wrap show(...). A
    // missing field fails the expectation, but the editor is still returned so the test can go on.
    std::shared_ptr<UIArticleEditViewController> typeTitle(std::shared_ptr<UIArticleEditViewController> editor,
        const std::string& title)
    {
        auto field = editor->titleField();
        EXPECT_TRUE(field) << "the title row was made";
        if (!field)
            return editor;
        // The backend taps at window points, so the field's bounds are converted to window
        // coordinates by passing nullptr.
        const auto frame = field->convertRectTo(field->bounds(), nullptr);
        window.backend->tap({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
        // With the caret at the end, typing "!" into "Old title" gives "Old title!", which is the
        // title the existing-article test expects.
        window.backend->pressKey(ui::KeyCode::End);
        window.backend->typeText(title);
        return editor;
    }
    ns::Json alertShown() const
    {
        // A null Json means no alert is presented, and callers test that with is_null().
        auto alert = std::dynamic_pointer_cast<ui::AlertController>(navigation->presentedViewController());
        if (!alert)
            return nullptr;
        ns::Json actions = ns::Json::array();
        for (auto& action : alert->actions())
            actions.push_back(action->title());
        // The message is kept only as present or absent, so comparisons check that a failure alert
        // has no message without depending on any text.
        return {{"title", alert->title().value_or("")}, {"message", alert->message().has_value()}, {"actions", actions}};
    }
    void confirmAlert()
    {
        auto alert = std::dynamic_pointer_cast<ui::AlertController>(navigation->presentedViewController());
        ASSERT_TRUE(alert);
        // Failure alerts carry the single "OK" action, so the first action is the one the user
        // would press. The settle lets the dismissal and what follows it run.
        alert->chooseAction(alert->actions().front());
        settle(0.1);
    }
};

TEST_F(EditorSave, ANewArticleIsCreatedThenReloadedAfterTheFirstWaitAndAnnounced)
{
    // The creation reply names id 42 but a title different from the typed one, so the notification
    // check further down can tell the reloaded article from this reply.
    site.answer("/article/update_article_json.html", {200, R"({"id": 42, "title": "as created"})"});
    // setArticle is what the site returns for the reload of the article.
    site.setArticle(R"({"id": 42, "title": "Hello", "text": "", "images": []})");
    auto editor = typeTitle(show(UIArticleEditViewController::make()), "Hello");
    ns::LogCapture log;
    // The typed title is the change that enables POST.
    ASSERT_TRUE(editor->postButton()->isEnabled());
    editor->postButton()->trigger();

    ASSERT_TRUE(editor->postingView());
    EXPECT_EQ(editor->postingView()->alpha(), 1) << "the overlay is up while the save runs";
    EXPECT_EQ(editor->postingView()->superview(), navigation->view()) << "it covers the window's root view";
    EXPECT_EQ(editor->postingView()->frame(), navigation->view()->bounds());
    // POST is off while the save runs, so a second tap cannot start a second save.
    EXPECT_FALSE(editor->postButton()->isEnabled());
    ASSERT_TRUE(waitClosed(editor));

    const auto created = site.requestsFor("/article/update_article_json.html");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].method, "POST");
    // A target with no query string carries no id, which marks a creation rather than an update.
    EXPECT_EQ(created[0].target, "/article/update_article_json.html") << "no id: a new article";
    EXPECT_EQ(created[0].param("title"), "Hello");
    // Only the presence of text is checked: the body was left empty, yet the field is still sent.
    EXPECT_EQ(created[0].params.count("text"), 1u);
    // Paths are matched as regular expressions, which is why the dot before html is escaped.
    const auto reloads = site.requestsFor(R"(/article/article_42_json\.html)");
    ASSERT_EQ(reloads.size(), 1u);
    // 0.45 rather than 0.5 leaves room for timing slack.
    EXPECT_GE(reloads[0].at - created[0].at, 0.45) << "the waiting thread sleeps 0.5 s first";
    // Exactly the creation and the reload reach the site.
    EXPECT_EQ(site.received().size(), 2u) << "no other request";

    ASSERT_EQ(notifications.posted.size(), 1u);
    EXPECT_EQ(notifications.posted[0].name, "NOTIFICATION_KEY_NEW_ARTICLE");
    EXPECT_EQ(notifications.posted[0].article.value("title", ""), "Hello") << "the reloaded article, not the reply of the creation";
    EXPECT_EQ(editor->postingView()->alpha(), 0);
    EXPECT_EQ(editor->uploadTasksNum(), 0);
    EXPECT_TRUE(log.contains("upload new article success."));
    // That log line appears only when uploads are counted as outstanding. The next test, which has
    // two uploads, expects it with the value 2.
    EXPECT_FALSE(log.contains("uploading tasks num:")) << "nothing was outstanding";
    EXPECT_TRUE(log.contains("All upload task completed, reload the article info."));
    EXPECT_TRUE(log.contains("upload new article completed."));
}

TEST_F(EditorSave, HandedOverPicturesAreUploadedInOrderAndTheReloadWaitsForEveryUpload)
{
    // Each picture upload is answered 0.8 s late, so both stay counted together and the reload's
    // wait for them can be measured.
    site.answer("/article/image_update", {200, R"({"result": {"id": 5}})", 0.8});
    // Two pictures, a title, a text and the flag left false, so the test itself presses POST.
    auto editor = show(UIArticleEditViewController::make(
        {picture(40, 30, cg::Color::redColor()), picture(30, 40, cg::Color::blueColor())}, "Handed", "over", false));
    ASSERT_TRUE(editor->postButton()->isEnabled()) << "handed-over content counts as a change";
    ns::LogCapture log;
    editor->postButton()->trigger();
    // Both uploads are counted while their delayed answers are pending.
    ASSERT_TRUE(wait([&] { return editor->uploadTasksNum() == 2; })) << "both uploads counted while they run";
    ASSERT_TRUE(waitClosed(editor));

    const auto created = site.requestsFor("/article/update_article_json.html");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].param("title"), "Handed");
    EXPECT_EQ(created[0].param("text"), "over");
    auto uploads = site.requestsFor("/article/image_update");
    ASSERT_EQ(uploads.size(), 2u);
    // Uploads may reach the site in either order. Sorting by place lines index i up with picture
    // i. String order works here because the places have a single digit.
    std::sort(uploads.begin(), uploads.end(), [](auto& a, auto& b) { return a.param("value") < b.param("value"); });
    const cg::Size expected[] = {{40, 30}, {30, 40}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(uploads[i].method, "POST");
        EXPECT_EQ(uploads[i].param("article_id"), "42");
        EXPECT_EQ(uploads[i].param("value"), std::to_string(i));
        ASSERT_TRUE(uploads[i].hasPart("image"));
        EXPECT_EQ(uploads[i].filename("image"), "image.jpg");
        // 40×30 and 30×40 tell the two pictures apart, so this proves each one went out with its
        // own place.
        EXPECT_EQ(jpegSize(uploads[i].part("image")), expected[i]) << "picture " << i << " in its place";
        EXPECT_FALSE(uploads[i].hasPart("text")) << "no caption, no text part";
    }
    const auto reloads = site.requestsFor(R"(/article/article_42_json\.html)");
    ASSERT_EQ(reloads.size(), 1u);
    for (auto& upload : uploads)
        EXPECT_GE(reloads[0].at, upload.at + 0.75) << "the reload waits for the uploads' answers";
    EXPECT_TRUE(log.contains("uploading tasks num:2"));
    EXPECT_TRUE(log.contains("upload image result:"));
    ASSERT_EQ(notifications.posted.size(), 1u);
    EXPECT_EQ(notifications.posted[0].name, "NOTIFICATION_KEY_NEW_ARTICLE");
}

TEST_F(EditorSave, AnExistingArticleTellsEveryServerItemItsPlaceAndSendsNoUneditedCaption)
{
    // Reloading returns the edited title, which the UPDATE notification must carry.
    site.setArticle(R"({"id": 7, "title": "Old title!"})");
    auto editor = UIArticleEditViewController::make();
    editor->setArticleDictionary(existingArticle());
    typeTitle(show(editor), "!");
    editor->postButton()->trigger();
    ASSERT_TRUE(waitClosed(editor));

    std::vector<std::string> orders;
    for (auto& request : site.received())
        if (request.path.find("_update") != std::string::npos) {
            EXPECT_EQ(request.method, "GET");
            EXPECT_EQ(request.params.count("text"), 0u) << request.target;
            orders.push_back(request.target);
        }
    // Send order is not fixed, so the targets are sorted before they are compared.
    std::sort(orders.begin(), orders.end());
    EXPECT_EQ(orders, (std::vector<std::string>{"/article/file_update?id=31&value=0", "/article/image_update?id=11&value=0",
                          "/article/image_update?id=12&value=1", "/article/mp3_update?id=41&value=0",
                          "/article/video_update?id=21&value=0"}));
    const auto updates = site.requestsFor("/article/update_article_json.html");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].method, "POST");
    EXPECT_EQ(updates[0].param("id"), "7");
    EXPECT_EQ(updates[0].param("title"), "Old title!");
    // The unchanged text is still sent with the update, taken from the article dictionary.
    EXPECT_EQ(updates[0].param("text"), "Old text");
    EXPECT_EQ(site.requestsFor(R"(/article/article_7_json\.html)").size(), 1u);
    ASSERT_EQ(notifications.posted.size(), 1u);
    EXPECT_EQ(notifications.posted[0].name, "NOTIFICATION_KEY_UPDATE");
    EXPECT_EQ(notifications.posted[0].article.value("title", ""), "Old title!");
}

TEST_F(EditorSave, AnEditedArticleSendsItsRemovalsItsNewOrderItsEditedCaptionsAndItsNewItems)
{
    site.setArticle(R"({"id": 7, "title": "Old title"})");
    auto editor = UIArticleEditViewController::make();
    // Three images, one file and two MP3s; the steps below change these.
    editor->setArticleDictionary(ns::Json::parse(R"({"id": 7, "title": "Old title", "text": "",
        "images": [{"id": 11, "text": "gone"}, {"id": 12, "text": "second"}, {"id": 13, "text": "third"}],
        "files": [{"id": 31, "text": "notes"}], "mp3s": [{"id": 41, "text": "song"}, {"id": 42}]})"));
    show(editor);
    auto images = editor->imagesCell();
    auto tileAt = [](const auto& strip, long index) {
        return std::dynamic_pointer_cast<MediaCollectionViewCell>(strip->collectionView()->cellForItemAtIndexPath({0, index}));
    };
    // The first image goes, the last moves to the front, the second's caption is cleared.
    ASSERT_TRUE(tileAt(images, 0));
    // Removing tile 0 drops image 11, which the save sends as image_remove?id=11. Images 12 and 13
    // remain, at indices 0 and 1.
    tileAt(images, 0)->remove();
    settle(0.1);
    auto strip = images->collectionView();
    // Item 1 (image 13) is dragged onto the first tile and dropped, giving the order 13, 12. That
    // is why 13 gets value=0 and 12 gets value=1.
    ASSERT_TRUE(strip->beginInteractiveMovementForItemAtIndexPath({0, 1}));
    const auto first = tileAt(images, 0)->frame();
    // The point lies 10 inside the first tile's frame, so the drop lands on that tile.
    strip->updateInteractiveMovementTargetPosition({first.origin.x + 10, first.origin.y + 10});
    strip->endInteractiveMovement();
    settle(0.1);
    // After the move, tile 1 is image 12, captioned "second". Control-A selects all of it and
    // backspace clears it, which the save sends as image_update?id=12&text= with an empty value.
    auto caption = tileAt(images, 1)->myTextView();
    caption->becomeFirstResponder();
    window.backend->pressKey("a", ui::KeyModifierFlags::Control);
    window.backend->pressKey(ui::KeyCode::DeleteOrBackspace);
    caption->resignFirstResponder();
    // The second recording is removed; a picture and a file are added.
    tileAt(editor->mp3sCell(), 1)->remove();
    auto added = std::make_shared<NSArticleImageObject>();
    added->setImage(picture(24, 12, cg::Color::redColor()));
    // The new picture comes after the two server images, so it is uploaded at value=2.
    images->collectionView()->performBatchUpdates([&] { images->addImageWith(added); }, {});
    auto file = std::make_shared<NSArticleFileObject>();
    file->setFileName("added.txt");
    file->setFileContent(bytesOf("added"));
    // The new file follows server file 31, so it is uploaded at value=1.
    editor->filesCell()->addFileWith(file);
    settle(0.1);
    ASSERT_TRUE(editor->postButton()->isEnabled());
    editor->postButton()->trigger();
    ASSERT_TRUE(waitClosed(editor));

    std::vector<std::string> targets;
    for (auto& request : site.received())
        if (request.method == "GET" && request.path.find("_json.html") == std::string::npos)
            targets.push_back(request.target);
    std::sort(targets.begin(), targets.end());
    // Removed items get no place request, and removals and captions go as GETs next to the places.
    EXPECT_EQ(targets, (std::vector<std::string>{
                           "/article/file_update?id=31&value=0",
                           "/article/image_remove?id=11",
                           "/article/image_update?id=12&text=",
                           "/article/image_update?id=12&value=1",
                           "/article/image_update?id=13&value=0",
                           "/article/mp3_remove?id=42",
                           "/article/mp3_update?id=41&value=0",
                       }));
    const auto imageUploads = site.requestsFor("/article/image_update");
    std::vector<std::string> uploaded;
    for (auto& request : imageUploads)
        if (request.method == "POST")
            uploaded.push_back(request.target);
    EXPECT_EQ(uploaded, (std::vector<std::string>{"/article/image_update?article_id=7&value=2"}));
    const auto fileUploads = site.requestsFor("/article/file_update");
    // One GET for the place of file 31 and one POST for the added file.
    ASSERT_EQ(fileUploads.size(), 2u);
    for (auto& request : fileUploads)
        if (request.method == "POST") {
            EXPECT_EQ(request.target, "/article/file_update?article_id=7&value=1");
            EXPECT_EQ(request.part("filename"), "added.txt");
        }
    EXPECT_EQ(site.requestsFor("/article/update_article_json.html").size(), 1u);
    ASSERT_EQ(notifications.posted.size(), 1u);
    EXPECT_EQ(notifications.posted[0].name, "NOTIFICATION_KEY_UPDATE");
}

TEST_F(EditorSave, AnEditedCaptionGoesOnceItsItemsPlaceIsAnsweredAndTheReloadWaitsForBoth)
{
    // The site writes the whole item on each of the two requests: sent together, the place's
    // write could put the old caption back.
    site.answer("/article/image_update", {200, R"({"result": {"id": 11}})", 0.4});
    auto editor = UIArticleEditViewController::make();
    editor->setArticleDictionary(ns::Json::parse(R"({"id": 7, "images": [{"id": 11, "text": "old"}]})"));
    show(editor);
    auto caption = std::dynamic_pointer_cast<MediaCollectionViewCell>(
        editor->imagesCell()->collectionView()->cellForItemAtIndexPath({0, 0}))->myTextView();
    caption->becomeFirstResponder();
    // The typed text lands after the existing caption, giving "old and new".
    window.backend->typeText(" and new");
    caption->resignFirstResponder();
    editor->postButton()->trigger();
    ASSERT_TRUE(wait([&] { return editor->uploadTasksNum() == 3; })) << "place, caption and article, all counted at once";
    ASSERT_TRUE(waitClosed(editor));

    const auto changes = site.requestsFor("/article/image_update");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].target, "/article/image_update?id=11&value=0");
    EXPECT_EQ(changes[1].param("text"), "old and new");
    // 0.35 is the 0.4 s delay minus slack. The same bound is used for the reload below.
    EXPECT_GE(changes[1].at - changes[0].at, 0.35) << "the caption waits for the place's answer";
    const auto reloads = site.requestsFor(R"(/article/article_7_json\.html)");
    ASSERT_EQ(reloads.size(), 1u);
    EXPECT_GE(reloads[0].at - changes[1].at, 0.35) << "and the reload for the caption's";
}

// How each failure of a save ends.
struct SaveFailure {
    // Shown through SCOPED_TRACE, so a failing expectation names its case.
    const char* name;
    // When true, the editor gets article 42 and the save is an update; when false, it is a
    // creation.
    bool existing;
    const char* failing;     // path pattern
    // The reply given to requests matching failing.
    EditorTestSite::Answer answer;
    bool alert;              // the "Failed" alert shows
    const char* errorPage;   // what "error.html" holds afterwards
    const char* announced;   // the notification posted, "" for none
    // A substring that some captured log line must contain.
    const char* logged;
};

TEST_F(EditorSave, EachFailureEndsTheSaveAsTheUserExpects)
{
    // A refused creation or update writes the reply body to the error page; a refused reload shows
    // the alert but writes no page. Replies that are not JSON show no alert and leave POST off.
    // Only the update case still posts its notification.
    const SaveFailure cases[] = {
        {"creation refused", false, "/article/update_article_json.html", {403, R"({"error":"not login"})"}, true,
            R"({"error":"not login"})", "", "save article failed error: 403"},
        {"creation not JSON", false, "/article/update_article_json.html", {200, "<html>"}, false, "", "", "Error:"},
        {"reload refused", false, R"(/article/article_\d+_json\.html)", {404, R"({"error":"gone"})"}, true, "", "",
            "reload article failed error: 404"},
        {"reload not JSON", false, R"(/article/article_\d+_json\.html)", {200, "garbage"}, false, "", "", "Error:"},
        {"update refused", true, "/article/update_article_json.html", {500, "server trouble"}, true, "server trouble",
            "NOTIFICATION_KEY_UPDATE", "save article failed error: 500"},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.name);
        // A fresh site for each case keeps answers and received requests from carrying over. The
        // shared server is pointed at its port.
        EditorTestSite failingSite;
        PelkServer::shareServer()->setPort(failingSite.port());
        failingSite.answer(failure.failing, failure.answer);
        // Removing the page first means an earlier case's page cannot count for this one.
        ns::FileManager::removeItem(ns::documentsDirectory() + "/error.html");
        notifications.posted.clear();

        auto editor = UIArticleEditViewController::make();
        if (failure.existing)
            editor->setArticleDictionary(ns::Json::parse(R"({"id": 42, "title": "t", "text": ""})"));
        show(editor);
        ns::LogCapture log;
        // save() is called directly, without the button.
        editor->save();
        // An update's end is marked by its notification; a creation's end by an alert or by the
        // overlay going down. The result is not asserted, since the expectations below check each
        // outcome within the 5 s.
        wait([&] {
            return failure.existing ? !notifications.posted.empty()
                                    : !alertShown().is_null() || editor->postingView()->alpha() == 0;
        }, 5);

        EXPECT_EQ(!alertShown().is_null(), failure.alert);
        EXPECT_EQ(errorPage(), failure.errorPage);
        EXPECT_EQ(notifications.posted.empty() ? "" : notifications.posted[0].name, std::string(failure.announced));
        EXPECT_TRUE(log.contains(failure.logged)) << failure.logged;
        if (failure.alert) {
            EXPECT_EQ(alertShown(), ns::Json({{"title", "Failed"}, {"message", false}, {"actions", {"OK"}}}));
            confirmAlert();
            EXPECT_TRUE(editorShown(editor)) << "OK keeps the editor, to be saved again or cancelled";
            EXPECT_EQ(editor->postingView()->alpha(), 0) << "and takes the overlay down";
            EXPECT_TRUE(editor->postButton()->isEnabled()) << "and lets it be saved again";
            // The editor is popped so the next case starts with a new one.
            navigation->popViewControllerAnimated(false);
        } else {
            EXPECT_TRUE(editorShown(editor)) << "the editor stays open";
            EXPECT_EQ(editor->postingView()->alpha(), 0) << "with the overlay down";
            EXPECT_FALSE(editor->postButton()->isEnabled()) << "and POST still off";
            navigation->popViewControllerAnimated(false);
        }
        // Lets the pop finish before this case's site goes out of scope.
        settle(0.3);
    }
}

TEST_F(EditorSave, ARefusedUploadKeepsTheEditorAndItsItemsAndTheNextSaveSendsOnlyWhatIsLeft)
{
    // The second picture is refused once; the first is stored as medium 501.
    site.answer("/article/image_update", {400, R"({"error":"The image must be a JPEG or PNG picture."})", 0, 1, "value=1"});
    // The stored picture's answer names medium 501 with its caption. That id is how the editor
    // turns the local picture into a server item.
    site.answer("/article/image_update", {200, R"({"result": {"id": 501, "text": "kept"}})", 0, 1, "value=0"});
    site.setArticle(R"({"id": 42, "title": "Two pictures", "images": [{"id": 501, "text": "kept"}]})");
    auto editor = typeTitle(show(UIArticleEditViewController::make()), "Two pictures");
    auto images = editor->imagesCell();
    // Two pictures added in order, so they are uploaded at places 0 and 1; their widths and
    // captions tell them apart.
    for (auto [width, caption] : {std::pair{40, "kept"}, std::pair{30, "refused"}}) {
        auto item = std::make_shared<NSArticleImageObject>();
        item->setImage(picture(width, 20, cg::Color::redColor()));
        item->setText(caption);
        images->collectionView()->performBatchUpdates([&] { images->addImageWith(item); }, {});
    }
    settle();
    ns::LogCapture log;
    editor->postButton()->trigger();
    ASSERT_TRUE(wait([&] { return !alertShown().is_null(); })) << "the refused upload is reported";
    EXPECT_EQ(alertShown(), ns::Json({{"title", "Failed"}, {"message", false}, {"actions", {"OK"}}}));
    EXPECT_TRUE(log.contains("post image error:400"));
    // The creation succeeded, so its notification goes out even though an upload failed.
    ASSERT_EQ(notifications.posted.size(), 1u) << "the created article is announced all the same";
    EXPECT_EQ(notifications.posted[0].name, "NOTIFICATION_KEY_NEW_ARTICLE");
    confirmAlert();
    EXPECT_TRUE(editorShown(editor)) << "the editor stays with what was entered";
    EXPECT_EQ(editor->postingView()->alpha(), 0);
    EXPECT_TRUE(editor->postButton()->isEnabled());
    EXPECT_EQ(editor->titleField()->text(), "Two pictures");
    ASSERT_TRUE(images->imagesArray());
    ASSERT_EQ(images->imagesArray()->size(), 2u);
    // The uploaded picture now holds the answer's dictionary, so the next save treats it as item
    // 501 and sends only its place.
    EXPECT_EQ(ns::jsonIntegerValue((*(*images->imagesArray())[0]->imageDictionary())["id"]), 501) << "uploaded: a server item now";
    EXPECT_FALSE((*images->imagesArray())[1]->imageDictionary()) << "refused: still to upload";
    EXPECT_EQ((*images->imagesArray())[1]->text(), "refused");

    // The second save updates article 42 (id=42 in the query), sends place 0 for item 501, and
    // uploads the refused picture again at place 1.
    editor->postButton()->trigger();
    ASSERT_TRUE(waitClosed(editor)) << "a save whose requests all succeed closes the editor";
    std::vector<std::string> articles;
    for (auto& request : site.requestsFor("/article/update_article_json.html"))
        articles.push_back(request.target);
    EXPECT_EQ(articles, (std::vector<std::string>{"/article/update_article_json.html", "/article/update_article_json.html?id=42"}))
        << "one creation, then an update of that article";
    std::vector<std::string> uploads, places;
    std::string resent; // the caption of the second save's upload
    for (auto& request : site.requestsFor("/article/image_update")) {
        (request.method == "POST" ? uploads : places).push_back(request.target);
        // The first save sends two uploads, so the third POST belongs to the second save; its
        // caption part is recorded.
        if (request.method == "POST" && uploads.size() == 3)
            resent = request.part("text");
    }
    // Sorting puts the first save's two uploads in a fixed order. The third has the same target as
    // one of them.
    std::sort(uploads.begin(), uploads.end()); // the first save's two go at once
    EXPECT_EQ(uploads, (std::vector<std::string>{"/article/image_update?article_id=42&value=0",
                           "/article/image_update?article_id=42&value=1", "/article/image_update?article_id=42&value=1"}))
        << "only the refused picture goes again";
    EXPECT_EQ(resent, "refused");
    EXPECT_EQ(places, (std::vector<std::string>{"/article/image_update?id=501&value=0"})) << "the stored one gets its place";
    ASSERT_EQ(notifications.posted.size(), 2u);
    EXPECT_EQ(notifications.posted[1].name, "NOTIFICATION_KEY_UPDATE");
}

TEST_F(EditorSave, ARefusedCreationKeepsWhatWasEnteredAndTheNextSaveCreatesTheArticleOnce)
{
    // The creation is refused once, so the second save's creation succeeds.
    site.answer("/article/update_article_json.html", {403, R"({"error":"not login"})", 0, 1});
    auto editor = typeTitle(show(UIArticleEditViewController::make()), "Kept title");
    auto item = std::make_shared<NSArticleImageObject>();
    item->setImage(picture(12, 12, cg::Color::blueColor()));
    auto images = editor->imagesCell();
    images->collectionView()->performBatchUpdates([&] { images->addImageWith(item); }, {});
    settle();
    editor->postButton()->trigger();
    ASSERT_TRUE(wait([&] { return !alertShown().is_null(); }));
    confirmAlert();
    EXPECT_TRUE(editorShown(editor)) << "OK does not throw away what was typed and picked";
    EXPECT_EQ(editor->titleField()->text(), "Kept title");
    ASSERT_EQ(images->imagesArray()->size(), 1u);
    EXPECT_TRUE(notifications.posted.empty());
    // Uploads need an article id, and the refused creation gave none.
    EXPECT_TRUE(site.requestsFor("/article/image_update").empty()) << "nothing uploaded without an article";

    ASSERT_TRUE(editor->postButton()->isEnabled());
    editor->postButton()->trigger();
    ASSERT_TRUE(waitClosed(editor));
    const auto created = site.requestsFor("/article/update_article_json.html");
    ASSERT_EQ(created.size(), 2u);
    // The second attempt is also a creation, with no id in the query.
    EXPECT_EQ(created[1].target, "/article/update_article_json.html");
    EXPECT_EQ(created[1].param("title"), "Kept title");
    EXPECT_EQ(site.requestsFor("/article/image_update").size(), 1u);
    ASSERT_EQ(notifications.posted.size(), 1u);
    EXPECT_EQ(notifications.posted[0].name, "NOTIFICATION_KEY_NEW_ARTICLE");
}

TEST_F(EditorSave, IdsOfTheArticleAndItsMediaTravelEncodedInEveryQuery)
{
    // The ids hold characters that mean something inside a query (&, =, space, ?, #). Each must
    // come back whole once the site decodes it.
    site.setArticle(R"({"id": "7&x=1"})");
    auto editor = UIArticleEditViewController::make();
    editor->setArticleDictionary(ns::Json::parse(R"({"id": "7&x=1", "title": "t", "text": "",
        "images": [{"id": "11&a", "text": "gone"}, {"id": "12 b?", "text": "old"}], "files": [{"id": "31#"}]})"));
    show(editor);
    auto images = editor->imagesCell();
    std::dynamic_pointer_cast<MediaCollectionViewCell>(images->collectionView()->cellForItemAtIndexPath({0, 0}))->remove();
    settle(0.1);
    (*images->imagesArray())[0]->setText("new");
    (*images->imagesArray())[0]->setTextChanged(true);
    auto added = std::make_shared<NSArticleImageObject>();
    added->setImage(picture(8, 8, cg::Color::redColor()));
    images->collectionView()->performBatchUpdates([&] { images->addImageWith(added); }, {});
    settle();
    editor->postButton()->trigger();
    ASSERT_TRUE(waitClosed(editor));

    std::map<std::string, std::string> ids; // what each kind of request named, decoded
    for (auto& request : site.received()) {
        SCOPED_TRACE(request.target);
        // rfind from position 0 tests whether the path starts with the reload prefix.
        if (request.method == "GET" && request.path.rfind("/article/article_", 0) == 0)
            continue; // the reload, encoded already
        // A POST on an image path is the picture upload and any other POST is the article save. A
        // GET is a removal, a caption when it has text, and a place otherwise.
        const char* kind = request.method == "POST" ? (request.path.find("image") != std::string::npos ? "upload" : "article")
                           : request.path.find("_remove") != std::string::npos ? "removal"
                           : request.params.count("text") ? "caption" : "place";
        // Uploads name the article under article_id; every other request names its own item under
        // id.
        const std::string id = request.param(request.params.count("article_id") ? "article_id" : "id");
        ids[std::string(kind) + (request.path.find("file") != std::string::npos ? " of a file" : "")] = id;
        // A raw space or '#' in the target would cut the query short or split it.
        EXPECT_EQ(request.target.find(' '), std::string::npos) << "nothing unescaped";
        EXPECT_EQ(request.target.find('#'), std::string::npos);
    }
    // Image 11 was removed, image 12 got its place and its caption, and file 31 its place. The
    // article save and the picture upload both name article "7&x=1".
    EXPECT_EQ(ids, (std::map<std::string, std::string>{{"article", "7&x=1"}, {"upload", "7&x=1"}, {"removal", "11&a"},
                       {"place", "12 b?"}, {"caption", "12 b?"}, {"place of a file", "31#"}}));
}

TEST_F(EditorSave, AnEditorThatEndsWithoutUploadingRemovesItsVideoCopiesButNeverThePickedFiles)
{
    // Real movies: one picked from a folder of its own, one the user keeps in Documents.
    const std::string folder = av::test::makeTemporaryFolder();
    const std::string picked = folder + "/clip.mp4";
    const std::string own = ns::documentsDirectory() + "/own.mp4";
    av::test::MovieSpec spec;
    spec.container = "mp4";
    spec.width = 64;
    spec.height = 48;
    av::test::makeMovie(picked, spec);
    av::test::makeMovie(own, spec);
    // Every video upload is refused, so the save that tries them fails and the editor keeps its
    // local copies.
    site.answer("/article/video_update", {400, R"({"error":"The video must be an MP4 file."})"});

    // The first pass cancels straight after picking; the second cancels after a failed save. Both
    // must remove the copies and keep the originals.
    for (const bool saveFirst : {false, true}) {
        SCOPED_TRACE(saveFirst ? "cancelled after a failed save" : "cancelled at once");
        auto editor = typeTitle(show(UIArticleEditViewController::make()), "Movies");
        auto videos = editor->videosCell();
        ASSERT_TRUE(videos);
        ui::DocumentPickerViewController picker({"mp4"}, ui::DocumentPickerMode::Import);
        videos->didPickDocumentsAtURLs(picker, {"file://" + picked, "file://" + own});
        settle();
        ASSERT_EQ(videos->videosArray()->size(), 2u);
        std::vector<std::string> copies;
        for (auto& item : *videos->videosArray()) {
            copies.push_back(item->videoFile().value_or(""));
            EXPECT_TRUE(ns::FileManager::fileExists(copies.back()));
            // A movie already in Documents is still copied, so removing the copy never touches the
            // user's file.
            EXPECT_NE(copies.back(), own) << "a copy, not the user's file";
        }
        if (saveFirst) {
            editor->postButton()->trigger();
            ASSERT_TRUE(wait([&] { return !alertShown().is_null(); }));
            confirmAlert();
            for (auto& copy : copies)
                EXPECT_TRUE(ns::FileManager::fileExists(copy)) << "kept for the next save: " << copy;
        }
        editor->cancel();
        settle();
        EXPECT_FALSE(editorShown(editor));
        for (auto& copy : copies)
            EXPECT_FALSE(ns::FileManager::fileExists(copy)) << copy;
        EXPECT_TRUE(ns::FileManager::fileExists(picked)) << "the picked files stay";
        EXPECT_TRUE(ns::FileManager::fileExists(own));
    }
    // The temporary folder holding the picked movie is removed once both passes are done.
    std::filesystem::remove_all(folder);
}

TEST_F(EditorSave, EachMediumUploadsItsPartsAndLogsUnderItsName)
{
    const std::string article = "42";
    auto editor = show(UIArticleEditViewController::make());
    const std::string videoPath = ns::documentsDirectory() + "/clip.mp4";
    ASSERT_TRUE(ns::FileManager::writeData(videoPath, bytesOf("not really a movie"), true));

    auto image = std::make_shared<NSArticleImageObject>();
    image->setImage(picture(20, 10, cg::Color::greenColor()));
    image->setText("A caption & more");
    auto video = std::make_shared<NSArticleVideoObject>();
    video->setVideoFile(videoPath);
    video->setThumbnail(picture(16, 9, cg::Color::blackColor()));
    // 3.6 s becomes "4", as checked below.
    video->setDuration(3.6f);
    video->setLatitude("+48.8577");
    video->setLongitude("+002.2950");
    // An empty altitude is left out of the body, and so is the MP3's empty text set below.
    video->setAltitude("");
    auto file = std::make_shared<NSArticleFileObject>();
    file->setFileName("Trip notes #1.txt");
    file->setFileContent(bytesOf("notes"));
    auto mp3 = std::make_shared<NSArticleMP3Object>();
    mp3->setFileName("song.mp3");
    mp3->setMp3Content(bytesOf("ID3 sound"));
    mp3->setDuration(75);
    mp3->setText("");

    ns::LogCapture log;
    // Each call names its place and the article id. The place goes into the query as value.
    editor->uploadImage(image, 3, article);
    editor->uploadVideo(video, 0, article);
    editor->uploadFile(file, 1, article);
    editor->uploadMP3(mp3, 2, article);
    // The count rises during each call, before any answer arrives, so all four are counted
    // straight after the calls return.
    EXPECT_EQ(editor->uploadTasksNum(), 4) << "raised before each request";
    ASSERT_TRUE(wait([&] { return editor->uploadTasksNum() == 0; }));
    settle();

    // Returns an empty request when none arrived, so the checks that follow fail instead of
    // reading past the end.
    auto one = [&](const std::string& path) {
        auto requests = site.requestsFor(path);
        EXPECT_EQ(requests.size(), 1u) << path;
        return requests.empty() ? testsupport::HttpRequest() : requests[0];
    };
    const auto imageUpload = one("/article/image_update");
    EXPECT_EQ(imageUpload.target, "/article/image_update?article_id=42&value=3");
    EXPECT_EQ(jpegSize(imageUpload.part("image")), cg::Size(20, 10));
    EXPECT_EQ(imageUpload.part("text"), "A caption & more");

    const auto videoUpload = one("/article/video_update");
    EXPECT_EQ(videoUpload.target, "/article/video_update?article_id=42&value=0");
    EXPECT_EQ(videoUpload.filename("video"), "video.mp4");
    EXPECT_EQ(videoUpload.part("video"), "not really a movie") << "the whole file";
    EXPECT_EQ(videoUpload.filename("thumbnail"), "thumbnail.jpg");
    EXPECT_EQ(jpegSize(videoUpload.part("thumbnail")), cg::Size(16, 9));
    EXPECT_EQ(videoUpload.part("duration"), "4") << "whole seconds, rounded as %.0f does";
    EXPECT_EQ(videoUpload.part("latitude"), "+48.8577");
    EXPECT_EQ(videoUpload.part("longitude"), "+002.2950");
    EXPECT_FALSE(videoUpload.hasPart("altitude")) << "an empty location text is left out";
    EXPECT_FALSE(videoUpload.hasPart("text"));
    // A video upload that succeeds deletes the local file it read.
    EXPECT_FALSE(ns::FileManager::fileExists(videoPath)) << "the local copy goes once the server has it";

    const auto fileUpload = one("/article/file_update");
    EXPECT_EQ(fileUpload.target, "/article/file_update?article_id=42&value=1");
    // The file part always carries the name "file.dat"; the real name goes in its own part, '#'
    // and spaces included.
    EXPECT_EQ(fileUpload.filename("file"), "file.dat");
    EXPECT_EQ(fileUpload.part("file"), "notes");
    EXPECT_EQ(fileUpload.part("filename"), "Trip notes #1.txt");

    const auto mp3Upload = one("/article/mp3_update");
    EXPECT_EQ(mp3Upload.target, "/article/mp3_update?article_id=42&value=2");
    // The MP3 part is named "abc", with the file name "abc.mp3".
    EXPECT_EQ(mp3Upload.filename("abc"), "abc.mp3");
    EXPECT_EQ(mp3Upload.part("abc"), "ID3 sound");
    EXPECT_EQ(mp3Upload.part("duration"), "75");
    EXPECT_EQ(mp3Upload.part("filename"), "song.mp3");
    EXPECT_FALSE(mp3Upload.hasPart("text"));

    EXPECT_TRUE(log.contains("upload image result:"));
    EXPECT_TRUE(log.contains("upload video result:"));
    size_t fileResults = 0;
    for (auto& line : log.lines())
        fileResults += line.rfind("upload file result:", 0) == 0;
    EXPECT_EQ(fileResults, 2u) << "files and MP3s report with the file texts";
    EXPECT_EQ(errorPage(), "") << "nothing failed";
}

TEST_F(EditorSave, AFailedUploadKeepsItsVideoAndWritesTheErrorPageAFailedRemovalDoesNot)
{
    // The video upload is refused after 0.35 s, which gives progress lines time to be logged
    // before the answer.
    site.answer("/article/video_update", {500, "upload broke", 0.35});
    site.answer("/article/image_remove", {500, "removal broke"});
    auto editor = show(UIArticleEditViewController::make());
    const std::string videoPath = ns::documentsDirectory() + "/kept.mp4";
    ASSERT_TRUE(ns::FileManager::writeData(videoPath, bytesOf("movie"), true));
    auto video = std::make_shared<NSArticleVideoObject>();
    video->setVideoFile(videoPath);

    ns::LogCapture log;
    editor->uploadVideo(video, 0, "42");
    ASSERT_TRUE(wait([&] { return editor->uploadTasksNum() == 0; }));
    // A failed upload keeps the local video, ready for another save.
    EXPECT_TRUE(ns::FileManager::fileExists(videoPath));
    EXPECT_EQ(errorPage(), "upload broke");
    EXPECT_TRUE(log.contains("post video error:500"));
    EXPECT_TRUE(log.contains("upload video progress:")) << "reported while the upload waited for its answer";
    for (auto& line : log.lines())
        if (line.rfind("upload video progress:", 0) == 0) {
            // Progress is logged as a percentage with three decimals, for example "upload video
            // progress:42.000%".
            EXPECT_TRUE(std::regex_match(line, std::regex(R"(upload video progress:\d+\.\d{3}%)"))) << line;
        }

    // The image removal is refused while the video removal meets no configured answer; the log
    // checks below show the first failing and the second succeeding.
    editor->removeServerImage(ns::Json::parse(R"({"id": 11})"));
    editor->removeServerVideo(ns::Json::parse(R"({"id": 21})"));
    ASSERT_TRUE(wait([&] { return editor->uploadTasksNum() == 0; }));
    settle();
    EXPECT_EQ(errorPage(), "upload broke") << "a removal never writes the error page";
    EXPECT_TRUE(log.contains("remove image failed."));
    EXPECT_TRUE(log.contains("remove video success."));
    EXPECT_EQ(site.requestsFor("/article/image_remove")[0].target, "/article/image_remove?id=11");
}

TEST_F(EditorSave, CaptionsTravelEncodedAndAClearedCaptionIsSentEmpty)
{
    auto editor = show(UIArticleEditViewController::make());
    // An empty caption is still sent, as "text=" with an empty value.
    editor->updateServerImageText("", "11");
    editor->updateServerMP3Text("Fish & chips 100% ü", "41");
    // A file's place goes as a GET with value=3.
    editor->updateServerFileSort("3", "31");
    // Waits until all three requests have arrived and none is still counted.
    ASSERT_TRUE(wait([&] { return site.received().size() == 3 && editor->uploadTasksNum() == 0; }));
    const auto image = site.requestsFor("/article/image_update");
    ASSERT_EQ(image.size(), 1u);
    EXPECT_EQ(image[0].target, "/article/image_update?id=11&text=");
    const auto mp3 = site.requestsFor("/article/mp3_update");
    ASSERT_EQ(mp3.size(), 1u);
    EXPECT_EQ(mp3[0].param("text"), "Fish & chips 100% ü");
    // The caption is decoded back whole, and the id is still read correctly after it.
    EXPECT_EQ(mp3[0].param("id"), "41") << "the ampersand of the caption does not split the query";
    EXPECT_EQ(site.requestsFor("/article/file_update")[0].target, "/article/file_update?id=31&value=3");
}

TEST_F(EditorSave, HandedOverContentCreatesItsArticleAndThenSavesItAsAnExistingOne)
{
    site.answer("/article/update_article_json.html", {200, R"({"id": 42, "title": "Pre"})"});
    // The flag is true here, the auto-send case, unlike the handed-over test above.
    auto editor = UIArticleEditViewController::make({picture(8, 8, cg::Color::redColor())}, "Pre", "text", true);
    // Creates the article from the handed-over title and text. The id in the reply is stored in
    // the editor's article dictionary.
    editor->createArticleForPre();
    ASSERT_TRUE(wait([&] { return !notifications.posted.empty(); }));
    EXPECT_EQ(notifications.posted[0].name, "NOTIFICATION_KEY_NEW_ARTICLE");
    ASSERT_TRUE(editor->articleDictionary());
    EXPECT_EQ(ns::jsonIntegerValue((*editor->articleDictionary())["id"]), 42);
    const auto created = site.requestsFor("/article/update_article_json.html");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].target, "/article/update_article_json.html");
    EXPECT_EQ(created[0].param("title"), "Pre");
    EXPECT_EQ(created[0].param("text"), "text");

    // The appearance step runs again and the auto-send flag saves the article as an existing
    // one: its handed-over picture is uploaded to it.
    ASSERT_TRUE(wait([&] { return site.requestsFor("/article/image_update").size() == 1; }));
    EXPECT_EQ(site.requestsFor("/article/image_update")[0].param("article_id"), "42");
    ASSERT_TRUE(wait([&] { return notifications.posted.size() == 2; }));
    EXPECT_EQ(notifications.posted[1].name, "NOTIFICATION_KEY_UPDATE");
    // The later save is an update of article 42, not a second creation.
    EXPECT_EQ(site.requestsFor("/article/update_article_json.html").back().param("id"), "42");
}

// Camera-sized pictures, a movie and a large file: their JPEGs, reads and bodies are made off
// the main thread, and the count covers an upload from the moment the save asks for it, so the
// reload still waits for uploads whose bodies take longer than its first sleep to build.
TEST_F(EditorSave, ASaveOfCameraPicturesAMovieAndALargeFileNeverHoldsTheWindow)
{
    // 32 MiB, large enough that reading it and building its body take noticeable time.
    constexpr size_t large = 32u << 20;
    std::string content(large, '\0');
    // Each byte comes from its index, so the content varies along the file and a dropped or
    // shuffled chunk would not compare equal.
    for (size_t i = 0; i < large; ++i)
        content[i] = char((i * 2654435761u) >> 24);
    const std::string moviePath = ns::documentsDirectory() + "/long.mp4";
    // The same bytes serve as the movie on disk and, below, as the file's content.
    ASSERT_TRUE(ns::FileManager::writeString(moviePath, content, true));

    site.setArticle(R"({"id": 7, "title": "Holiday"})");
    auto editor = UIArticleEditViewController::make();
    // Image 11 gets a place request next to the three uploads. The loop below counts only requests
    // with an image part, which gives 3.
    editor->setArticleDictionary(ns::Json::parse(R"({"id": 7, "title": "Holiday", "text": "", "images": [{"id": 11}]})"));
    show(editor);
    auto images = editor->imagesCell();
    const cg::Color colours[] = {cg::Color::redColor(), cg::Color::greenColor(), cg::Color::blueColor()};
    images->collectionView()->performBatchUpdates([&] {
        for (const auto& colour : colours) {
            auto photo = std::make_shared<NSArticleImageObject>();
            // 4032×3024, a camera-sized picture, so building its JPEG takes real time.
            photo->setImage(picture(4032, 3024, colour));
            images->addImageWith(photo);
        }
    }, {});
    auto movie = std::make_shared<NSArticleVideoObject>();
    movie->setVideoFile(moviePath);
    editor->videosCell()->addVideoItemWith(movie);
    // The thumbnail is set by hand because these bytes hold no frame to take one from.
    movie->setThumbnail(picture(1920, 1080, cg::Color::whiteColor())); // no frame in this "movie"
    auto file = std::make_shared<NSArticleFileObject>();
    file->setFileName("archive.bin");
    file->setFileContent(ns::Bytes(content.begin(), content.end()));
    editor->filesCell()->addFileWith(file);
    settle(0.1);
    ASSERT_TRUE(editor->postButton()->isEnabled());

    // Records how long the main thread is blocked; stop() returns the longest block in seconds.
    testsupport::MainThreadHolds holds;
    editor->postButton()->trigger();
    // 120 s allows for building and sending the large bodies.
    ASSERT_TRUE(waitClosed(editor, 120));
    const double longest = holds.stop();
    // The limit is scaled by the test time scale.
    EXPECT_LT(longest, 0.1 * testsupport::timeScale()) << "the main thread was held " << longest << " s";

    const auto pictures = site.requestsFor("/article/image_update");
    const auto reloads = site.requestsFor(R"(/article/article_7_json\.html)");
    ASSERT_EQ(reloads.size(), 1u);
    size_t uploaded = 0;
    for (const auto& request : pictures) {
        // Every image request, place or upload alike, reaches the site before the reload.
        EXPECT_LT(request.at, reloads[0].at) << request.target;
        if (request.hasPart("image")) {
            ++uploaded;
            EXPECT_EQ(jpegSize(request.part("image")), cg::Size(4032, 3024));
        }
    }
    EXPECT_EQ(uploaded, 3u);
    const auto movies = site.requestsFor("/article/video_update");
    ASSERT_EQ(movies.size(), 1u);
    EXPECT_LT(movies[0].at, reloads[0].at);
    EXPECT_TRUE(movies[0].part("video") == content) << "the whole movie, byte for byte";
    EXPECT_EQ(jpegSize(movies[0].part("thumbnail")), cg::Size(1920, 1080));
    const auto files = site.requestsFor("/article/file_update");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_LT(files[0].at, reloads[0].at);
    EXPECT_TRUE(files[0].part("file") == content) << "the whole file, byte for byte";
    EXPECT_EQ(files[0].part("filename"), "archive.bin");
}

} // namespace
