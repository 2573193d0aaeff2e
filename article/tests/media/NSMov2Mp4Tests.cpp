// MOV-to-MP4 conversion and the first frame of local videos, on movies the tests encode.
#include "article/media/NSMov2Mp4.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/media/Asset.h"
#include "platform/media/AssetImageGenerator.h"
#include "platform/media/tests/TestMovie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

// Creates a fresh temporary folder when constructed and removes it with everything in it when the
// test's scope ends, so each test's movies and outputs are cleaned up even when an assertion
// returns early.
struct TempFolder {
    std::string path = av::test::makeTemporaryFolder();
    ~TempFolder() { std::filesystem::remove_all(path); }
};

// Every call of a conversion's handler, in order, with the thread it came on.
struct Report {
    // True only on the final call of a conversion's handler; each test expects exactly one such
    // call per conversion.
    bool finished;
    float progress;
    bool hasError;
    // Whether the call ran on the main thread. Progress ticks are expected there, and the final
    // report is expected on the export's own thread.
    bool onMain;
};

// Collects reports from handler calls that can arrive on different threads. The mutex guards the
// list, while finals is atomic so run-loop predicates can poll it without taking the lock.
struct Recorder {
    std::mutex mutex;
    std::vector<Report> reports;
    std::atomic<int> finals {0};

    // The returned handler captures this, so the Recorder must outlive every call of it. Tests
    // keep each recorder alive until the loop has been spun past its final report.
    NSMov2Mp4Handler handler()
    {
        return [this](bool finished, float progress, const std::optional<av::Error>& error) {
            std::lock_guard lock(mutex);
            reports.push_back({finished, progress, bool(error), ns::isMainThread()});
            if (finished)
                ++finals;
        };
    }
    // Returns a copy taken under the lock, so the caller can inspect the reports while later calls
    // keep appending to the list.
    std::vector<Report> snapshot()
    {
        std::lock_guard lock(mutex);
        return reports;
    }
};

// Reads the whole file as raw bytes. Binary mode keeps line-ending translation from shifting the
// box offsets checked below.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// Converts a 2-second 640 x 360 movie and checks the whole handler sequence. Every report before
// the last must be unfinished, on the main thread, error-free, non-decreasing and below 1. The
// last must be the single finished report, at 1.0, from another thread.
TEST(NSMov2Mp4, ConvertsAMovieToAStreamableMp4AndEndsWithOneFinalReport)
{
    TempFolder folder;
    std::string source = folder.path + "/IMG_0042.MOV";
    av::test::MovieSpec spec;
    spec.width = 640;
    spec.height = 360;
    spec.seconds = 2;
    av::test::makeMovie(source, spec);
    std::string result = folder.path + "/IMG_0042.mp4";

    Recorder recorder;
    NSMov2Mp4().convertMovSourceURL("file://" + source, result, recorder.handler());
    // Spins the main loop, which drives the progress timer, until the final report arrives or 60
    // seconds pass.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return recorder.finals > 0; }, 60));
    // Keeps spinning after the final report, so that a late tick or a second final call would be
    // recorded and caught by the checks below.
    ns::RunLoop::main().runFor(0.35); // the timer would tick three more times
    auto reports = recorder.snapshot();

    ASSERT_FALSE(reports.empty());
    const Report& last = reports.back();
    EXPECT_TRUE(last.finished);
    EXPECT_EQ(last.progress, 1.0f);
    EXPECT_FALSE(last.hasError);
    EXPECT_FALSE(last.onMain) << "the final report comes from the export's own thread";
    EXPECT_EQ(recorder.finals, 1);
    float previous = 0;
    // Stops before the last report, which is checked on its own above. previous starts at 0, so
    // the first progress must not be negative.
    for (size_t i = 0; i + 1 < reports.size(); ++i) {
        EXPECT_FALSE(reports[i].finished);
        EXPECT_TRUE(reports[i].onMain) << "progress comes from the starting thread's timer";
        EXPECT_FALSE(reports[i].hasError);
        EXPECT_GE(reports[i].progress, previous);
        EXPECT_LT(reports[i].progress, 1.0f);
        previous = reports[i].progress;
    }

    auto converted = av::Asset::assetWithURL(result);
    ASSERT_TRUE(converted->isReadable());
    auto video = converted->tracksWithMediaType(av::MediaType::video);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].naturalSize.width, 640) << "medium quality keeps a frame that fits 640 x 480";
    EXPECT_EQ(converted->tracksWithMediaType(av::MediaType::audio).size(), 1u);
    std::string bytes = fileBytes(result);
    // An MP4 file opens with a 4-byte box size followed by the box type, so bytes 4 to 7 must
    // spell ftyp.
    EXPECT_EQ(bytes.substr(4, 4), "ftyp");
    // Asserting that moov is present keeps the ordering check below from comparing against npos.
    ASSERT_NE(bytes.find("moov"), std::string::npos);
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat")) << "the index comes first, for streaming";
}

