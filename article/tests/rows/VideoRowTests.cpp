/*
 * Drives the article video row headless against a loopback cache server. It covers how the
 * thumbnail, its blurred mask, the caption and the length label are laid out for each shape of
 * video, and how the thumbnail loads. It also covers when an address is streamed rather than
 * copied, and the whole playback path through tap, pause, resume, end, cached copy, failed
 * download, broken file and reuse. Each fixture test gets a fresh RowWindow and
 * PelkCacheTestServer. It builds a row with makeRow, feeds it a dictionary from video() whose
 * addresses point at that server, taps with playOrPause and polls with waitFor until the player or
 * labels change. Movie bodies are generated once per build and served as reply bodies.
 */
#include "article/view/UIArticleVideoTableViewCell.h"
#include "article/tests/rows/RowsTestSupport.h"

#include "platform/foundation/Log.h"
#include "platform/media/tests/TestMovie.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>
#include <sstream>

using namespace rowstest;
using Idiom = ns::UserInterfaceIdiom;
using Status = av::Player::TimeControlStatus;

namespace {

// Registering at load time means gtest runs HomeEnvironment::SetUp before the first test, so
// MARLOWEN_HOME already names a fresh folder when anything opens the cache or Documents.
const auto* const home = ::testing::AddGlobalTestEnvironment(new HomeEnvironment);

// Reads the whole file as raw bytes so it can be compared with a served body. A file that does not
// exist gives an empty string, which is never equal to a movie body.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A silent movie of `seconds`, as the server would send it. Made once for every test program
// of the build (renamed into place, so parallel tests never read half a file).
std::string movie(int seconds)
{
    // The folder lives under the build's binary directory rather than the per-process home, so
    // every test program of the build shares one movie of each length.
    auto folder = std::filesystem::path(PELK_BINARY_DIR) / "test-output" / "rows";
    std::filesystem::create_directories(folder);
    auto path = folder / ("movie-" + std::to_string(seconds) + "s.mp4");
    // The existence check alone decides whether to generate, so two processes may both make the
    // movie. Each writes its own partial copy and the renames replace one complete file with
    // another.
    if (!std::filesystem::exists(path)) {
        auto scratch = av::test::makeTemporaryFolder();
        av::test::MovieSpec spec;
        spec.seconds = seconds;
        spec.audio = false;
        spec.container = "mp4";
        av::test::makeMovie(scratch + "/movie.mp4", spec);
        // The process id keeps the partial files of parallel writers apart, so no two processes
        // copy into the same file.
        auto partial = path.string() + "." + std::to_string(getpid());
        std::filesystem::copy_file(scratch + "/movie.mp4", partial, std::filesystem::copy_options::overwrite_existing);
        // The movie only appears under its final name after it is completely written, so a reader
        // that passes the existence check never sees a half-written movie.
        std::filesystem::rename(partial, path);
        std::filesystem::remove_all(scratch);
    }
    // The movie comes back as bytes in a string, ready to be a reply body or to be compared with
    // the row's copy on disk.
    return fileText(path.string());
}

// Members are built in declaration order: the window with its root controller first, then the
// server. RowWindow's destructor afterwards waits up to 5 seconds for the request manager's tasks
// to go idle.
class VideoRowTest : public ::testing::Test {
protected:
    // The row is added to the window before its frame is set, so the frame change lays it out at
    // the 1010-point width that the expected sizes below assume.
    std::shared_ptr<UIArticleVideoTableViewCell> makeRow()
    {
        auto row = UIArticleVideoTableViewCell::make(ui::TableViewCellStyle::Default, "videoCellIdentifier");
        window.show(row);
        row->setFrame(cg::Rect(0, 0, 1010, 44));
        return row;
    }
    // Addresses are "/name.png" and "/name.mp4" on the fixture server. The size is 320 by 240 and
    // the length defaults to one second; video("two", 75) makes the label read "1:15".
    ns::Json video(const std::string& name, double seconds = 1)
    {
        return {{"thumbnail", server.url("/" + name + ".png")}, {"video", server.url("/" + name + ".mp4")},
            {"video_width", 320}, {"video_height", 240}, {"duration", seconds}};
    }
    // While the movie is still downloading the row has no player, so this is false rather than a
    // null dereference.
    static bool playing(const std::shared_ptr<UIArticleVideoTableViewCell>& row)
    {
        return row->player() && row->player()->timeControlStatus() == Status::playing;
    }
    // The end is a paused player whose time equals the item's duration. Requiring a valid duration
    // keeps an unknown duration from ever matching the current time.
    static bool atEnd(const std::shared_ptr<UIArticleVideoTableViewCell>& row)
    {
        auto& player = row->player();
        return player && player->timeControlStatus() == Status::paused && player->currentItem()->duration().isValid()
            && player->currentTime() == player->currentItem()->duration();
    }

