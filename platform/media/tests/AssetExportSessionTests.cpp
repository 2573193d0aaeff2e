/*
 * Drives AssetExportSession end to end against generated test movies. It covers preset choice and
 * frame fitting, the layout and playability of the MP4 it writes, frame count and length, where
 * FFmpeg's output goes, baking a turn into the pixels, failures, cancelling, and the program
 * ending mid-export. Most tests start an export with `exportAndWait`, which polls progress from
 * the test thread until the completion handler has run, then checks status, error and the files
 * left in a fresh temporary folder.
 */
#include "platform/media/AssetExportSession.h"
#include "platform/media/AssetImageGenerator.h"
#include "platform/media/tests/TestMovie.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace av;
using Status = AssetExportSession::Status;

namespace {

// The completion handler writes these from whatever thread it runs on while the test thread reads
// them, hence atomics.
struct Finished {
    std::atomic<int> calls {0};
    std::atomic<bool> onMainThread {false};
};

// Polls from this thread, as a caller reading the progress of a running export does.
bool waitFor(const std::function<bool()>& condition, double seconds)
{
    // About one try per millisecond, so 30 seconds allows 30000 tries. A last check after the loop
    // catches a condition that became true during the final sleep.
    for (int i = 0; i < seconds * 1000; ++i) {
        if (condition())
            return true;
        ns::sleepFor(0.001);
    }
    return condition();
}

// Starts the export and waits (at most 30 s) for its completion, sampling the progress.
std::vector<float> exportAndWait(const std::shared_ptr<AssetExportSession>& session, Finished& finished)
{
    // The handler records whether it ran on the main thread and counts its calls, so tests can
    // require exactly one completion.
    session->exportAsynchronouslyWithCompletionHandler([&finished] {
        finished.onMainThread = ns::isMainThread();
        ++finished.calls;
    });
    std::vector<float> samples;
    // Samples progress about once a millisecond until the first completion, or for at most 30000
    // rounds.
    for (int i = 0; i < 30000 && finished.calls == 0; ++i) {
        samples.push_back(session->progress());
        ns::sleepFor(0.001);
    }
    ns::sleepFor(0.05); // a second completion would show here
    return samples;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted so that lists compare equal whatever order the directory yields.
    std::sort(names.begin(), names.end());
    return names;
}

bool exists(const std::string& path)
{
    struct stat info;
    // True for any entry at the path, file or folder.
    return stat(path.c_str(), &info) == 0;
}

} // namespace

TEST(AssetExportSession, PresetsFitMoviesNotSound)
{
    std::string folder = test::makeTemporaryFolder();
    test::MovieSpec spec;
    spec.seconds = 0.2;
    test::makeMovie(folder + "/clip.mov", spec);
    spec.video = false;
    spec.container = "mp3";
    test::makeMovie(folder + "/tone.mp3", spec);

    // A movie gets exactly these two presets, in this order. A sound-only file, a missing file and
    // a null asset get none.
    auto presets = AssetExportSession::exportPresetsCompatibleWithAsset(Asset::assetWithURL(folder + "/clip.mov"));
    EXPECT_EQ(presets, (std::vector<std::string>{AssetExportPresetMediumQuality, AssetExportPresetLowQuality}));
    EXPECT_TRUE(AssetExportSession::exportPresetsCompatibleWithAsset(Asset::assetWithURL(folder + "/tone.mp3")).empty());
    EXPECT_TRUE(AssetExportSession::exportPresetsCompatibleWithAsset(Asset::assetWithURL(folder + "/gone.mov")).empty());
    EXPECT_TRUE(AssetExportSession::exportPresetsCompatibleWithAsset(nullptr).empty());
}

