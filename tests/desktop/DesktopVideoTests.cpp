// A phone's portrait movie in the real window with real X input: the editor's video add tile,
// "Photo", a 720 x 1280 MOV picked in the GTK file chooser, converted (to 360 x 640, the width
// that once crashed the first frame's scaler), shown as a tile, and POST: the site holds its MP4.
#include "DesktopHarness.h"

#include "article/edit/UIArticleEditVideosTableViewCell.h"
#include "article/edit/UIArticleEditViewController.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "server/client/PelkServer.h"

#include <cstdlib>
#include <filesystem>

namespace {

class DesktopVideo : public DesktopTest {};

TEST_F(DesktopVideo, PortraitMovieFromPhotoIsConvertedAddedAndSavedAsMp4)
{
    auto folder = std::filesystem::path(PELK_BINARY_DIR) / "test-output" / "desktop";
    std::filesystem::create_directories(folder);
    const std::string movie = (folder / "portrait.mov").string();
    const std::string make = "/usr/bin/ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                             "testsrc=duration=2:size=720x1280:rate=30 -f lavfi -i sine=frequency=440:duration=2 "
                             "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -f mov '" + movie + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;

    e2eSignUp(e2eUniqueEmail("portrait"), "desktop-pass-1");
    auto created = e2ePost("/article/update_article_json.html", {{"title", "Portrait movie"}, {"text", "from the phone"}});
    ASSERT_TRUE(created.json()) << created.error.value_or("");
    const long long article = ns::jsonIntegerValue((*created.json())["id"]);

    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(waitFor([&] { return PelkServer::shareServer()->currentUser() != nullptr; })) << "not signed in";
    ASSERT_NO_FATAL_FAILURE(clickFirstOwnArticleDetail());

    // The video strip's add tile, scrolled into the window by the wheel when it lies below.
    std::shared_ptr<UIArticleEditViewController> editor;
    ASSERT_TRUE(waitFor([&] {
        editor = std::dynamic_pointer_cast<UIArticleEditViewController>(visibleController());
        return editor && !window().needsDisplay();
    })) << "no editor";
    auto table = editor->tableView();
    auto addTile = [&]() -> std::shared_ptr<ui::CollectionViewCell> {
        auto strip = editor->videosCell();
        if (!strip || !strip->window())
            return nullptr;
        auto collection = strip->collectionView();
        long last = collection->numberOfItemsInSection(0) - 1;
        return last < 0 ? nullptr : collection->cellForItemAtIndexPath({0, last});
    };
    auto inWindow = [&](const ui::View& view) {
        return window().bounds().contains(view.convertRectTo(view.bounds(), nullptr));
    };
    for (int turn = 0; turn < 20; ++turn) {
        if (waitFor([&] { auto add = addTile(); return add && inWindow(*add) && !window().needsDisplay(); }, 2))
            break;
        wheel(pointOf(*table), 2);
    }
    auto add = addTile();
    ASSERT_TRUE(add && inWindow(*add)) << "the video strip's add tile never showed in the window";
    click(pointOf(*add));

    std::shared_ptr<ui::AlertController> alert;
    std::shared_ptr<ui::Button> photo;
    ASSERT_TRUE(waitFor([&] {
        alert = std::dynamic_pointer_cast<ui::AlertController>(visibleController());
        if (!alert)
            return false;
        for (auto& action : alert->actions())
            if (action->title() == "Photo")
                photo = alert->buttonForAction(action.get());
        return photo && !window().needsDisplay();
    })) << "no Photo or File choice";
    EXPECT_EQ(alert->message().value_or(""), "Select video from photos or file?");
    click(pointOf(*photo));

    // The photo library on the desktop is GTK's file chooser.
    ASSERT_NO_FATAL_FAILURE(pickFile("Choose a Movie", movie));

    // Converted, then shown as a tile with its upright first frame.
    auto strip = editor->videosCell();
    ASSERT_TRUE(waitFor([&] { return strip->videosArray() && strip->videosArray()->size() == 1 && !window().needsDisplay(); }, 120))
        << "the movie was never added";
    auto item = strip->videosArray()->front();
    ASSERT_TRUE(item->thumbnail()) << "no first frame";
    EXPECT_EQ(item->videoSize(), cg::Size(360, 640));
    ASSERT_TRUE(item->videoFile());
    EXPECT_EQ(std::filesystem::path(*item->videoFile()).filename(), "portrait.mov");
    screenshot("portrait-movie-added");

    auto bar = editor->navigationController()->navigationBar();
    ASSERT_TRUE(waitFor([&] { return editor->postButton()->isEnabled() && !window().needsDisplay(); })) << "POST is not enabled";
    click(pointOf(*bar, {bar->bounds().width() - 30, bar->bounds().midY()}));
    ASSERT_TRUE(waitFor([&] { return visibleController() != editor; }, 120)) << "the save did not close the editor";

    auto json = e2eGet("/article/article_" + std::to_string(article) + "_json.html").json();
    ASSERT_TRUE(json && json->is_object());
    auto videos = json->value("videos", ns::Json::array());
    ASSERT_EQ(videos.size(), 1u) << json->dump();
    EXPECT_EQ(ns::jsonIntegerValue(videos[0]["video_width"]), 360);
    EXPECT_EQ(ns::jsonIntegerValue(videos[0]["video_height"]), 640);
    EXPECT_TRUE(videos[0]["video"].get<std::string>().ends_with(".mp4"));
    EXPECT_FALSE(std::filesystem::exists(*item->videoFile())) << "the uploaded copy stays in Documents";
}

}