    RowWindow window;
    PelkCacheTestServer server;
};

// Width and height are JSON so that null can stand for a key left out of the dictionary. The
// thumbnail field is the size the row must give its picture.
struct LayoutCase {
    const char* name;
    ns::Json width;
    ns::Json height;
    cg::Size thumbnail;
};

std::ostream& operator<<(std::ostream& out, const LayoutCase& c) { return out << c.name; }

class VideoRowLayoutTest : public VideoRowTest, public ::testing::WithParamInterface<LayoutCase> {};

// The dictionary holds only sizes and a length, so nothing loads. The base view is inset 5 points
// on each side of the 1010-point row, leaving 1000. The length 90.5 is shown as "1:30" because
// seconds are truncated. With no text the caption stays hidden and the height is the thumbnail
// plus 22.5.
TEST_P(VideoRowLayoutTest, SizesTheThumbnailToTheWindow)
{
    auto row = makeRow();
    ns::Json dictionary = {{"duration", 90.5}};
    if (!GetParam().width.is_null())
        dictionary["video_width"] = GetParam().width;
    if (!GetParam().height.is_null())
        dictionary["video_height"] = GetParam().height;
    row->setVideoDictionary(dictionary);

    EXPECT_EQ(row->thumbnailImageView()->frame(), cg::Rect(cg::Point(0, 0), GetParam().thumbnail));
    EXPECT_EQ(row->maskImageView()->frame(), row->thumbnailImageView()->frame());
    EXPECT_FLOAT_EQ(row->currentHeight(), GetParam().thumbnail.height);
    EXPECT_EQ(row->baseView()->frame(), cg::Rect(5, 5, 1000, GetParam().thumbnail.height));
    EXPECT_DOUBLE_EQ(*row->heightFromConstraints(), GetParam().thumbnail.height + 22.5);
    EXPECT_EQ(row->durationLabel()->text(), "1:30");
    EXPECT_EQ(row->myTextView()->alpha(), 0);
}

// Worked cases: 1920 by 1080 gives 1000 × 1080 / 1920 = 562.5. An upright 1080 by 1920 would be
// 1777.8 high and is cut to 300. A square stays at 1000 high.
INSTANTIATE_TEST_SUITE_P(Shapes, VideoRowLayoutTest, ::testing::Values(
    LayoutCase{"landscape", 1920, 1080, {1000, 562.5}},
    LayoutCase{"uprightCappedAt300", 1080, 1920, {1000, 300}},
    LayoutCase{"squareNotCapped", 1080, 1080, {1000, 1000}},
    LayoutCase{"noSizeIsSquare", nullptr, nullptr, {1000, 1000}},
    // Without a width any height makes the video upright, so the cap applies.
    LayoutCase{"widthMissingIsUpright", nullptr, 1080, {1000, 300}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two rows share the window. Narrowing everything to 810 must redo the layout of the row that
// knows its video's width and leave the other one alone.
TEST_F(VideoRowTest, FrameChangesRelayTheRowOnlyWhenTheVideoHasAWidth)
{
    auto sized = makeRow();
    sized->setVideoDictionary({{"video_width", 1920}, {"video_height", 1080}});
    auto unsized = makeRow();
    unsized->setVideoDictionary({{"duration", 3}});

    window.headless.window->setFrame(cg::Rect(0, 0, 810, 700));
    sized->setFrame(cg::Rect(0, 0, 810, 44));
    unsized->setFrame(cg::Rect(0, 0, 810, 44));

    // At 800 wide the sized row gives 800 × 1080 / 1920 = 450, and the spinner and the symbol sit
    // at its centre, (400, 225).
    EXPECT_EQ(sized->thumbnailImageView()->frame(), cg::Rect(0, 0, 800, 450));
    EXPECT_EQ(sized->actView()->center(), cg::Point(400, 225));
    EXPECT_EQ(sized->stateImageView()->center(), cg::Point(400, 225));
    // The length keeps its place at the thumbnail's bottom right corner.
    EXPECT_EQ(sized->durationLabel()->frame().maxY(), 450 - 6);
    // The unsized row keeps the square 1000 by 1000 it was given at the old width.
    EXPECT_EQ(sized->durationLabel()->frame().maxX(), 800 - 20);
    EXPECT_EQ(unsized->thumbnailImageView()->frame(), cg::Rect(0, 0, 1000, 1000));
}

// The caption starts at the thumbnail's bottom, 562.5, and spans the full 1000 points. The row's
// height adds the caption's own height to the thumbnail and the 22.5 margin.
TEST_F(VideoRowTest, CaptionShowsBelowTheThumbnailAndHidesWhenEmpty)
{
    auto row = makeRow();
    row->setVideoDictionary({{"video_width", 1920}, {"video_height", 1080}, {"text", "Waves"}});
    auto caption = row->myTextView()->frame();
    EXPECT_EQ(row->myTextView()->alpha(), 1);
    EXPECT_EQ(caption.origin, cg::Point(0, 562.5));
    EXPECT_EQ(caption.size.width, 1000);
    EXPECT_GT(caption.size.height, 10);
    EXPECT_DOUBLE_EQ(*row->heightFromConstraints(), 562.5 + caption.size.height + 22.5);

    // Empty text hides the caption and drops its height: 562.5 + 22.5 = 585.
    row->setVideoDictionary({{"video_width", 1920}, {"video_height", 1080}, {"text", ""}});
    EXPECT_EQ(row->myTextView()->text(), "");
    EXPECT_EQ(row->myTextView()->alpha(), 0);
    EXPECT_DOUBLE_EQ(*row->heightFromConstraints(), 585);
}

// `upright` chooses 1080 by 1920 over 1920 by 1080. `cached` puts a fresh copy in the request
// manager's cache first, so no download is needed.
struct ThumbnailCase {
    const char* name;
    bool upright;
    bool cached;
};

std::ostream& operator<<(std::ostream& out, const ThumbnailCase& c) { return out << c.name; }

class VideoRowThumbnailTest : public VideoRowTest, public ::testing::WithParamInterface<ThumbnailCase> {};

// Both paths end with the red picture in the thumbnail. Only the upright video also shows the same
// image in the visible mask behind it; a landscape video leaves the mask hidden.
TEST_P(VideoRowThumbnailTest, ShowsTheThumbnailWithTheBlurredCopyOnlyForUprightVideos)
{
    auto address = server.url("/still.png");
    if (GetParam().cached)
        primeCache(server, "/still.png", address, solidPNG(red), true);
    else
        server.setReply("/still.png", reply(200, solidPNG(red)));
    auto row = makeRow();
    row->setVideoDictionary({{"thumbnail", address}, {"video_width", GetParam().upright ? 1080 : 1920},
        {"video_height", GetParam().upright ? 1920 : 1080}});
    // Even a cached copy reaches the view through the main queue.
    EXPECT_FALSE(row->thumbnailImageView()->image());

    ASSERT_TRUE(waitFor([&] { return row->thumbnailImageView()->image() != nullptr; }));
    EXPECT_TRUE(uitest::near(colourOf(row->thumbnailImageView()->image()), red));
    if (GetParam().upright) {
        EXPECT_EQ(row->maskImageView()->image(), row->thumbnailImageView()->image());
        EXPECT_EQ(row->maskImageView()->alpha(), 1);
    } else {
        EXPECT_EQ(row->maskImageView()->alpha(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Thumbnails, VideoRowThumbnailTest, ::testing::Values(
    ThumbnailCase{"uprightCached", true, true},
    ThumbnailCase{"landscapeDownloaded", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// `streamed` is the expected answer of isStreamsServer for this address under this idiom.
struct StreamCase {
    Idiom idiom;
    const char* address;
    bool streamed;
};

std::ostream& operator<<(std::ostream& out, const StreamCase& c)
{
    return out << "\"" << c.address << "\" on " << rowstest::idiomName(c.idiom);
}

// This test has no RowWindow, so the test resets the idiom it set itself.
class VideoRowStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(VideoRowStreamTest, StreamsOnlyOffTheMacAndOutsideLocal192Networks)
{
    ns::Device::currentDevice().setUserInterfaceIdiomForTesting(GetParam().idiom);
    EXPECT_EQ(UIArticleVideoTableViewCell::isStreamsServer(GetParam().address), GetParam().streamed)
        << GetParam().address << " on idiom " << int(GetParam().idiom);
    ns::Device::currentDevice().resetUserInterfaceIdiom();
}

INSTANTIATE_TEST_SUITE_P(Addresses, VideoRowStreamTest, ::testing::Values(
    StreamCase{Idiom::Mac, "https://media.example.org/v.mp4", false},
    StreamCase{Idiom::Mac, "http://192.168.1.5/v.mp4", false},
    StreamCase{Idiom::Pad, "http://192.168.1.5/v.mp4", false},
    StreamCase{Idiom::Pad, "HTTP://192.168.1.5/v.mp4", false},
    StreamCase{Idiom::Phone, "hTtP://192.0.0.1/v.mp4", false},
    StreamCase{Idiom::Pad, "https://192.168.1.5/v.mp4", true},
    StreamCase{Idiom::Pad, "http://10.0.0.1/v.mp4", true},
    StreamCase{Idiom::Pad, "http://19", true},
    StreamCase{Idiom::Phone, "", true}),
    rowstest::PrintedCaseName());

// Under the idiom RowWindow resets to, a tap first downloads the movie into currentVideoPath. So
// right after the tap there is no player, only the spinner, and the player appears once the copy
// is written.
TEST_F(VideoRowTest, OnTheMacATapFetchesIntoCurrentMp4AndPlaysFromThere)
{
    auto body = movie(1);
    server.setReply("/clip.mp4", reply(200, body));
    auto row = makeRow();
    row->setVideoDictionary(video("clip"));
    row->setFrame(cg::Rect(0, 0, 1010, 44)); // centres the symbol and the spinner

    row->playOrPause();
    EXPECT_FALSE(row->player());
    EXPECT_TRUE(row->actView()->isAnimating());
    ASSERT_TRUE(waitFor([&] { return playing(row); }));
    // The file the player opens matches the served body byte for byte.
    EXPECT_EQ(fileText(UIArticleVideoTableViewCell::currentVideoPath()), body);
    EXPECT_EQ(row->stateImageView()->alpha(), 0);

    // The player's layer lies on the thumbnail, under the length, the spinner and the symbol.
    auto& layers = row->thumbnailImageView()->layer()->sublayers();
    // A layer's index among the thumbnail layer's sublayers. A layer that is not there gets the
    // count of sublayers, so a missing layer fails the order checks below.
    auto at = [&](const std::shared_ptr<ui::Layer>& layer) { return std::find(layers.begin(), layers.end(), layer) - layers.begin(); };
    ASSERT_EQ(row->playLayer()->superlayer(), row->thumbnailImageView()->layer());
    EXPECT_EQ(row->playLayer()->frame(), row->thumbnailImageView()->bounds());
    EXPECT_LT(at(row->playLayer()), at(row->durationLabel()->layer()));
    EXPECT_LT(at(row->durationLabel()->layer()), at(row->actView()->layer()));
    EXPECT_LT(at(row->actView()->layer()), at(row->stateImageView()->layer()));

    // Once ready the spinner stops and the corner shows the playing time against the length.
    ASSERT_TRUE(waitFor([&] { return !row->actView()->isAnimating(); }));
    // A one-second movie may be sampled before or after its first whole second, so either
    // "0:00/0:01" or "0:01/0:01" is accepted.
    ASSERT_TRUE(waitFor([&] {
        auto text = row->durationLabel()->text();
        return text == "0:00/0:01" || text == "0:01/0:01";
    }));
    uitest::HeadlessWindow& headless = window.headless;
    headless.backend->saveSnapshot(uitest::snapshotPath("article-video-row-playing"));
}

TEST_F(VideoRowTest, TapsPauseResumeAndStartAgainAfterTheEnd)
{
    // Long enough that a loaded machine cannot play it through between two looks.
    server.setReply("/loop.mp4", reply(200, movie(3)));
    auto row = makeRow();
    row->setVideoDictionary(video("loop"));
    row->playOrPause();
    // Waiting until more than 0.2 seconds have played makes the pause below land during playback,
    // not before the first frame.
    ASSERT_TRUE(waitFor([&] { return playing(row) && row->player()->currentTime().seconds() > 0.2; }));
    auto player = row->player();

    auto timerRuns = [&] { return row->playingTimer() && row->playingTimer()->isValid(); };
    EXPECT_TRUE(timerRuns());

    // Pausing takes effect at once: the player's status changes and the symbol reappears, with no
    // wait.
    row->playOrPause();
    EXPECT_EQ(player->timeControlStatus(), Status::paused);
    EXPECT_EQ(row->stateImageView()->alpha(), 1);
    // Paused, nothing moves: no timer wakes the program, and the label holds the paused time.
    EXPECT_FALSE(timerRuns());
    double pausedAt = player->currentTime().seconds();
    // Below three seconds, int(pausedAt) is one digit, so the "0:0N" form holds. For example, 1.4
    // seconds reads "0:01/0:03".
    ASSERT_LT(pausedAt, 3);
    EXPECT_EQ(row->durationLabel()->text(), "0:0" + std::to_string(int(pausedAt)) + "/0:03");

    row->playOrPause();
    EXPECT_EQ(row->player(), player); // resumed, not reloaded
    EXPECT_EQ(row->stateImageView()->alpha(), 0);
    EXPECT_GE(player->currentTime().seconds(), pausedAt);
    EXPECT_TRUE(timerRuns());

    // The seek target needs a known duration. Seeking to 2.7 of 3 seconds brings the end within a
    // fraction of a second.
    ASSERT_TRUE(waitFor([&] { return player->currentItem()->duration().isValid(); }));
    player->seekToTime(av::Time(2700, 1000));
    ASSERT_TRUE(waitFor([&] { return atEnd(row); }));
    ASSERT_TRUE(waitFor([&] { return row->durationLabel()->text() == "0:03/0:03"; }));
    // The end stops the timer once its last time is shown.
    EXPECT_TRUE(waitFor([&] { return !timerRuns(); }));
    // The end leaves the symbol hidden; the next tap starts again from the beginning.
    EXPECT_EQ(row->stateImageView()->alpha(), 0);
    // After the end, a tap reuses the same player and rewinds it. The single request to the server
    // shows that neither the resume nor the restart downloads the movie again.
    row->playOrPause();
    EXPECT_EQ(row->player(), player);
    EXPECT_LT(player->currentTime().seconds(), 1);
    EXPECT_TRUE(timerRuns());
    EXPECT_TRUE(waitFor([&] { return playing(row); }));
    EXPECT_EQ(server.requestCount("/loop.mp4"), 1);
}

// The first movie is cached without max-age, so the row's request asks the server again. The
// server's answer now is the two-second movie.
TEST_F(VideoRowTest, CachedVideoPlaysAtOnceAndANewerCopyStartsAgain)
{
    auto first = movie(1);
    auto second = movie(2);
    auto address = server.url("/news.mp4");
    primeCache(server, "/news.mp4", address, first, false); // stale: asked again on the next request
    server.setReply("/news.mp4", reply(200, second));
    auto row = makeRow();
    row->setVideoDictionary(video("news"));

    // The cached copy plays once its copy is in place (made on a worker), before any answer.
    server.hold();
    row->playOrPause();
    EXPECT_TRUE(row->actView()->isAnimating()) << "the copy is under way";
    ASSERT_TRUE(waitFor([&] { return row->player() != nullptr; })) << "a cached copy plays without the download";
    EXPECT_EQ(fileText(UIArticleVideoTableViewCell::currentVideoPath()), first);
    auto cachedPlayer = row->player();
    server.release();

    // When the answer arrives, the row replaces the file and the player. The new duration of about
    // 2 seconds tells the second movie from the first.
    ASSERT_TRUE(waitFor([&] { return row->player() != cachedPlayer; }));
    EXPECT_EQ(fileText(UIArticleVideoTableViewCell::currentVideoPath()), second);
    ASSERT_TRUE(waitFor([&] { return row->player()->currentItem()->duration().isValid(); }));
    EXPECT_NEAR(row->player()->currentItem()->duration().seconds(), 2, 0.2);
    EXPECT_TRUE(waitFor([&] { return playing(row); }));
}

// A second server of its own lets this test hold the one download without holding the fixture
// server.
TEST_F(VideoRowTest, TheSameVideoAgainDuringItsDownloadStillPlaysWhenItArrives)
{
    PelkCacheTestServer slow; // holds the download back while the table hands the row over again
    slow.setReply("/far.mp4", reply(200, movie(1)));
    slow.hold();
    auto row = makeRow();
    ns::Json far = video("far");
    far["video"] = slow.url("/far.mp4");
    row->setVideoDictionary(far);
    row->playOrPause();
    // Waiting for the request to arrive makes sure the download is really pending when the
    // dictionary is set again.
    ASSERT_TRUE(waitFor([&] { return slow.requestCount("/far.mp4") == 1; }));
    EXPECT_TRUE(row->actView()->isAnimating());

    // Scrolled away and back: the table sets the same dictionary again.
    row->setVideoDictionary(far);
    EXPECT_TRUE(row->actView()->isAnimating());
    slow.release();
    ASSERT_TRUE(waitFor([&] { return playing(row); })) << "the download's answer was dropped; the spinner runs for good";
    EXPECT_EQ(slow.requestCount("/far.mp4"), 1);
}

// A 404 leaves no player and no copy at currentVideoPath. The spinner keeps turning because
// nothing stops it.
TEST_F(VideoRowTest, FailedDownloadKeepsTheSpinnerAndPlaysNothing)
{
    server.setReply("/missing.mp4", reply(404, "gone"));
    auto row = makeRow();
    row->setVideoDictionary(video("missing"));
    row->playOrPause();
    ASSERT_TRUE(waitFor([&] { return server.requestCount("/missing.mp4") == 1; }));
    // This gives time for the failed answer to be handled, so the checks after it see the final
    // state.
    settle(0.3);
    EXPECT_FALSE(row->player());
    EXPECT_TRUE(row->actView()->isAnimating());
    EXPECT_FALSE(std::filesystem::exists(UIArticleVideoTableViewCell::currentVideoPath()));
}

// On Pad the address is handed straight to a player. It appears before any network traffic, and
// neither the request manager's cache nor currentVideoPath receives a copy.
TEST_F(VideoRowTest, OffTheMacAVideoIsStreamedWithoutACopy)
{
    server.setReply("/stream.mp4", reply(200, movie(1)));
    ns::Device::currentDevice().setUserInterfaceIdiomForTesting(Idiom::Pad);
    auto row = makeRow();
    row->setVideoDictionary(video("stream"));
    row->playOrPause();
    ASSERT_TRUE(row->player()) << "a streamed video gets its player at once";
    ASSERT_TRUE(waitFor([&] { return playing(row); }));
    EXPECT_FALSE(PelkRequestManager::defaultPelkRequestManager().cached(server.url("/stream.mp4")));
    EXPECT_FALSE(std::filesystem::exists(UIArticleVideoTableViewCell::currentVideoPath()));
}

// playWithURL opens a local file that is not a movie, skipping the download. The player exists at
// once but never learns a duration, so both times read zero. The 42 in the dictionary does not
// enter the playing label.
TEST_F(VideoRowTest, UnplayableVideoKeepsTheSpinnerAndShowsZeroTimes)
{
    auto path = ns::documentsDirectory() + "/broken.mp4";
    ASSERT_TRUE(ns::FileManager::writeString(path, "not a movie", true));
    auto row = makeRow();
    row->setVideoDictionary(video("broken", 42));
    row->playWithURL(path);
    ASSERT_TRUE(row->player());
    ASSERT_TRUE(waitFor([&] { return row->durationLabel()->text() == "0:00/0:00"; }));
    // Once the player has failed, no tick can tell more: the timer stops.
    EXPECT_TRUE(waitFor([&] { return row->player()->status() == av::Player::Status::failed && !row->playingTimer(); }));
    settle(0.3);
    EXPECT_TRUE(row->actView()->isAnimating());
    EXPECT_EQ(row->durationLabel()->text(), "0:00/0:00");
}

// On Pad the address goes the streaming way, where it has to form a URL. The log capture starts
// before the tap so it records the failure line.
TEST_F(VideoRowTest, AnAddressThatFormsNoURLIsLogged)
{
    ns::Device::currentDevice().setUserInterfaceIdiomForTesting(Idiom::Pad);
    auto row = makeRow();
    ns::Json dictionary = video("x");
    dictionary["video"] = "no address at all";
    row->setVideoDictionary(dictionary);
    ns::LogCapture log;
    row->playOrPause();
    EXPECT_TRUE(log.contains("playURL init failed."));
    EXPECT_FALSE(row->player());
    EXPECT_FALSE(row->playLayer());
}

// A different dictionary drops the old player and its layer and shows the symbol. The settle gives
// any late timer tick time to overwrite the label, which must still show the new length, 75
// seconds as "1:15".
TEST_F(VideoRowTest, AnotherVideoLetsGoOfThePlayerAndItsTimes)
{
    server.setReply("/one.mp4", reply(200, movie(1)));
    auto row = makeRow();
    row->setVideoDictionary(video("one"));
    row->playOrPause();
    ASSERT_TRUE(waitFor([&] { return playing(row); }));
    ASSERT_TRUE(waitFor([&] { return row->durationLabel()->text().find('/') != std::string::npos; }));

    row->setVideoDictionary(video("two", 75));
    EXPECT_FALSE(row->player());
    EXPECT_FALSE(row->playLayer());
    EXPECT_EQ(row->stateImageView()->alpha(), 1);
    settle(0.5);
    EXPECT_EQ(row->durationLabel()->text(), "1:15");

    // The same video again (a table reload) keeps it playing.
    server.setReply("/two.mp4", reply(200, movie(1)));
    row->playOrPause();
    ASSERT_TRUE(waitFor([&] { return playing(row); }));
    // Setting the dictionary of the video that is playing keeps the player running, as a table
    // reload would.
    row->setVideoDictionary(video("two", 75));
    EXPECT_TRUE(playing(row));
}

}
