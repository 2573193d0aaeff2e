// A phone's portrait movie in the real window with real X input: the editor's video add tile,
// "Photo", a 720 x 1280 MOV picked in the GTK file chooser, converted (to 360 x 640, the width
// that once crashed the first frame's scaler), shown as a tile, and POST: the site holds its MP4.
// A long movie's first play in an article: fetched, copied into current.mp4 and played while
// the window keeps answering and memory stays far below the movie's size.
#include "DesktopHarness.h"

#include "article/edit/UIArticleEditVideosTableViewCell.h"
#include "article/edit/UIArticleEditViewController.h"
#include "article/list/UIArticleListTableViewController.h"
#include "article/view/UIArticleVideoTableViewCell.h"
#include "article/view/UIArticleViewController.h"
#include "platform/foundation/FileManager.h"
#include "tests/support/ProcessStatus.h"
#include "tests/support/MainThreadHolds.h"
#include "tests/support/TimeScale.h"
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
#include "server/cache/PelkCache.h"
#include "server/cache/PelkRequestManager.h"
#include "server/client/PelkServer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class DesktopVideo : public DesktopTest {};

ns::Bytes fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    return ns::Bytes(bytes.begin(), bytes.end());
}

// The first play of a long movie copied its body in memory and wrote current.mp4 on the main
// thread: with 160 MB the window froze for seconds, and memory grew by twice the movie.
TEST_F(DesktopVideo, FirstPlayOfALongMovieKeepsTheWindowAnsweringAndMemoryLow)
{
    auto folder = std::filesystem::path(PELK_BINARY_DIR) / "test-output" / "desktop";
    std::filesystem::create_directories(folder);
    const std::string movie = (folder / "long.mp4").string();
    const std::string thumb = (folder / "long.jpg").string();
    // 20 s of 720p at a constant 32 Mbit/s: about 80 MB, a long movie's weight in a short time.
    const std::string make = "/usr/bin/ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                             "testsrc=duration=20:size=1280x720:rate=30 -c:v libx264 -preset ultrafast "
                             "-b:v 32M -minrate 32M -maxrate 32M -bufsize 4M -x264-params nal-hrd=cbr:filler=1 "
                             "-pix_fmt yuv420p -movflags +faststart '" + movie + "' && /usr/bin/ffmpeg -nostdin "
                             "-hide_banner -loglevel error -y -i '" + movie + "' -frames:v 1 '" + thumb + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const auto size = std::filesystem::file_size(movie);
    ASSERT_GT(size, 60u << 20) << "the movie came out too small to show anything";

    e2eSignUp(e2eUniqueEmail("longplay"), "desktop-pass-1");
    const std::string title = "Long movie " + std::to_string(::getpid());
    auto created = e2ePost("/article/update_article_json.html", {{"title", title}, {"text", "ten minutes of it"}});
    ASSERT_TRUE(created.json()) << created.error.value_or("");
    const std::string article = std::to_string(ns::jsonIntegerValue((*created.json())["id"]));
    auto uploaded = e2eUpload("article/video_update?article_id=" + article + "&value=0",
        {{"video.mp4", fileBytes(movie)}, {"thumbnail.jpg", fileBytes(thumb)}, {"duration", std::string("20")},
            {"text", std::string("the long one")}});
    ASSERT_TRUE(uploaded.json()) << uploaded.error.value_or("");

    ASSERT_NO_FATAL_FAILURE(launch());
    auto list = openList(0);
    ASSERT_TRUE(list);
    long row = -1;
    for (size_t i = 0; i < list->articlesArray().size() && row < 0; ++i)
        if (list->articlesArray()[i].value("title", std::string()) == title)
            row = long(i);
    ASSERT_GE(row, 0) << "the new article is not on the first page";
    auto table = list->tableView();
    table->scrollToRowAtIndexPath({row, 0}, ui::TableViewScrollPosition::Top, false);
    ASSERT_TRUE(waitFor([&] { return table->cellForRowAtIndexPath({row, 0}) && !window().needsDisplay(); }));
    auto rect = table->rectForRowAtIndexPath({row, 0});
    click(pointOf(*table, {rect.midX(), rect.midY()}));

    std::shared_ptr<UIArticleVideoTableViewCell> video;
    ASSERT_TRUE(waitFor([&] {
        video = find<UIArticleVideoTableViewCell>([](auto& cell) { return cell.window() != nullptr; });
        return video && video->thumbnailImageView()->image() && !window().needsDisplay();
    })) << "no video row with its thumbnail";
    std::filesystem::remove(UIArticleVideoTableViewCell::currentVideoPath());

    // A first play: nothing of the movie in the cache or in Documents.
    const auto address = video->videoDictionary().value("video", std::string());
    PelkRequestManager::defaultPelkRequestManager().removeCacheForUrl(address);
    std::filesystem::remove(UIArticleVideoTableViewCell::currentVideoPath());
    const std::string body = PelkCache::sharePelkCache().getFileForHash(PelkCache::sharePelkCache().hashForKey(address), false) + ".dat";

    testsupport::resetPeakResident(); // the peak starts again from here
    const long before = testsupport::statusKilobytes("VmRSS:");
    click(pointOf(*video->thumbnailImageView()));
    ASSERT_TRUE(waitFor([&] { return video->actView()->isAnimating(); })) << "nothing shows that the movie is coming";
    // The download runs under the spinner; what used to hold the window came once it was in:
    // the body copied, then written again to current.mp4. The holds are counted from the time
    // the body is nearly all on disk (its temporary beside the entry, or the entry itself).
    const auto entryFolder = std::filesystem::path(body).parent_path();
    const std::string stem = "." + std::filesystem::path(body).filename().string();
    auto nearlyIn = [&] {
        std::error_code error;
        if (std::filesystem::exists(body, error))
            return true;
        for (const auto& item : std::filesystem::directory_iterator(entryFolder, error))
            if (item.path().filename().string().rfind(stem, 0) == 0 && item.file_size(error) >= size / 20 * 19)
                return true;
        return false;
    };
    ASSERT_TRUE(waitFor(nearlyIn, 120)) << "the movie never reached the cache";
    testsupport::MainThreadHolds holds(0.02);
    ASSERT_TRUE(waitFor([&] { return video->player() != nullptr; }, 120)) << "no player";
    const long fetchedPeak = (testsupport::statusKilobytes("VmHWM:") - before) / 1024;
    ASSERT_TRUE(waitFor([&] {
        return video->player()->timeControlStatus() == av::Player::TimeControlStatus::playing
            && video->player()->currentTime().seconds() > 0.5;
    }, 120)) << "the movie never played";
    const double longest = holds.stop();
    const long playingPeak = (testsupport::statusKilobytes("VmHWM:") - before) / 1024;
    screenshot("long-movie-first-play");

    EXPECT_EQ(std::filesystem::file_size(UIArticleVideoTableViewCell::currentVideoPath()), size);
    EXPECT_LT(longest, 0.1 * testsupport::timeScale()) << "the window worked " << longest << " s without answering";
    // The movie's bytes are never in memory; what playing adds is its decoder's.
    if (testsupport::residentMemoryIsTheProgramsOwn()) {
        EXPECT_LT(fetchedPeak, long(size >> 20) / 4) << "fetching and copying a movie of " << (size >> 20)
                                                      << " MB grew the peak by " << fetchedPeak << " MB";
    }
    std::printf("first play of a %llu MB movie: longest main-thread hold from its arrival to playing %.3f s; "
                "peak memory +%ld MB once copied, +%ld MB playing\n",
        static_cast<unsigned long long>(size >> 20), longest, fetchedPeak, playingPeak);
}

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

    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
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
