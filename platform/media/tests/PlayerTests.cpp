/*
 * Tests Player on generated movies driven through the main run loop. It covers readiness,
 * real-time playback that stops at the end, seeking back, pausing and resuming, a failing item,
 * and PlayerLayer drawing a turned movie letterboxed in a headless window at two pixels a point.
 * `playerFor` writes each movie into one shared folder and wraps it in a new player and item.
 */
#include "platform/media/Player.h"
#include "platform/media/PlayerLayer.h"
#include "platform/media/tests/TestMovie.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendHeadless.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace av;
using TimeControl = Player::TimeControlStatus;

namespace {

std::shared_ptr<Player> playerFor(const std::string& name, double seconds, double b = 0, double c = 0)
{
    // Static, so one folder serves every call.
    static std::string folder = test::makeTemporaryFolder();
    std::string path = folder + "/" + name;
    test::MovieSpec spec;
    spec.seconds = seconds;
    // b and c are set only for the turned movie; other callers leave them 0.
    spec.matrix[1] = b, spec.matrix[2] = c;
    test::makeMovie(path, spec);
    return Player::playerWithPlayerItem(PlayerItem::playerItemWithAsset(Asset::assetWithURL(path)));
}

bool waitFor(const std::function<bool()>& condition, double seconds)
{
    // The player's news arrives through the main queue, which wakes the loop.
    return ns::RunLoop::main().runUntil(condition, seconds);
}

double now()
{
    // A steady clock, so changes to the wall clock don't distort the measured playing time.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

TEST(Player, PlaysInRealTimeToTheEndAndStopsThere)
{
    auto player = playerFor("clip.mov", 1.0);
    EXPECT_EQ(player->timeControlStatus(), TimeControl::paused);
    EXPECT_EQ(player->currentTime().seconds(), 0.0);
    ASSERT_TRUE(waitFor([&] { return player->status() == Player::Status::readyToPlay; }, 10));
    EXPECT_NEAR(player->currentItem()->duration().seconds(), 1.0, 0.05);
    // A picture appears while still paused, before play.
    ASSERT_TRUE(waitFor([&] { return player->currentPicture() != nullptr; }, 5)); // the first picture, paused
    EXPECT_TRUE(test::isRed(player->currentPicture()->pixelAt(10, 10)));

    double started = now();
    player->play();
    EXPECT_EQ(player->timeControlStatus(), TimeControl::playing);
    ASSERT_TRUE(waitFor([&] { return player->currentTime().seconds() > 0.3; }, 5));
    EXPECT_EQ(player->timeControlStatus(), TimeControl::playing);
    // Reaching the end returns to paused by itself.
    ASSERT_TRUE(waitFor([&] { return player->timeControlStatus() == TimeControl::paused; }, 10));
    double took = now() - started;
    // For a 1-second movie, more than 0.8 s rules out running ahead of real time.
    EXPECT_GT(took, 0.8) << "played faster than real time";
    EXPECT_LT(took, 3.0);
    // At the end the current time equals the item's duration exactly, not just nearly.
    EXPECT_EQ(player->currentTime(), player->currentItem()->duration()); // the end is recognisable

    // Back to the start and again.
    player->seekToTime(Time::make(0, player->currentItem()->duration().timescale));
    EXPECT_EQ(player->currentTime().seconds(), 0.0);
    player->play();
    EXPECT_EQ(player->timeControlStatus(), TimeControl::playing);
    ASSERT_TRUE(waitFor([&] { return player->currentTime().seconds() > 0.2; }, 5));
}

TEST(Player, PauseHoldsThePositionAndPlayResumesFromIt)
{
    auto player = playerFor("pause.mov", 2.0);
    player->play(); // before it is ready: it waits, then plays
    // Play before the item is ready waits, then plays once it is.
    EXPECT_EQ(player->timeControlStatus(), TimeControl::waitingToPlayAtSpecifiedRate);
    ASSERT_TRUE(waitFor([&] { return player->timeControlStatus() == TimeControl::playing; }, 10));
    ASSERT_TRUE(waitFor([&] { return player->currentTime().seconds() > 0.4; }, 5));
    player->pause();
    EXPECT_EQ(player->timeControlStatus(), TimeControl::paused);
    // Gives the pause 0.1 s to settle before the held position is read.
    ns::RunLoop::main().runFor(0.1);
    double held = player->currentTime().seconds();
    ns::RunLoop::main().runFor(0.4);
    // In 0.4 s of running the loop, a paused player moves less than 0.05 s.
    EXPECT_NEAR(player->currentTime().seconds(), held, 0.05);
    EXPECT_LT(held, 1.0);
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->currentTime().seconds() > held + 0.2; }, 5));
    // Below held + 1.0: play continued from the held point rather than restarting or skipping
    // ahead.
    EXPECT_LT(player->currentTime().seconds(), held + 1.0); // resumed, not restarted or jumped
}