// A sound-only file and a missing path both leave no preset to export with. The handler must be
// called once, synchronously, finished at progress 0 with no error, and the quality message must
// be logged once.
TEST(NSMov2Mp4, SourceThatNoPresetFitsEndsAtOnceWithoutWritingOrTicking)
{
    TempFolder folder;
    std::string soundOnly = folder.path + "/voice.m4a";
    av::test::MovieSpec spec;
    spec.video = false;
    spec.container = "mp4";
    av::test::makeMovie(soundOnly, spec);

    // The same result path is reused for both sources, and it is checked to be absent after each
    // one.
    for (const std::string& source : {soundOnly, folder.path + "/missing.mov"}) {
        std::string result = folder.path + "/out.mp4";
        Recorder recorder;
        ns::LogCapture log;
        NSMov2Mp4().convertMovSourceURL(source, result, recorder.handler());
        // The snapshot is taken straight after the call returns, without running the loop, so the
        // single report must already have been delivered.
        auto reports = recorder.snapshot();
        ASSERT_EQ(reports.size(), 1u) << source << ": reported before returning";
        EXPECT_TRUE(reports[0].finished);
        EXPECT_EQ(reports[0].progress, 0.0f);
        EXPECT_FALSE(reports[0].hasError);
        EXPECT_EQ(log.count("No sutiable video quality."), 1u);

        // Spinning the loop here would let a progress timer add reports, had one been started.
        ns::RunLoop::main().runFor(0.25);
        EXPECT_EQ(recorder.snapshot().size(), 1u) << "no timer ticks";
        EXPECT_FALSE(std::filesystem::exists(result));
    }
}

// Writing into a folder that does not exist makes the export fail. The last report must be
// finished and carry an error, and there must be only one final call.
TEST(NSMov2Mp4, FailedExportEndsWithTheExportersError)
{
    TempFolder folder;
    std::string source = folder.path + "/clip.mov";
    av::test::makeMovie(source, {});

    Recorder recorder;
    NSMov2Mp4().convertMovSourceURL(source, folder.path + "/no such folder/clip.mp4", recorder.handler());
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return recorder.finals > 0; }, 60));
    ns::RunLoop::main().runFor(0.25);
    auto reports = recorder.snapshot();
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports.back().finished);
    EXPECT_TRUE(reports.back().hasError);
    EXPECT_EQ(recorder.finals, 1);
}

// Two conversions of one source are started back to back, each with its own Recorder. Each must
// get exactly one final report and produce a readable file.
TEST(NSMov2Mp4, ConversionsRunSideBySideEachWithItsOwnReports)
{
    TempFolder folder;
    std::string source = folder.path + "/clip.mov";
    av::test::makeMovie(source, {});
    Recorder first, second;
    NSMov2Mp4().convertMovSourceURL(source, folder.path + "/a.mp4", first.handler());
    NSMov2Mp4().convertMovSourceURL(source, folder.path + "/b.mp4", second.handler());
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return first.finals > 0 && second.finals > 0; }, 60));
    ns::RunLoop::main().runFor(0.25);
    EXPECT_EQ(first.finals, 1);
    EXPECT_EQ(second.finals, 1);
    EXPECT_TRUE(av::Asset::assetWithURL(folder.path + "/a.mp4")->isReadable());
    EXPECT_TRUE(av::Asset::assetWithURL(folder.path + "/b.mp4")->isReadable());
}

