// What the editor costs the main thread and memory when a person picks a holiday's photos or a
// large file, headless, against its floor: the same pictures decoded alone at the tiles' size
// (on the program's pool), the same file read whole. Prints figures; asserts nothing.
//
//   edit_bench [folder for the made files, kept between runs]
#include "article/edit/ImageCollectionViewCell.h"
#include "article/edit/UIArticleEditFileTableViewCell.h"
#include "article/edit/UIArticleEditImagesTableViewCell.h"
#include "article/edit/UIArticleEditViewController.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DocumentPickerViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendHeadless.h"
#include "tests/support/MainThreadHolds.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

double residentMB()
{
    long pages = 0, resident = 0;
    // The second field of statm is the resident page count, multiplied here by the page size.
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The run loop runs until `done` holds or `seconds` pass, 120 by default; the result is passed
// back.
bool runUntil(const std::function<bool()>& done, double seconds = 120)
{
    return ns::RunLoop::main().runUntil(done, seconds);
}

// 4032 x 3024 photos with the camera's turns, made once: smooth light and fine noise, so they
// weigh what a phone's do (3-5 MB each).
std::vector<std::string> makePhotos(const fs::path& folder, int count)
{
    fs::create_directories(folder);
    std::vector<std::string> paths;
    std::vector<std::vector<std::uint8_t>> encoded;
    for (int i = 0; i < count; ++i) {
        // Photo i takes EXIF orientation 1 + i % 8, so i = 9 gets tag 2.
        const int tag = 1 + i % 8;
        auto path = folder / ("IMG_" + std::to_string(1000 + i) + ".jpg");
        paths.push_back(path.string());
        // A photo already in the folder is kept, so a second run with the same folder writes
        // nothing.
        if (fs::exists(path))
            continue;
        // The pixels are made and encoded only once, at the first missing file: one JPEG at
        // quality 0.92 for each of the eight orientations.
        if (encoded.empty()) {
            const int w = 4032, h = 3024;
            std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
            // A fixed seed gives the same noise, and so the same files, on every run.
            std::mt19937 rng(3);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
                    // Noise of 0-47 on a gradient (red rises with x, green with y, blue is flat
                    // near 90), clamped at 255.
                    const int n = int(rng() % 48);
                    p[0] = std::uint8_t(std::min(255, x * 200 / w + n));
                    p[1] = std::uint8_t(std::min(255, y * 200 / h + n / 2));
                    p[2] = std::uint8_t(std::min(255, 90 + n));
                    p[3] = 255;
                }
            auto bitmap = cg::Bitmap::fromRGBA(w, h, rgba.data(), false);
            for (int t = 1; t <= 8; ++t)
                encoded.push_back(*cg::ImageCodec::encodeJPEG(*bitmap, 0.92, cg::orientationFromExif(t)));
        }
        const auto& bytes = encoded[std::size_t(tag - 1)];
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return paths;
}

// Each measurement gets a fresh 1280 x 800 headless window with the editor pushed, so no pictures
// or cells carry over between runs.
struct Stage {
    std::shared_ptr<ui::Window> window = ui::Window::make({0, 0, 1280, 800});
    std::shared_ptr<ui::WindowBackendHeadless> backend = ui::WindowBackendHeadless::attach(window);
    std::shared_ptr<ui::NavigationController> navigation = ui::NavigationController::make(std::make_shared<ui::ViewController>());
    std::shared_ptr<UIArticleEditViewController> editor = UIArticleEditViewController::make();

    Stage()
    {
        window->makeKeyAndVisible();
        window->setRootViewController(navigation);
        backend->flush();
        navigation->pushViewController(editor, false);
        // This waits up to 10 s, flushing each time, until the editor has made its images and
        // files cells.
        runUntil([&] { backend->flush(); return editor->imagesCell() && editor->filesCell(); }, 10);
    }
    // Every tile the strip made shows its picture (no spinner turns).
    bool tilesShown(std::size_t count)
    {
        // Flushing first brings the strip's layout and tiles up to date before they are checked.
        backend->flush();
        auto strip = editor->imagesCell();
        // The strip must hold at least `count` pictures, and no visible tile may still spin.
        if (!strip->imagesArray() || strip->imagesArray()->size() < count)
            return false;
        for (const auto& cell : strip->collectionView()->visibleCells())
            if (auto tile = std::dynamic_pointer_cast<ImageCollectionViewCell>(cell))
                if (tile->actView()->isAnimating())
                    return false;
        return true;
    }
};

void pickPhotos(const std::vector<std::string>& all, std::size_t count)
{
    Stage stage;
    const std::vector<std::string> urls(all.begin(), all.begin() + long(count));
    const double before = residentMB();
    testsupport::MainThreadHolds holds;
    const double start = now();
    // The picker is only an argument here: the editor gets the paths as if the person had picked
    // them.
    ui::DocumentPickerViewController picker({"jpg", "jpeg", "png"}, ui::DocumentPickerMode::Import);
    stage.editor->imagesCell()->didPickDocumentsAtURLs(picker, urls);
    runUntil([&] { return stage.tilesShown(count); });
    const double shown = now() - start;
    const double longest = holds.stop();
    // The floor: the same photos decoded alone at the tiles' size, on the same pool.
    std::atomic<int> left {int(count)};
    const double floorStart = now();
    for (const auto& path : urls)
        ns::WorkQueue::shared().async([&left, path] {
            cg::Image::imageFitting(cg::Image::imageWithContentsOfFileOnDemand(path), {167, 167});
            --left;
        });
    runUntil([&] { return left == 0; });
    const double floor = now() - floorStart;
    std::printf("pick %zu photos of 4032x3024: longest main-thread hold %.1f ms (floor 0, under 100); "
                "all tiles shown after %.2f s (floor: decoding them alone at tile size %.2f s); resident %.0f MB (%.0f MB before)\n",
                count, longest * 1000, shown, floor, residentMB(), before);
    // Only the 50-photo run is scrolled.
    if (count < 50)
        return;

    // The strip of 50 scrolled as the wheel does: 60 points a frame down, then up again.
    auto table = stage.editor->tableView();
    std::vector<double> frames;
    // `bottom` is the furthest offset, or 0 when the content is shorter than the view.
    const double bottom = std::max(0.0, table->contentSize().height - table->bounds().height());
    for (int pass = 0; pass < 2; ++pass)
        for (double y = pass ? bottom : 0; pass ? y >= 0 : y <= bottom; y += pass ? -60 : 60) {
            const double cpu = testsupport::threadCpuSeconds();
            table->setContentOffset({0, y});
            stage.window->setNeedsDisplayOfWindow();
            stage.backend->flush();
            frames.push_back(testsupport::threadCpuSeconds() - cpu);
        }
    // After sorting, back() is the worst frame and the middle element is the median.
    std::sort(frames.begin(), frames.end());
    // The floor: a frame of the same window with nothing scrolled.
    std::vector<double> still;
    // Forty redraws with nothing scrolled give the cost of a frame alone.
    for (int i = 0; i < 40; ++i) {
        const double cpu = testsupport::threadCpuSeconds();
        stage.window->setNeedsDisplayOfWindow();
        stage.backend->flush();
        still.push_back(testsupport::threadCpuSeconds() - cpu);
    }
    std::sort(still.begin(), still.end());
    std::printf("scroll the strip of 50 (%zu frames): worst %.1f ms (under 50), median %.1f ms (under 16.7); "
                "floor: the same window redrawn unscrolled, worst %.1f ms, median %.1f ms\n",
                frames.size(), frames.back() * 1000, frames[frames.size() / 2] * 1000, still.back() * 1000,
                still[still.size() / 2] * 1000);
}

void pickLargeFile(const fs::path& folder)
{
    const auto path = folder / "archive.bin";
    constexpr std::uintmax_t size = 200u << 20;
    // A file of the right size is reused. Otherwise it is written as 200 copies of one 1 MiB
    // random block (seed 5), 200 MiB in all.
    if (!fs::exists(path) || fs::file_size(path) != size) {
        std::ofstream out(path, std::ios::binary);
        std::vector<char> block(1 << 20);
        std::mt19937 rng(5);
        for (auto& c : block)
            c = char(rng());
        for (int i = 0; i < 200; ++i)
            out.write(block.data(), std::streamsize(block.size()));
    }
    Stage stage;
    const double before = residentMB();
    testsupport::MainThreadHolds holds;
    ui::DocumentPickerViewController picker({"public.data"}, ui::DocumentPickerMode::Import);
    stage.editor->filesCell()->didPickDocumentsAtURLs(picker, {path.string()});
    // This waits until the files cell lists the one picked file.
    runUntil([&] { stage.backend->flush(); return stage.editor->filesCell()->filesArray()->size() == 1; });
    // The predicate never holds, so the loop runs a further 0.2 s and catches holds that come
    // after the file is listed.
    ns::RunLoop::main().runUntil([] { return false; }, 0.2);
    const double longest = holds.stop();
    const double after = residentMB();
    const double start = now();
    // The floor read comes after holds.stop(), so it is not counted as a hold.
    auto bytes = ns::FileManager::contentsOfFile(path.string());
    const double read = now() - start;
    std::printf("pick a 200 MB file: longest main-thread hold %.1f ms (under 100; floor: reading it whole %.0f ms); "
                "resident %.0f MB (%.0f MB before)\n",
                longest * 1000, read * 1000, after, before);
}

}

int main(int argc, char** argv)
{
    // The default folder is under the temporary directory; photos, archive and home stay there
    // between runs.
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "pelk-edit-bench";
    const auto home = folder / "home";
    fs::create_directories(home / "Documents");
    // The editor's home points at a folder of the bench's own, with its Documents subfolder made
    // in advance.
    setenv("MARLOWEN_HOME", home.c_str(), 1);
    const auto photos = makePhotos(folder / "photos", 50);
    // First 10 photos, then 50, each on a fresh Stage.
    pickPhotos(photos, 10);
    pickPhotos(photos, 50);
    pickLargeFile(folder);
    return 0;
}