TEST(AssetExportSession, PresetFrameSizes)
{
    struct Case {
        const char* preset;
        int width, height, outWidth, outHeight;
    };
    // Expected sizes keep the aspect ratio, as in 1920 x 1080 to 320 x 180, a sixth on each side.
    // 201 x 101 is small enough to keep its scale but is rounded down to 200 x 100, even on both
    // sides.
    const Case cases[] = {
        {AssetExportPresetMediumQuality, 1920, 1080, 640, 360},
        {AssetExportPresetMediumQuality, 1080, 1920, 360, 640},
        {AssetExportPresetMediumQuality, 320, 240, 320, 240}, // never enlarged
        {AssetExportPresetLowQuality, 1920, 1080, 320, 180},
        {AssetExportPresetLowQuality, 1000, 1000, 240, 240},
        {AssetExportPresetLowQuality, 201, 101, 200, 100}, // even sides
    };
    for (const auto& c : cases) {
        int width = 0, height = 0;
        ExportPreset::named(c.preset)->fit(c.width, c.height, width, height);
        EXPECT_EQ(width, c.outWidth) << c.preset << " " << c.width << "x" << c.height;
        EXPECT_EQ(height, c.outHeight) << c.preset << " " << c.width << "x" << c.height;
    }
    // An unknown preset name gives no preset at all.
    EXPECT_FALSE(ExportPreset::named("HighestQuality"));
}

TEST(AssetExportSession, MovieBecomesAPlayableStreamableMP4)
{
    std::string folder = test::makeTemporaryFolder();
    test::MovieSpec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.seconds = 2;
    test::makeMovie(folder + "/source.MOV", spec);
    std::string output = folder + "/source.MOV.mp4";

    auto session = std::make_shared<AssetExportSession>(Asset::assetWithURL(folder + "/source.MOV"), AssetExportPresetMediumQuality);
    // A file URL, while other tests pass plain paths; both are accepted as output.
    session->setOutputURL("file://" + output);
    session->setOutputFileType(FileTypeMPEG4);
    session->setShouldOptimizeForNetworkUse(true);
    EXPECT_EQ(session->status(), Status::unknown);
    Finished finished;
    auto samples = exportAndWait(session, finished);

    ASSERT_EQ(finished.calls, 1);
    // The handler is expected to run off the main thread.
    EXPECT_FALSE(finished.onMainThread);
    ASSERT_EQ(session->status(), Status::completed) << session->error()->text();
    EXPECT_FALSE(session->error());
    EXPECT_EQ(session->progress(), 1.0f);
    ASSERT_FALSE(samples.empty());
    // Sorted samples mean progress never went backwards while it was read.
    EXPECT_TRUE(std::is_sorted(samples.begin(), samples.end()));
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](float p) { return p > 0 && p < 1; }))
        << "no progress seen while it ran";

    // The index comes before the data.
    std::string bytes = readFile(output);
    ASSERT_NE(bytes.find("moov"), std::string::npos);
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
    // An MP4 starts with a 4-byte box size and then the type "ftyp", so the type sits at bytes 4
    // to 7.
    EXPECT_EQ(bytes.substr(4, 4), "ftyp");

    // It plays: both tracks decode back, at the preset's size and the source's length.
    auto result = Asset::assetWithURL(output);
    EXPECT_NEAR(result->duration().seconds(), 2.0, 0.1);
    auto video = result->tracksWithMediaType(MediaType::video);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].naturalSize, cg::Size(640, 360));
    EXPECT_EQ(result->tracksWithMediaType(MediaType::audio).size(), 1u);
    auto generator = AssetImageGenerator::assetImageGeneratorWithAsset(result);
    // 0 s and 19/10 = 1.9 s, near both ends of the 2-second copy.
    for (Time at : {Time::make(0, 5), Time::make(19, 10)}) {
        auto frame = generator->copyCGImageAtTime(at, nullptr, nullptr);
        ASSERT_TRUE(frame);
        // The source's red top-left block and blue field, checked at points of the 640 x 360 copy.
        EXPECT_TRUE(test::isRed(frame->pixelAt(20, 20)));
        EXPECT_TRUE(test::isBlue(frame->pixelAt(600, 300)));
    }
    // Nothing left beside it.
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"source.MOV", "source.MOV.mp4"}));
}