// Where the red block of the stored frame's top-left corner shows in the thumbnail.
enum class Corner { topLeft, topRight, bottomLeft, bottomRight };

// Samples four points one tenth in from the edges, tried in the order top-left, top-right,
// bottom-left. It falls through to bottom-right, which is expected to be red. An image with no red
// corner fails that expectation and still returns bottom-right. Example: for 160 x 96, left is 16,
// right 143, top 9 and bottom 86.
Corner redCorner(const cg::Image& image)
{
    auto bitmap = image.CGImage();
    int w = bitmap->width(), h = bitmap->height();
    int left = w / 10, right = w - 1 - w / 10, top = h / 10, bottom = h - 1 - h / 10;
    if (av::test::isRed(bitmap->pixelAt(left, top)))
        return Corner::topLeft;
    if (av::test::isRed(bitmap->pixelAt(right, top)))
        return Corner::topRight;
    if (av::test::isRed(bitmap->pixelAt(left, bottom)))
        return Corner::bottomLeft;
    EXPECT_TRUE(av::test::isRed(bitmap->pixelAt(right, bottom))) << "no red corner";
    return Corner::bottomRight;
}

// Encodes a 160 x 96 frame whose stored top-left is red under five display matrices. The thumbnail
// must take the displayed size, and the red block must land in the corner the matrix turns it to.
TEST(NSMov2Mp4, ThumbnailIsTheFirstFrameTurnedUprightByTheTracksTransform)
{
    TempFolder folder;
    struct Case {
        double matrix[4];
        double width, height;
        Corner red;
    } cases[] = {
        {{0, 0, 0, 0}, 160, 96, Corner::topLeft},     // no display matrix: identity
        {{1, 0, 0, 1}, 160, 96, Corner::topLeft},
        {{0, 1, -1, 0}, 96, 160, Corner::topRight},   // a quarter turn clockwise, as a phone held upright writes
        {{0, -1, 1, 0}, 96, 160, Corner::bottomLeft}, // the other quarter turn
        {{-1, 0, 0, -1}, 160, 96, Corner::bottomRight},
    };
    // Numbers the files, so each case reads only its own movie.
    int n = 0;
    for (const auto& c : cases) {
        std::string path = folder.path + "/video" + std::to_string(n++) + ".mp4";
        av::test::MovieSpec spec;
        spec.width = 160;
        spec.height = 96;
        spec.seconds = 1.5;
        spec.container = "mp4";
        std::copy(std::begin(c.matrix), std::end(c.matrix), spec.matrix);
        av::test::makeMovie(path, spec);

        std::shared_ptr<cg::Image> thumbnail;
        float duration = -1;
        ASSERT_TRUE(NSMov2Mp4().mp4Information("file://" + path, thumbnail, duration)) << path;
        ASSERT_TRUE(thumbnail);
        // A quarter turn either way swaps the sides, so 160 x 96 stored becomes 96 x 160. The half
        // turn and identity keep them.
        EXPECT_EQ(thumbnail->size(), cg::Size(c.width, c.height)) << c.matrix[0] << c.matrix[1] << c.matrix[2] << c.matrix[3];
        EXPECT_EQ(redCorner(*thumbnail), c.red) << c.matrix[0] << c.matrix[1] << c.matrix[2] << c.matrix[3];
        // 1.5 seconds reads as 1, because the length is whole seconds with the fraction dropped.
        EXPECT_EQ(duration, 1.0f);
    }
}

