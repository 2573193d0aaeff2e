// The article editor's save, headless, as a person runs it: the article with 50 photos of
// 4032x3024, and the mixed one (9 photos, 7 movies of which one is 118 MB, a 200 MB file),
// each saved as a new article to a loopback site served by a child process (its buffers are
// not ours). Printed: the longest hold of the main thread (its CPU time between two turns of
// its loop), the time to the announcement, and resident memory before the save and at its
// peak; beside them the floor: encoding the same pictures alone (decode, JPEG at 0.7), one at
// a time, and reading the same files.
// Run: build/bin/save_bench [photos|mixed] 2>/dev/null (figures on standard output, the log on
// standard error).
#include "tests/support/PhonePhoto.h"
#include "tests/support/ProcessStatus.h"
#include "article/edit/UIArticleEditFileTableViewCell.h"
#include "article/edit/UIArticleEditVideosTableViewCell.h"
#include "article/edit/UIArticleEditViewController.h"
#include "article/media/NSArticleFileObject.h"
#include "article/media/NSArticleVideoObject.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendHeadless.h"
#include "server/client/PelkServer.h"
#include "tests/support/HttpServer.h"
#include "tests/support/MainThreadHolds.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

long statusKB(const char* key) { return testsupport::statusKilobytes(key); }
double residentMB() { return statusKB("VmRSS:") / 1024.0; }
double peakMB() { return statusKB("VmHWM:") / 1024.0; }
void resetPeak() { testsupport::resetPeakResident(); }

// A photograph-like picture, about the bytes a camera writes for its size.
std::vector<std::uint8_t> photoJPEG(int w, int h) { return testsupport::phonePhoto(11, w, h); }

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writeNoise(const std::string& path, std::size_t megabytes)
{
    std::mt19937 rng(7);
    std::vector<std::uint8_t> block(1u << 20);
    std::ofstream out(path, std::ios::binary);
    for (std::size_t i = 0; i < megabytes; ++i) {
        for (auto& b : block)
            b = std::uint8_t(rng());
        out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
    }
}

// The site's article paths as the editor's save needs them, in a child process.
pid_t serveSite(int& port)
{
    int pipes[2];
    if (pipe(pipes) != 0)
        std::abort();
    const pid_t child = fork();
    if (child == 0) {
        close(pipes[0]);
        testsupport::HttpServer site;
        site.setRecording(false);
        site.any(".*", [](const testsupport::HttpRequest& request, testsupport::HttpReply& reply) {
            const bool article = request.path.find("_json.html") != std::string::npos;
            reply.setContent(article ? R"({"id":42,"title":"Bench","text":""})" : R"({"result":{"id":1}})", "application/json");
        });
        const int served = site.port();
        if (write(pipes[1], &served, sizeof served) != sizeof served)
            _exit(1);
        for (;;)
            pause();
    }
    close(pipes[1]);
    if (read(pipes[0], &port, sizeof port) != sizeof port)
        std::abort();
    close(pipes[0]);
    return child;
}

struct Media {
    std::vector<std::string> photos;
    std::vector<std::string> movies;
    std::vector<std::string> files;
};

// Decoding and encoding the same pictures alone, one at a time, then reading the same files.
void floor(const Media& media)
{
    resetPeak();
    const double before = residentMB();
    const auto start = Clock::now();
    for (const auto& path : media.photos) {
        auto image = cg::Image::imageWithContentsOfFile(path);
        auto jpeg = cg::ImageJPEGRepresentation(image, 0.7);
        if (!jpeg)
            std::abort();
    }
    const double encoding = seconds(start);
    const auto reading = Clock::now();
    for (const auto& list : {media.movies, media.files})
        for (const auto& path : list)
            if (!ns::FileManager::contentsOfFile(path))
                std::abort();
    std::printf("  floor: encoding the %zu pictures alone %.2f s, reading the files %.2f s, peak %.0f MB above %.0f MB\n",
        media.photos.size(), encoding, seconds(reading), peakMB() - before, before);
}