// Each case checks packet count and stream length before and after the export, and the
// whole-second length of the copy.
TEST(AssetExportSession, KeepsEveryFrameAndTheSourcesLength)
{
    // The last frame needs a duration of its own, or the edit list cuts it off.
    struct Case {
        double seconds;
        int rate;
        bool audio;
        long wholeSeconds; // the length as whole seconds, as the upload reports it
    } cases[] = {
        {1, 25, true, 1},
        {1, 25, false, 1},
        {2, 25, false, 2},
        {1.2, 30, true, 1},
    };
    std::string folder = test::makeTemporaryFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s at " + std::to_string(c.rate) + (c.audio ? " with sound" : " silent"));
        test::MovieSpec spec;
        spec.seconds = c.seconds;
        spec.rate = c.rate;
        spec.audio = c.audio;
        const std::string source = folder + "/clip.MOV", output = folder + "/clip.mp4";
        test::makeMovie(source, spec);
        auto session = std::make_shared<AssetExportSession>(Asset::assetWithURL(source), AssetExportPresetMediumQuality);
        // A plain path with no file type set; the export still completes.
        session->setOutputURL(output);
        session->setShouldOptimizeForNetworkUse(true);
        Finished finished;
        exportAndWait(session, finished);
        ASSERT_EQ(session->status(), Status::completed);

        // The flag picks the video stream. With false, the sound stream's packet count shows
        // whether sound was kept.
        auto before = test::countStream(source, true), after = test::countStream(output, true);
        // For example, 1 s at 25 gives 25 packets, and 1.2 s at 30 gives 36.
        EXPECT_EQ(before.packets, int(std::lround(c.seconds * c.rate)));
        EXPECT_EQ(after.packets, before.packets);
        EXPECT_NEAR(after.seconds, before.seconds, 0.001);
        EXPECT_NEAR(after.seconds, c.seconds, 0.001);
        EXPECT_EQ(test::countStream(output, false).packets > 0, c.audio);
        Time length = Asset::assetWithURL(output)->duration();
        ASSERT_GT(length.timescale, 0);
        // Integer division truncates, so the 1.2 s copy reports 1.
        EXPECT_EQ(length.value / length.timescale, c.wholeSeconds);
    }
}

// Standard error is redirected to a file during an export and a failed open. The test then checks
// that the encoder prints nothing there and that every FFmpeg line in the log also reaches
// standard error.
TEST(AssetExportSession, FFmpegWritesNothingButErrorsAndThoseToTheLog)
{
    std::string folder = test::makeTemporaryFolder();
    test::MovieSpec spec;
    spec.seconds = 0.4;
    test::makeMovie(folder + "/clip.mov", spec);
    // The file cut before its index: the demuxer reports an error of its own.
    std::string bytes = readFile(folder + "/clip.mov");
    // Half the bytes, written as a second file beside the good one.
    std::ofstream(folder + "/cut.mov", std::ios::binary) << bytes.substr(0, bytes.size() / 2);

    // Standard error goes to a file meanwhile; the project's own lines show there too.
    std::string errors = folder + "/stderr.txt";
    // Flushed first, so text already buffered reaches the real standard error and not the file.
    fflush(stderr);
    // The duplicate keeps the original descriptor so it can be put back afterwards.
    int saved = dup(STDERR_FILENO);
    FILE* sink = fopen(errors.c_str(), "w");
    ASSERT_TRUE(sink);
    // From here, writes to descriptor 2, stdio's or raw, land in the file.
    dup2(fileno(sink), STDERR_FILENO);
    // Collects the project's log lines for the checks below.
    ns::LogCapture log;
    auto session = std::make_shared<AssetExportSession>(Asset::assetWithURL(folder + "/clip.mov"), AssetExportPresetMediumQuality);
    session->setOutputURL(folder + "/clip.mp4");
    Finished finished;
    exportAndWait(session, finished);
    // Opening the cut file while the redirect is still in place makes the demuxer's error appear
    // in both the log and the file.
    bool cutOpened = Asset::assetWithURL(folder + "/cut.mov")->isReadable();
    // Flushed again before restoring, or buffered text would go to the restored descriptor instead
    // of the file.
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    fclose(sink);

    ASSERT_EQ(session->status(), Status::completed);
    EXPECT_FALSE(cutOpened);
    std::string written = readFile(errors);
    EXPECT_EQ(written.find("libx264"), std::string::npos) << written;   // the encoder's banner and statistics
    EXPECT_TRUE(log.contains("FFmpeg: ")) << "the cut file's error reaches the log";
    for (const auto& line : log.lines())
        if (line.rfind("FFmpeg: ", 0) == 0) {
            // Each FFmpeg log line must appear word for word in what reached standard error.
            EXPECT_NE(written.find(line), std::string::npos) << "every FFmpeg line goes through the log: " << line;
        }
}