// A movie turned by its display matrix is converted into the shape it plays in: the turn goes
// into the pixels and the matrix goes, so the file's own frame size (what the site records), the
// first frame and the thumbnail the editor takes of the copy are all upright. Kept, the matrix
// gave a phone's upright movie a 640 x 360 record and a landscape row.
TEST(NSMov2Mp4, TurnedMovieIsConvertedUprightAndWithoutItsMatrix)
{
    TempFolder folder;
    // convertedWidth and convertedHeight are the converted track's natural size. matrixAfter is
    // the transform the converted track keeps, left as {} except for the mirror. Phone example:
    // 1920 x 1080 turned shows as 1080 x 1920, and fitted within 480 x 640 upright it becomes 360
    // x 640.
    struct Case {
        const char* name;
        int width, height; // as stored
        double matrix[4];
        int convertedWidth, convertedHeight;
        Corner red;                 // of the converted frame as stored
        cg::AffineTransform matrixAfter;
    } cases[] = {
        {"phone", 1920, 1080, {0, 1, -1, 0}, 360, 640, Corner::topRight, {}},
        {"threeQuarters", 480, 270, {0, -1, 1, 0}, 270, 480, Corner::bottomLeft, {}},
        {"half", 480, 270, {-1, 0, 0, -1}, 480, 270, Corner::bottomRight, {}},
        {"plain", 480, 270, {0, 0, 0, 0}, 480, 270, Corner::topLeft, {}},
        // No turn: a mirror stays a matrix, its translation redone for the new size.
        {"mirror", 960, 540, {-1, 0, 0, 1}, 640, 360, Corner::topLeft, {-1, 0, 0, 1, 640, 0}},
    };
    // Recorders are held by unique_ptr, so each handler's captured this stays valid while the
    // vector grows. All five conversions are started before any waiting, so they run at once.
    std::vector<std::unique_ptr<Recorder>> recorders;
    for (const auto& c : cases) {
        av::test::MovieSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.rate = 10;
        std::copy(std::begin(c.matrix), std::end(c.matrix), spec.matrix);
        std::string source = folder.path + "/" + c.name + ".MOV";
        av::test::makeMovie(source, spec);
        recorders.push_back(std::make_unique<Recorder>());
        NSMov2Mp4().convertMovSourceURL(source, folder.path + "/" + c.name + ".mp4", recorders.back()->handler());
    }
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] {
        return std::all_of(recorders.begin(), recorders.end(), [](const auto& r) { return r->finals > 0; });
    }, 120));

    // Cases and recorders share an index, because they were pushed in the same order.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Every recorder holds at least its final report, so back() is that report.
        ASSERT_FALSE(recorders[i]->snapshot().back().hasError);
        std::string converted = folder.path + "/" + c.name + ".mp4";
        auto asset = av::Asset::assetWithURL(converted);
        auto video = asset->tracksWithMediaType(av::MediaType::video);
        ASSERT_EQ(video.size(), 1u);
        EXPECT_EQ(std::pair(video[0].naturalSize.width, video[0].naturalSize.height),
            std::pair(double(c.convertedWidth), double(c.convertedHeight))) << "the frame size the site records";
        const auto& m = video[0].preferredTransform;
        // Mirror example: 960 x 540 is scaled to 640 x 360, so the horizontal flip keeps a = -1
        // with tx 640, the new width.
        EXPECT_EQ(m, c.matrixAfter) << m.a << " " << m.b << " " << m.c << " " << m.d << " " << m.tx << " " << m.ty;
        EXPECT_NEAR(asset->duration().seconds(), 1.0, 0.05);

        // av::Time::make(0, 5) is time zero, so this reads the converted file's first frame.
        auto stored = av::AssetImageGenerator(asset).copyCGImageAtTime(av::Time::make(0, 5), nullptr, nullptr);
        ASSERT_TRUE(stored);
        EXPECT_EQ(redCorner(*cg::Image::imageWithCGImage(stored)), c.red);

        std::shared_ptr<cg::Image> thumbnail;
        float duration = -1;
        // The thumbnail the editor takes of the copy must match the frame read above in both size
        // and red corner.
        ASSERT_TRUE(NSMov2Mp4().mp4Information("file://" + converted, thumbnail, duration));
        EXPECT_EQ(std::pair(thumbnail->size().width, thumbnail->size().height),
            std::pair(double(c.convertedWidth), double(c.convertedHeight))) << "the size the editor records";
        EXPECT_EQ(redCorner(*thumbnail), c.red);
    }
}

