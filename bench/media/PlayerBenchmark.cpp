// What a 10-minute 1280 x 720 movie with sound costs the main thread when it is played in a player
// layer of a window (headless, 1000 x 562 points): the longest hold of the main loop, in the main
// thread's CPU time, from making the player to its first picture, while it plays, at a seek to
// the middle and near the end, and when it is released while playing; and the main thread's
// share of the time while it plays. Beside them, the floor: FFmpeg opening the file and decoding
// its first frame, in this process. Also the first frame and the probe on a worker, as the
// editor's strip takes them.
//
// The movie is made once (minutes) and kept: $MEDIA_BENCH_MOVIE, else
// $TMPDIR/marlowen-bench-600s-720p.mov.

#include "platform/foundation/RunLoop.h"
#include "platform/media/Asset.h"
#include "platform/media/AssetImageGenerator.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerLayer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendHeadless.h"
#include "tests/support/MainThreadHolds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string moviePath()
{
    if (const char* given = std::getenv("MEDIA_BENCH_MOVIE"))
        return given;
    std::string folder = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string path = folder + "/marlowen-bench-600s-720p.mov";
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && info.st_size > 0)
        return path;
    std::printf("making %s (once; minutes)\n", path.c_str());
    std::fflush(stdout);
    std::string partial = path + ".making.mov";
    std::string command = "/usr/bin/ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=1280x720:r=30:d=600"
                          " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=600 -c:v libx264 -preset ultrafast"
                          " -b:v 600k -pix_fmt yuv420p -c:a aac -b:a 64k " + partial;
    if (std::system(command.c_str()) != 0 || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "cannot make the movie with /usr/bin/ffmpeg\n");
        std::exit(1);
    }
    return path;
}

// FFmpeg alone: open, probe and decode the first video frame.
double ffmpegFirstFrame(const std::string& path)
{
    double start = now();
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return 1e9;
    avformat_find_stream_info(format, nullptr);
    int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool got = false;
    while (!got && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0)
            got = avcodec_receive_frame(decoder, frame) == 0;
        av_packet_unref(packet);
    }
    if (!got) {
        avcodec_send_packet(decoder, nullptr);
        got = avcodec_receive_frame(decoder, frame) == 0;
    }
    double took = now() - start;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return got ? took : 1e9;
}

struct Step {
    const char* what;
    double hold = 0;   // longest main-thread hold, CPU seconds
    double action = 0; // the call itself, wall seconds: a wait (a join) holds the window too
    double wall = 0;
};

void print(const Step& step)
{
    std::printf("  %-48s longest hold %6.1f ms, the call %6.1f ms (all %7.1f ms)\n", step.what, step.hold * 1e3,
        step.action * 1e3, step.wall * 1e3);
}

} // namespace

int main()
{
    const std::string path = moviePath();
    auto& loop = ns::RunLoop::main();

    // The floor, and the worker's share, each on a fresh file handle: the best of five runs.
    auto best = [](const std::function<double()>& run) {
        double least = 1e9;
        for (int i = 0; i < 5; ++i)
            least = std::min(least, run());
        return least;
    };
    auto timed = [](const std::function<bool()>& work) {
        double start = now();
        return work() ? now() - start : 1e9;
    };
    double floor = best([&] { return ffmpegFirstFrame(path); });
    double probe = best([&] { return timed([&] { return av::Asset::assetWithURL(path)->duration().isValid(); }); });
    auto frameAt = [&](av::Time time) {
        return best([&] {
            return timed([&] { return bool(av::AssetImageGenerator(av::Asset::assetWithURL(path)).copyCGImageAtTime(time, nullptr, nullptr)); });
        });
    };
    double firstFrame = frameAt(av::Time::make(0, 5));
    const double length = av::Asset::assetWithURL(path)->duration().seconds();
    double middleFrame = frameAt(av::Time::fromSeconds(length / 2, 1000));

    auto window = ui::Window::make(cg::Rect(0, 0, 1010, 600));
    auto backend = ui::WindowBackendHeadless::attach(window);
    auto root = ui::View::make(cg::Rect(0, 0, 1010, 600));
    root->setBackgroundColor(cg::Color::whiteColor());
    window->setRootView(root);
    window->makeKeyAndVisible();
    backend->flush();

    std::vector<Step> steps;
    auto measure = [&](const char* what, const std::function<void()>& action, const std::function<bool()>& until, double seconds) {
        Step step {what};
        testsupport::MainThreadHolds holds;
        double began = now();
        action();
        step.action = now() - began;
        if (until)
            loop.runUntil(until, seconds);
        else
            loop.runFor(seconds);
        step.wall = now() - began;
        step.hold = holds.stop();
        steps.push_back(step);
    };

    std::shared_ptr<av::Player> player;
    std::shared_ptr<av::PlayerLayer> layer;
    measure("make the player, to its first picture", [&] {
        player = av::Player::playerWithPlayerItem(av::PlayerItem::playerItemWithAsset(av::Asset::assetWithURL(path)));
        layer = av::PlayerLayer::playerLayerWithPlayer(player);
        layer->setFrame(cg::Rect(5, 5, 1000, 562));
        root->layer()->addSublayer(layer);
    }, [&] { return layer->isReadyForDisplay(); }, 60);

    double cpuBefore = testsupport::threadCpuSeconds();
    int framesBefore = backend->framesDrawn();
    measure("play 5 s", [&] { player->play(); }, nullptr, 5);
    double busy = (testsupport::threadCpuSeconds() - cpuBefore) / steps.back().wall;
    int framesPlayed = backend->framesDrawn() - framesBefore;

    auto seekAndShow = [&](double seconds) {
        const cg::Bitmap* shown = player->currentPicture().get();
        player->seekToTime(av::Time::make(int64_t(seconds * 1000), 1000));
        return [&, shown] { return player->currentPicture().get() != shown; };
    };
    std::function<bool()> moved;
    measure("seek to the middle while playing, to its picture", [&] { moved = seekAndShow(length / 2); }, [&] { return moved(); }, 30);
    measure("play on 2 s", [] {}, nullptr, 2);
    measure("seek to 2 s before the end, play to it", [&] { moved = seekAndShow(length - 2); },
        [&] { return player->timeControlStatus() == av::Player::TimeControlStatus::paused; }, 30);
    player->seekToTime(av::Time::fromSeconds(length / 4, 1000));
    player->play();
    loop.runFor(1);
    measure("release while playing", [&] {
        layer->removeFromSuperlayer();
        layer.reset();
        player.reset();
    }, nullptr, 0.2);

    std::printf("%.0f s movie in a 1000 x 562 player layer (%s)\n", length, path.c_str());
    for (const auto& step : steps)
        print(step);
    std::printf("  main thread busy while playing: %.0f %% of the time, %d window frames in 5 s\n", busy * 100, framesPlayed);
    std::printf("floor: FFmpeg opens the file and decodes its first frame: %.1f ms (best of 5)\n", floor * 1e3);
    std::printf("off the main thread (best of 5): probe %.1f ms, first frame %.1f ms, frame in the middle %.1f ms\n", probe * 1e3,
        firstFrame * 1e3, middleFrame * 1e3);
    double longest = 0;
    for (const auto& step : steps)
        longest = std::max({longest, step.hold, step.action});
    std::printf("longest main-thread hold %.1f ms beside the floor %.1f ms (goal: under 100 ms)\n", longest * 1e3, floor * 1e3);
}