// A phone's upright movie, stored on its side with a quarter turn: the turn is made in the pixels
// and the matrix goes, so the copy's own frame size is the shape it plays in.
TEST(AssetExportSession, StoresATurnedMovieInTheShapeItPlaysIn)
{
    std::string folder = test::makeTemporaryFolder();
    test::MovieSpec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.seconds = 0.4;
    spec.audio = false;
    // Sets b and c to 1 and -1, the quarter turn this test describes.
    spec.matrix[1] = 1, spec.matrix[2] = -1;
    test::makeMovie(folder + "/upright.mov", spec);
    // The low preset turns the 1280 x 720 source into a 180 x 320 copy.
    auto session = std::make_shared<AssetExportSession>(Asset::assetWithURL(folder + "/upright.mov"), AssetExportPresetLowQuality);
    session->setOutputURL(folder + "/upright.mp4");
    Finished finished;
    exportAndWait(session, finished);
    ASSERT_EQ(session->status(), Status::completed);

    auto result = Asset::assetWithURL(folder + "/upright.mp4");
    auto video = result->tracksWithMediaType(MediaType::video);
    ASSERT_EQ(video.size(), 1u);
    // 1280 x 720 fits the low preset at 320 x 180, and turning it swaps the sides.
    EXPECT_EQ(video[0].naturalSize, cg::Size(180, 320));
    EXPECT_TRUE(video[0].preferredTransform.isIdentity());
    auto generator = AssetImageGenerator::assetImageGeneratorWithAsset(result);
    auto frame = generator->copyCGImageAtTime(Time::make(0, 5), nullptr, nullptr);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 180);
    EXPECT_EQ(frame->height(), 320);
    // A red pixel at the top right and a blue one at the top left show the turn is in the pixels
    // themselves.
    EXPECT_TRUE(test::isRed(frame->pixelAt(170, 10))) << "the stored top-left corner, turned to the top right";
    EXPECT_TRUE(test::isBlue(frame->pixelAt(10, 10)));
}

TEST(AssetExportSession, FailuresEndOnceWithAnErrorAndKeepTheOldFile)
{
    std::string folder = test::makeTemporaryFolder();
    test::MovieSpec spec;
    spec.seconds = 0.2;
    test::makeMovie(folder + "/clip.mov", spec);
    // The first two cases name this file as their output, and its content must survive them all.
    std::ofstream(folder + "/old.mp4") << "the previous copy";
    struct Case {
        std::string source, preset, output;
        Error::Code code;
    };
    // A missing source, an unknown preset, an empty output and an output in a missing folder, each
    // with the error code it must give.
    const Case cases[] = {
        {folder + "/gone.mov", AssetExportPresetMediumQuality, folder + "/old.mp4", Error::Code::cannotOpen},
        {folder + "/clip.mov", "HighestQuality", folder + "/old.mp4", Error::Code::invalidArgument},
        {folder + "/clip.mov", AssetExportPresetMediumQuality, "", Error::Code::invalidArgument},
        {folder + "/clip.mov", AssetExportPresetMediumQuality, folder + "/no/such/folder/out.mp4", Error::Code::cannotSave},
    };
    for (const auto& c : cases) {
        auto session = std::make_shared<AssetExportSession>(Asset::assetWithURL(c.source), c.preset);
        session->setOutputURL(c.output);
        Finished finished;
        exportAndWait(session, finished);
        // Even a failure found before any work is done must call the handler exactly once.
        EXPECT_EQ(finished.calls, 1) << c.source << " " << c.preset << " " << c.output;
        EXPECT_EQ(session->status(), Status::failed) << c.source << " " << c.preset << " " << c.output;
        ASSERT_TRUE(session->error());
        EXPECT_EQ(session->error()->code, c.code) << session->error()->text();
    }
    EXPECT_EQ(readFile(folder + "/old.mp4"), "the previous copy");
}