TEST(NSMov2Mp4, LengthIsInWholeSecondsTruncated)
{
    TempFolder folder;
    struct Case {
        double seconds;
        float length;
    } cases[] = {{0.6, 0}, {2.5, 2}, {59.9, 59}};
    for (const auto& c : cases) {
        // std::to_string of a double writes six decimals, for example len0.600000.mp4, which gives
        // each case its own file.
        std::string path = folder.path + "/len" + std::to_string(c.seconds) + ".mp4";
        av::test::MovieSpec spec;
        spec.width = 32;
        spec.height = 32;
        spec.rate = 10; // 599 frames make 59.9 s
        spec.audio = false;
        spec.seconds = c.seconds;
        spec.container = "mp4";
        av::test::makeMovie(path, spec);
        std::shared_ptr<cg::Image> thumbnail;
        float length = -1;
        EXPECT_TRUE(NSMov2Mp4().mp4Information(path, thumbnail, length));
        EXPECT_EQ(length, c.length) << c.seconds;
    }
}

// A sound-only file, a text file and a missing path must each make mp4Information return false and
// log the frame failure once. The length is still read where a duration exists (3.2 s gives 3) and
// is 0 otherwise.
TEST(NSMov2Mp4, FileWithoutAFrameKeepsTheLengthAndLeavesThePictureAlone)
{
    TempFolder folder;
    std::string sound = folder.path + "/sound.mp4";
    av::test::MovieSpec spec;
    spec.video = false;
    spec.container = "mp4";
    spec.seconds = 3.2;
    av::test::makeMovie(sound, spec);
    std::ofstream(folder.path + "/text.mp4") << "not a movie";

    struct Case {
        std::string path;
        float length;
    } cases[] = {{sound, 3}, {folder.path + "/text.mp4", 0}, {folder.path + "/missing.mp4", 0}};
    // A 1 x 1 image is set as the starting thumbnail. Comparing the shared_ptr afterward shows the
    // call left the caller's picture in place.
    auto before = cg::Image::imageWithCGImage(cg::Bitmap::fromRGBA(1, 1, std::array<uint8_t, 4>{1, 2, 3, 255}.data()));
    for (const auto& c : cases) {
        ns::LogCapture log;
        std::shared_ptr<cg::Image> thumbnail = before;
        float length = -1;
        EXPECT_FALSE(NSMov2Mp4().mp4Information(c.path, thumbnail, length)) << c.path;
        EXPECT_EQ(length, c.length) << c.path;
        EXPECT_EQ(thumbnail, before) << c.path;
        EXPECT_EQ(log.count("mp4Information copyCGImage failed."), 1u) << c.path;
    }
}

TEST(NSMov2Mp4, RotatingWithAnUnknownCodeRedrawsThePictureUnchanged)
{
    // Two opaque RGBA pixels, red then blue, so any turn or mirror would move the red off pixel 0.
    auto bitmap = cg::Bitmap::fromRGBA(2, 1, std::array<uint8_t, 8>{255, 0, 0, 255, 0, 0, 255, 255}.data());
    auto picture = cg::Image::imageWithCGImage(bitmap);
    // Codes 0, 4 and -1 must each return a redrawn 2 x 1 picture with both pixels where they were.
    for (long code : {0L, 4L, -1L}) {
        auto drawn = NSMov2Mp4().rotateImage(picture, code);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(drawn->size(), cg::Size(2, 1));
        EXPECT_TRUE(av::test::isRed(drawn->CGImage()->pixelAt(0, 0))) << code;
        EXPECT_TRUE(av::test::isBlue(drawn->CGImage()->pixelAt(1, 0))) << code;
    }
}

} // namespace
