/*
 * Serves a 1-second test movie from a loopback HTTP server, then checks that an Asset reads its
 * length and video track over HTTP and that a Player plays it far enough to show a red top-left
 * pixel.
 */
#include "platform/media/Player.h"
#include "platform/media/tests/TestMovie.h"

#include "platform/foundation/RunLoop.h"
#include "tests/support/HttpServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace av;

// A movie on a loopback web server, as a streamed video is read.
TEST(NetworkAsset, ReadAndPlayedFromAnAddress)
{
    std::string folder = test::makeTemporaryFolder();
    test::MovieSpec spec;
    spec.seconds = 1;
    test::makeMovie(folder + "/clip.mp4", spec);
    std::ifstream in(folder + "/clip.mp4", std::ios::binary);
    std::string bytes {std::istreambuf_iterator<char>(in), {}};

    testsupport::HttpServer site;
    // The bytes are captured by value, so the handler keeps its own copy for every request.
    site.get("/media/clip.mp4", [bytes](const testsupport::HttpRequest&, testsupport::HttpReply& response) {
        response.setContent(bytes, "video/mp4");
    });

    auto asset = Asset::assetWithURL(site.url("/media/clip.mp4"));
    EXPECT_TRUE(asset->isReadable()) << (asset->error() ? asset->error()->text() : "");
    EXPECT_NEAR(asset->duration().seconds(), 1.0, 0.05);
    ASSERT_EQ(asset->tracksWithMediaType(MediaType::video).size(), 1u);

    auto player = Player::playerWithPlayerItem(PlayerItem::playerItemWithAsset(asset));
    player->play();
    // Runs the main loop for up to 10 s, since the player's updates arrive through it.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return player->currentPicture() && player->currentTime().seconds() > 0.2; }, 10));
    EXPECT_EQ(player->status(), Player::Status::readyToPlay);
    EXPECT_TRUE(test::isRed(player->currentPicture()->pixelAt(10, 10)));
}