TEST(AssetExportSession, CancelStopsARunningExport)
{
    std::string folder = test::makeTemporaryFolder();
    test::MovieSpec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.seconds = 4;
    test::makeMovie(folder + "/long.mov", spec);
    auto session = std::make_shared<AssetExportSession>(Asset::assetWithURL(folder + "/long.mov"), AssetExportPresetMediumQuality);
    session->setOutputURL(folder + "/long.mp4");
    Finished finished;
    session->exportAsynchronouslyWithCompletionHandler([&] { ++finished.calls; });
    // The `|| finished.calls` ends the wait if the export finishes before any progress is seen, so
    // a fast export fails the status check instead of waiting out the timeout.
    ASSERT_TRUE(waitFor([&] { return session->progress() > 0 || finished.calls; }, 30));
    session->cancelExport();
    ASSERT_TRUE(waitFor([&] { return finished.calls > 0; }, 30));
    EXPECT_EQ(session->status(), Status::cancelled);
    ASSERT_TRUE(session->error());
    EXPECT_EQ(session->error()->code, Error::Code::cancelled);
    // The partly written output is removed on cancel.
    EXPECT_FALSE(exists(folder + "/long.mp4"));

    // Cancelled before it starts: it still ends once.
    auto early = std::make_shared<AssetExportSession>(Asset::assetWithURL(folder + "/long.mov"), AssetExportPresetMediumQuality);
    early->setOutputURL(folder + "/early.mp4");
    // Cancelled before the export is asked to start.
    early->cancelExport();
    Finished earlyFinished;
    exportAndWait(early, earlyFinished);
    EXPECT_EQ(earlyFinished.calls, 1);
    EXPECT_EQ(early->status(), Status::cancelled);
    EXPECT_FALSE(exists(folder + "/early.mp4"));
}

// The program's end while an export runs: it is cancelled and waited for, so it neither holds
// the end until it is done (a complete copy) nor dies mid-write (a partial file left behind).
TEST(AssetExportSessionDeathTest, ProgramEndCancelsARunningExportAndLeavesNoFile)
{
    // The threadsafe style runs the test binary again in the child, running this test from its
    // start, hence the folder passed through the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from its start: it finds the folder the parent made.
    const char* made = std::getenv("MEDIA_EXIT_TEST_FOLDER");
    std::string folder = made ? made : test::makeTemporaryFolder();
    if (!made) {
        test::MovieSpec spec;
        spec.width = 1280;
        spec.height = 720;
        spec.seconds = 6;
        test::makeMovie(folder + "/long.mov", spec);
        // The child inherits the environment, so it reuses the movie instead of making it again.
        setenv("MEDIA_EXIT_TEST_FOLDER", folder.c_str(), 1);
    }
    // Exits 0 only if the export is still running when std::exit is called, so the check below
    // covers an exit mid-export.
    EXPECT_EXIT({
        auto session = std::make_shared<AssetExportSession>(Asset::assetWithURL(folder + "/long.mov"), AssetExportPresetMediumQuality);
        session->setOutputURL(folder + "/long.mp4");
        session->exportAsynchronouslyWithCompletionHandler([] {});
        waitFor([&] { return session->progress() > 0; }, 30);
        std::exit(session->status() == Status::exporting ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
    // Unset so that a later run of this test in the same process makes a new folder.
    unsetenv("MEDIA_EXIT_TEST_FOLDER");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    // Only the source may remain: no partial copy and no temporary file.
    EXPECT_EQ(left, std::vector<std::string>{"long.mov"});
}
