// The article screen's video rows: one plays at a time, and leaving the screen stops them.
#include "ArticleViewTestSupport.h"
#include "article/view/UIArticleVideoTableViewCell.h"
#include "article/view/UIArticleViewController.h"

#include "platform/foundation/FileManager.h"
#include "platform/media/tests/TestMovie.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Section = UIArticleViewController::Section;
using Status = av::Player::TimeControlStatus;

// Selection is driven through didSelectRowAtIndexPath rather than real taps. The test checks two
// things: starting the second row's player stops the first before the second reaches playing, and
// pushing another controller over the screen stops the one still playing.
TEST(ArticleScreenVideos, TappingASecondVideoStopsTheFirstAndLeavingStopsAll)
{
    TemporaryHome home;
    const std::string folder = av::test::makeTemporaryFolder();
    // A four-second silent MP4 is generated on disk so the site can serve real movie bytes.
    av::test::MovieSpec spec;
    spec.container = "mp4";
    spec.seconds = 4;
    spec.audio = false;
    av::test::makeMovie(folder + "/clip.mp4", spec);
    // The clip is read once here; the video route copies these same bytes into every reply.
    auto bytes = ns::FileManager::contentsOfFile(folder + "/clip.mp4");
    ASSERT_TRUE(bytes);

    testsupport::HttpServer site;
    // Captured by reference and filled in only further down, once the port is known, because the
    // video URLs inside the article embed the server's origin.
    std::string article;
    site.get(R"(/article/article_42_json\.html)", [&](const testsupport::HttpRequest&, testsupport::HttpReply& response) {
        response.setContent(article, "application/json");
    });
    // The pattern allows a single digit, so v1.mp4 and v2.mp4 both match and both rows get the
    // identical clip.
    site.get(R"(/media/v\d\.mp4)", [&](const testsupport::HttpRequest&, testsupport::HttpReply& response) {
        response.setContent(std::string(bytes->begin(), bytes->end()), "video/mp4");
    });
    // Thumbnails always fail with 404, so the rows lay out without images; only the players are
    // checked.
    site.get(R"(/media/.*\.png)", [](const testsupport::HttpRequest&, testsupport::HttpReply& response) { response.status = 404; });
    const int port = site.port();
    // Points the shared PelkServer client at this port, so the article request the screen builds
    // reaches this server.
    articletest::useLoopback(port);
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    ns::Json videos = ns::Json::array();
    // Two entries, ids 1 and 2, each pointing at its own URL (/media/v1.mp4, /media/v2.mp4) with
    // 320x240, four-second metadata and empty text.
    for (int n = 1; n <= 2; ++n)
        videos.push_back({{"id", n}, {"thumbnail", origin + "/media/t.png"}, {"video", origin + "/media/v" + std::to_string(n) + ".mp4"},
                          {"video_width", 320}, {"video_height", 240}, {"duration", 4}, {"text", ""}});
    article = ns::Json{{"id", 42}, {"title", "Two clips"}, {"text", ""}, {"videos", videos}}.dump();

    // A 1200-point-tall window so both video rows fit on screen; the null checks on row(0) and
    // row(1) rely on that.
    uitest::HeadlessWindow window({800, 1200});
    auto navigation = ui::NavigationController::make(std::make_shared<ui::ViewController>());
    window.window->setRootViewController(navigation);
    auto screen = std::make_shared<UIArticleViewController>();
    screen->openArticleID(ns::Json(42), std::nullopt, std::nullopt);
    navigation->pushViewController(screen, false);
    // Waits until the reply has been parsed into resultDict; settle then gives the table a
    // run-loop turn to lay out its rows.
    ASSERT_TRUE(articletest::runUntil([&] { return screen->resultDict().has_value(); }));
    articletest::settle();

    auto& table = *screen->myTableView();
    // The cell is looked up again on every call rather than kept, so each check sees whatever cell
    // is currently at that index.
    auto row = [&](long index) {
        return std::dynamic_pointer_cast<UIArticleVideoTableViewCell>(
            table.cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(index, Section::Videos)));
    };
    ASSERT_NE(row(0), nullptr);
    ASSERT_NE(row(1), nullptr) << "both rows on screen";
    // A row whose player does not exist yet counts as not playing.
    auto playing = [&](long index) { return row(index)->player() && row(index)->player()->timeControlStatus() == Status::playing; };

    screen->didSelectRowAtIndexPath(table, ui::IndexPath::indexPathForRow(0, Section::Videos));
    // Allows up to 10 seconds for the player to fetch the clip from the loopback site and start.
    ASSERT_TRUE(articletest::runUntil([&] { return playing(0); }, 10));

    screen->didSelectRowAtIndexPath(table, ui::IndexPath::indexPathForRow(1, Section::Videos));
    // Checked straight after the second selection with no run-loop turn, so the first player must
    // be stopped within the selection handler itself.
    EXPECT_FALSE(playing(0)) << "the first stops at once";
    ASSERT_TRUE(articletest::runUntil([&] { return playing(1); }, 10));
    // Checked again once the second is playing, so a first player that resumed during loading
    // would fail here.
    EXPECT_FALSE(playing(0));

    // The push covers the screen without popping it, so it is the screen disappearing, not being
    // destroyed, that must stop playback.
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    EXPECT_FALSE(playing(1)) << "leaving the screen stops every video row";
    // Deletes the folder holding the generated clip.
    removeTestFolder(folder);
}

} // namespace