TEST(Player, UnreadableItemFails)
{
    auto player = Player::playerWithPlayerItem(PlayerItem::playerItemWithAsset(Asset::assetWithURL("/nonexistent/movie.mp4")));
    ASSERT_TRUE(waitFor([&] { return player->status() == Player::Status::failed; }, 5));
    EXPECT_EQ(player->currentItem()->status(), PlayerItem::Status::failed);
    ASSERT_TRUE(player->currentItem()->error());
    player->play();
    // Play on a failed item only leaves the player waiting.
    EXPECT_EQ(player->timeControlStatus(), TimeControl::waitingToPlayAtSpecifiedRate);
    EXPECT_EQ(player->currentItem()->duration().timescale, 0);
    EXPECT_EQ(player->currentTime().seconds(), 0.0);
    // A null item gives no player.
    EXPECT_FALSE(Player::playerWithPlayerItem(nullptr));
}

TEST(PlayerLayer, DrawsThePictureUprightInsideItsBoundsAtItsPixelSize)
{
    auto window = ui::Window::make(cg::Rect(0, 0, 400, 400));
    // The headless backend draws at 2 pixels a point.
    auto backend = ui::WindowBackendHeadless::attach(window, 2);
    auto view = ui::View::make(cg::Rect(0, 0, 400, 400));
    view->setBackgroundColor(cg::Color::whiteColor());
    window->setRootView(view);
    window->makeKeyAndVisible();

    // Stored 320 x 240 and shown 240 x 320, that is 3:4, so in a 400 x 400 layer it fills 300 x
    // 400 points.
    auto player = playerFor("upright.mov", 0.5, 1, -1); // stored 320 x 240, shown 240 x 320
    auto layer = PlayerLayer::playerLayerWithPlayer(player);
    layer->setFrame(cg::Rect(0, 0, 400, 400));
    view->layer()->addSublayer(layer);
    ASSERT_TRUE(waitFor([&] { return layer->isReadyForDisplay(); }, 10));
    backend->flush();
    // Made by the player at the pixels it fills (300 x 400 points at 2 pixels a point), so the
    // main thread only copies it whatever the movie's size.
    ASSERT_TRUE(waitFor([&] { return player->currentPicture()->width() == 600; }, 10))
        << "the picture is " << player->currentPicture()->width() << " pixels wide";
    EXPECT_EQ(player->currentPicture()->height(), 800);
    backend->flush();

    cg::Rect video = layer->videoRect();
    EXPECT_NEAR(video.height(), 400, 0.5);
    EXPECT_NEAR(video.width(), 300, 0.5);
    // (400 - 300) / 2 = 50 points of bar on each side.
    EXPECT_NEAR(video.minX(), 50, 0.5);
    // The red corner block turned to the top right of the picture; white bars beside it.
    EXPECT_TRUE(test::isRed(backend->colorAt({340, 20})));
    EXPECT_TRUE(test::isBlue(backend->colorAt({100, 300})));
    EXPECT_EQ(backend->colorAt({20, 200}), cg::Color::whiteColor());
    int before = backend->framesDrawn();
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->timeControlStatus() == TimeControl::paused; }, 10));
    backend->flush();
    // The backend drew new frames during playback.
    EXPECT_GT(backend->framesDrawn(), before); // new pictures were drawn while it played
    layer->removeFromSuperlayer();
}
