// Prints the time of a medium-quality export of a 10 s 1280 x 720 movie with sound, and of the
// same conversion (same size, encoders, encoder preset, bit rates and index placement) by
// /usr/bin/ffmpeg, run in the same process one after the other, and their ratio.

#include "platform/media/AssetExportSession.h"

#include "platform/foundation/Thread.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// Both are set by prepare before any benchmark runs; the exports, ffmpeg and the final cleanup all
// use this folder.
std::string folder;
std::string source;
// Each benchmark sums its iteration times here, then divides by its iteration count; main reads
// the two means for the ratio.
double exportSeconds = 0, toolSeconds = 0;

// True only when the shell's status is zero.
bool run(const std::string& command)
{
    int status = std::system(command.c_str());
    return status == 0;
}

void prepare()
{
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/media-bench-XXXXXX";
    folder = mkdtemp(pattern);
    source = folder + "/source.mov";
    // The source is a 10 s, 30 fps, 1280 x 720 test pattern with a 440 Hz tone, made once and
    // shared by every iteration of both benchmarks.
    run("/usr/bin/ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=1280x720:r=30:d=10 "
        "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 -c:v libx264 -preset ultrafast "
        "-pix_fmt yuv420p -c:a aac " + source);
}

void exportSession(benchmark::State& state)
{
    for (auto _ : state) {
        auto session = std::make_shared<av::AssetExportSession>(av::Asset::assetWithURL(source), av::AssetExportPresetMediumQuality);
        session->setOutputURL(folder + "/export.mp4");
        session->setShouldOptimizeForNetworkUse(true);
        std::atomic<bool> done {false};
        auto start = std::chrono::steady_clock::now();
        session->exportAsynchronouslyWithCompletionHandler([&] { done = true; });
        // Polling every millisecond lets the measured time overshoot completion by up to about
        // that much.
        while (!done)
            ns::sleepFor(0.001);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        exportSeconds += seconds;
        // A failed export's time is still added to exportSeconds.
        if (session->status() != av::AssetExportSession::Status::completed)
            state.SkipWithError("export failed");
    }
    exportSeconds /= double(state.iterations());
}

void commandLineTool(benchmark::State& state)
{
    // ffmpeg gets the same size, encoders, encoder preset, bit rates and index placement as the
    // export, per the file's own comment.
    std::string command = "/usr/bin/ffmpeg -nostdin -hide_banner -loglevel error -y -i " + source
        + " -vf scale=640:360 -c:v libx264 -preset veryfast -b:v 1500k -pix_fmt yuv420p"
          " -c:a aac -b:a 128k -ar 44100 -ac 2 -movflags +faststart " + folder + "/tool.mp4";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!run(command))
            state.SkipWithError("ffmpeg failed");
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        toolSeconds += seconds;
    }
    toolSeconds /= double(state.iterations());
}

} // namespace

// With manual time and exactly three iterations, each mean divides by three measured runs.
BENCHMARK(exportSession)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(commandLineTool)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The source must exist before any benchmark runs.
    prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto size = [](const std::string& path) {
        struct stat info;
        // Reports decimal megabytes, or 0 when the file is missing.
        return stat(path.c_str(), &info) == 0 ? double(info.st_size) / 1e6 : 0.0;
    };
    std::printf("output sizes: export %.2f MB, ffmpeg %.2f MB\n", size(folder + "/export.mp4"), size(folder + "/tool.mp4"));
    // The ratio is printed only when ffmpeg time was recorded, which avoids dividing by zero.
    if (toolSeconds > 0)
        std::printf("export %.3f s, ffmpeg %.3f s, ratio %.2f (goal: at most 1.2)\n", exportSeconds, toolSeconds,
            exportSeconds / toolSeconds);
    // Removes the source and both outputs.
    std::system(("rm -rf " + folder).c_str());
}