void save(const Media& media)
{
    auto window = ui::Window::make(cg::Rect({0, 0}, {900, 3000}));
    auto backend = ui::WindowBackendHeadless::attach(window, 1);
    window->makeKeyAndVisible();
    auto list = std::make_shared<ui::ViewController>();
    auto navigation = ui::NavigationController::make(list);
    window->setRootViewController(navigation);
    auto turn = [](double s) { ns::RunLoop::main().runUntil([] { return false; }, s); };
    turn(0.05);

    const auto loading = Clock::now();
    std::vector<std::shared_ptr<cg::Image>> pictures;
    for (const auto& path : media.photos)
        pictures.push_back(cg::Image::imageWithContentsOfFileOnDemand(path)); // as the pickers make them
    auto editor = UIArticleEditViewController::make(pictures, "Holiday", "Fifty photos", false);
    pictures.clear();
    navigation->pushViewController(editor, false);
    turn(0.2);
    // A tall window shows every strip's row, so every strip exists to be added to.
    if ((!media.movies.empty() && !editor->videosCell()) || (!media.files.empty() && !editor->filesCell())) {
        std::printf("  the strips were not made\n");
        std::exit(1);
    }
    const auto thumbnail = cg::Image::imageWithData(photoJPEG(1920, 1080));
    for (const auto& path : media.movies) {
        auto movie = std::make_shared<NSArticleVideoObject>();
        movie->setVideoFile(path);
        editor->videosCell()->addVideoItemWith(movie);
        movie->setThumbnail(thumbnail); // noise has no frame to take it from
        movie->setDuration(60);
    }
    for (const auto& path : media.files)
        editor->filesCell()->addFileWith(std::make_shared<NSArticleFileObject>(path));
    turn(0.2);
    std::printf("  the editor holds its media (%.1f s to load)\n", seconds(loading));

    bool announced = false;
    ns::NotificationCenter::defaultCenter().addObserver(&announced, "NOTIFICATION_KEY_NEW_ARTICLE",
        [&](const ns::Notification&) { announced = true; });
    resetPeak();
    const double before = residentMB();
    testsupport::MainThreadHolds holds;
    const auto start = Clock::now();
    editor->postButton()->trigger();
    const bool done = ns::RunLoop::main().runUntil([&] { return announced; }, 600);
    const double elapsed = seconds(start);
    const double longest = holds.stop();
    std::printf("  save: %s in %.2f s, longest main-thread hold %.1f ms, resident %.0f MB before, peak %.0f MB (%.0f MB above)\n",
        done ? "announced" : "NOT announced", elapsed, longest * 1000, before, peakMB(), peakMB() - before);
    ns::NotificationCenter::defaultCenter().removeObserver(&announced);
    turn(0.5);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string which = argc > 1 ? argv[1] : "both";
    char pattern[] = "/tmp/pelk-save-bench-XXXXXX";
    const std::string home = mkdtemp(pattern);
    setenv("MARLOWEN_HOME", home.c_str(), 1);
    int port = 0;
    const pid_t site = serveSite(port);
    auto server = PelkServer::shareServer();
    server->setServer("127.0.0.1");
    server->setPort(port);
    server->setRequestHttps(false);

    const std::string folder = home + "/media";
    ns::FileManager::createDirectory(folder, true);
    const auto photo = photoJPEG(4032, 3024);
    auto photos = [&](int count) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(folder + "/photo" + std::to_string(i) + ".jpg");
            writeFile(paths.back(), photo);
        }
        return paths;
    };
    if (which == "photos" || which == "both") {
        std::printf("save the 50-photo article (4032x3024, %zu KB each)\n", photo.size() / 1024);
        const Media media {photos(50), {}, {}};
        floor(media);
        save(media);
    }
    if (which == "mixed" || which == "both") {
        std::printf("save 9 photos, 7 movies (one 118 MB), a 200 MB file\n");
        Media media {photos(9), {}, {folder + "/archive.bin"}};
        for (int i = 0; i < 7; ++i) {
            media.movies.push_back(folder + "/movie" + std::to_string(i) + ".mp4");
            writeNoise(media.movies.back(), i == 0 ? 118 : 12);
        }
        writeNoise(media.files.back(), 200);
        floor(media);
        save(media);
    }
    kill(site, SIGKILL);
    waitpid(site, nullptr, 0);
    ns::FileManager::removeItem(home);
    return 0;
}
