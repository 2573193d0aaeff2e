// The article screen in real amounts, headless against a loopback site: an article of 50 phone
// photos (4032 x 3024 JPEGs) opened and scrolled six times, and 30 articles opened and closed.
// Prints each figure beside its floor: the same pictures decoded alone, at the size drawn.
//
//   build/bin/articleview_bench            (figures on stdout)
#include "article/view/UIArticleViewController.h"
#include "article/view/UIArticleViewImageTableViewCell.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCache.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendHeadless.h"
#include "server/client/PelkServer.h"
#include "tests/support/HttpServer.h"
#include "tests/support/MainThreadHolds.h"
#include "tests/support/PhonePhoto.h"
#include "tests/support/ProcessStatus.h"

#include <algorithm>
#include <malloc.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int photoWidth = 4032;
constexpr int photoHeight = 3024;
constexpr int photoCount = 50;
// Article 0 lists 50 rows, each with its own address, and those addresses cycle through these 10
// encoded photos.
constexpr int distinctPhotos = 10; // served under 50 addresses: each row decodes its own
constexpr double megabyte = 1024.0 * 1024.0;
// printFloor fits each photo into this width less 10 at 4:3: (1010 - 10) x (1000 * 3 / 4) = 1000 x
// 750.
const cg::Size windowSize{1010, 800};

double now()
{
    // Steady-clock seconds; only differences between two calls mean anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double resident() { return double(testsupport::residentBytes()) / megabyte; }

// The image names join `prefix` and the row number, so each article's rows ask for addresses of
// their own. For example, article 5 with prefix "a5_" asks for photo_a5_0.jpg and photo_a5_1.jpg.
std::string articleJSON(const std::string& origin, int id, int images, const std::string& prefix)
{
    std::string json = "{\"id\": " + std::to_string(id) + ", \"title\": \"Holiday " + std::to_string(id)
        + "\", \"text\": \"Pictures from the phone.\", \"auth_id\": 7, \"url\": \"" + origin + "/a/" + std::to_string(id)
        + "\", \"images\": [";
    for (int i = 0; i < images; ++i) {
        const std::string n = prefix + std::to_string(i);
        // Each row gives a thumbnail and a full photo on this site's origin, declared as 4032 x
        // 3024; only the first entry goes without a leading comma.
        json += (i ? "," : "") + std::string("{\"id\": ") + std::to_string(i) + ", \"thumbnail\": \"" + origin + "/media/thumb_"
            + n + ".jpg\", \"image\": \"" + origin + "/media/photo_" + n + ".jpg\", \"image_width\": 4032, \"image_height\": 3024"
            + ", \"text\": \"photo " + std::to_string(i) + "\"}";
    }
    // There are no videos, mp3s or files, and there are three fixed comments.
    json += "], \"videos\": [], \"mp3s\": [], \"files\": [], \"comments\": [";
    for (int c = 0; c < 3; ++c)
        json += (c ? "," : "") + std::string("{\"id\": ") + std::to_string(c) + ", \"auth_id\": " + std::to_string(8 + c)
            + ", \"auth_name\": \"Bo\", \"date\": \"2025-06-15 15:00:00\", \"text\": \"Nice one.\"}";
    return json + "]}";
}

// This returns false while any visible image row is decoding, has no image, or has an image
// narrower than 200. Other cells are ignored, so a table with no visible image rows counts as
// shown; that is why the callers also ask for more than two visible cells.
bool picturesShown(ui::TableView& table)
{
    for (auto& cell : table.visibleCells()) {
        auto row = std::dynamic_pointer_cast<UIArticleViewImageTableViewCell>(cell);
        if (row && (row->decoding() || !row->myImageView()->image() || row->myImageView()->image()->size().width < 200))
            return false;
    }
    return true;
}

struct Frames {
    std::vector<double> seconds;
    double worst() const { return seconds.empty() ? 0 : *std::max_element(seconds.begin(), seconds.end()); }
    double median() const
    {
        if (seconds.empty())
            return 0;
        auto sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        // For an even count this takes the upper middle: with 4 sorted values it picks index 2,
        // the third.
        return sorted[sorted.size() / 2];
    }
};

// One frame as the desktop makes it: what the main queue holds (answers of workers, loads),
// then layout and drawing. Counted in the main thread's CPU time, as the holds are.
double frame(ui::WindowBackendHeadless& backend)
{
    const double start = testsupport::threadCpuSeconds();
    // A time of 0 runs what the main queue already holds without waiting for more.
    ns::RunLoop::main().runFor(0);
    backend.flush();
    return testsupport::threadCpuSeconds() - start;
}

// The loopback site serves the article JSON, the photos and the user's face. It also points the
// shared PelkServer at itself, so it must be built before any screen is opened.
class Site {
public:
    Site()
    {
        const int thumbs = distinctPhotos;
        // Photo i and thumbnail i come from the same seed i; the thumbnails are 320 x 240.
        for (int i = 0; i < distinctPhotos; ++i)
            m_photos.push_back(testsupport::phonePhoto(unsigned(i), photoWidth, photoHeight));
        for (int i = 0; i < thumbs; ++i)
            m_thumbs.push_back(testsupport::phonePhoto(unsigned(i), 320, 240));
        m_server.get(R"(/article/article_(\d+)_json\.html)", [this](const testsupport::HttpRequest& request, testsupport::HttpReply& reply) {
            const int id = std::stoi(request.matches[1]);
            // Article 0 is the 50-photo article with prefix "big". Any other id gets two images
            // with prefix "a<id>_", so the thirty articles ask for new addresses but get the same
            // bytes.
            reply.setContent(id == 0 ? articleJSON(origin(), 0, photoCount, "big")
                                     : articleJSON(origin(), id, 2, "a" + std::to_string(id) + "_"),
                "application/json");
        });
        m_server.get(R"(/media/(photo|thumb)_\w+?(\d+)\.jpg)", [this](const testsupport::HttpRequest& request, testsupport::HttpReply& reply) {
            // The lazy \w+? leaves the trailing digits to group 2. For example, photo_big23.jpg
            // gives 23, and 23 % 10 = 3 picks m_photos[3]; photo_a5_0.jpg gives 0.
            const int n = std::stoi(request.matches[2]) % distinctPhotos;
            auto& bytes = request.matches[1] == "photo" ? m_photos[std::size_t(n)] : m_thumbs[std::size_t(n)];
            reply.setContent(std::string(bytes.begin(), bytes.end()), "image/jpeg");
            // This lets a client keep each answer for an hour under HTTP caching rules.
            reply.setHeader("Cache-Control", "max-age=3600");
        });
        m_server.get("/pelk/userface", [](const testsupport::HttpRequest&, testsupport::HttpReply& reply) {
            reply.setContent(R"({"accountID": 8})", "application/json");
        });
        m_server.setRecording(false);
        auto server = PelkServer::shareServer();
        // The client uses plain HTTP on this server's port at 127.0.0.1.
        server->setServer("127.0.0.1");
        server->setPort(m_server.port());
        server->setRequestHttps(false);
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_server.port()); }
    const std::vector<ns::Bytes>& photos() const { return m_photos; }

private:
    std::vector<ns::Bytes> m_photos;
    std::vector<ns::Bytes> m_thumbs;
    testsupport::HttpServer m_server;
};

// The floor: the pictures decoded alone at the size drawn, one after another on one thread.
void printFloor(const Site& site)
{
    const double start = now();
    std::size_t bytes = 0;
    double longest = 0;
    for (int i = 0; i < photoCount; ++i) {
        const double one = now();
        // The 50 decodes cycle through the 10 distinct photos five times, each fitted to 1000 x
        // 750.
        auto image = cg::Image::imageWithDataFitting(site.photos()[std::size_t(i % distinctPhotos)],
            cg::Size(windowSize.width - 10, (windowSize.width - 10) * 3 / 4));
        longest = std::max(longest, now() - one);
        // Only the last picture's cost is kept; it is printed as the size of one decoded picture.
        bytes = image ? cg::ImageCache::costOf(*image) : 0;
    }
    std::printf("floor: one 4032x3024 photo decoded at 1000x750: %.1f ms (longest %.1f ms), all 50 one after another %.2f s;"
                " one decoded picture %.1f MB\n",
        (now() - start) * 1000 / photoCount, longest * 1000, now() - start, double(bytes) / megabyte);
}

void fiftyPhotos(ui::Window& window, ui::WindowBackendHeadless& backend, ui::NavigationController& navigation)
{
    // This is the resident size before the article is opened; the printout uses it as the
    // program's own share.
    const double before = resident();
    auto screen = std::make_shared<UIArticleViewController>();
    // The longest main-thread hold is measured from here until stop(), so it covers the opening
    // and all six passes.
    testsupport::MainThreadHolds holds;
    const double opened = now();
    screen->openArticleID(ns::Json(0), std::nullopt, std::nullopt);
    navigation.pushViewController(screen, false);
    // This waits up to 60 s for the article's answer and the table built from it.
    ns::RunLoop::main().runUntil([&] { return screen->resultDict().has_value() && screen->myTableView(); }, 60);
    auto table = screen->myTableView();
    // Frames are made until the pictures show and more than two cells are visible. The loop stops
    // after 2000 rounds of at least 5 ms each.
    for (int i = 0; i < 2000 && !(picturesShown(*table) && table->visibleCells().size() > 2); ++i) {
        frame(backend);
        ns::RunLoop::main().runFor(0.005);
    }
    const double shownAfter = now() - opened;
    const double afterOpening = resident();

    // Six passes at 40 points a frame (2,400 points a second at 60 frames), to the end and back.
    Frames frames;
    std::vector<double> afterPass;
    for (int pass = 0; pass < 6; ++pass) {
        // Each 40-point step is one frame, and the frame's main-thread CPU time is recorded.
        for (double y = 0; y <= table->maximumContentOffset().y; y += 40) {
            table->setContentOffset({0, y});
            frames.seconds.push_back(frame(backend));
        }
        // What is on its way lands before the way back.
        for (int i = 0; i < 2000 && !picturesShown(*table); ++i) {
            frame(backend);
            ns::RunLoop::main().runFor(0.002);
        }
        for (double y = table->maximumContentOffset().y; y >= 0; y -= 40) {
            table->setContentOffset({0, y});
            frames.seconds.push_back(frame(backend));
        }
        for (int i = 0; i < 2000 && !picturesShown(*table); ++i) {
            frame(backend);
            ns::RunLoop::main().runFor(0.002);
        }
        afterPass.push_back(resident());
        // These are glibc's heap figures: uordblks is in use, hblkhd is mmapped and fordblks is
        // free inside the arenas.
        const auto info = mallinfo2();
        std::printf("  pass %d: resident %.1f MB, heap in use %.1f MB, mmapped %.1f MB, free in arenas %.1f MB\n", pass + 1,
            afterPass.back(), double(info.uordblks) / megabyte, double(info.hblkhd) / megabyte, double(info.fordblks) / megabyte);
    }
    const double longestHold = holds.stop();
    std::printf("50 photos: shown %.2f s after opening; resident %.1f MB before, %.1f MB open (floor: the program's %.1f MB"
                " plus the %zu rows shown)\n",
        shownAfter, before, afterOpening, before, table->visibleCells().size());
    std::printf("50 photos: resident after each of six passes:");
    for (double mb : afterPass)
        std::printf(" %.1f", mb);
    std::printf(" MB; last against first %+.1f %% (figure: under 500 MB, within 5 %%)\n",
        (afterPass.back() / afterPass.front() - 1) * 100);
    std::printf("50 photos scrolled: %zu frames, worst %.1f ms, median %.2f ms (figures: under 50 and 16.7 ms);"
                " longest main-thread hold %.1f ms (figure: under 100 ms)\n",
        frames.seconds.size(), frames.worst() * 1000, frames.median() * 1000, longestHold * 1000);
    std::printf("decoded-picture cache: %.1f MB in %zu pictures\n", double(cg::ImageCache::shared().cost()) / megabyte,
        cg::ImageCache::shared().count());
    // The screen is popped, and the loop runs 0.1 s so that closing finishes before thirtyArticles
    // measures.
    navigation.popViewControllerAnimated(false);
    ns::RunLoop::main().runFor(0.1);
    backend.flush();
}

void thirtyArticles(ui::WindowBackendHeadless& backend, ui::NavigationController& navigation)
{
    // Weak pointers let the screens die once popped; any pointer not expired at the end marks a
    // screen something still holds.
    std::vector<std::weak_ptr<UIArticleViewController>> closed;
    auto openAndClose = [&](int id) {
        auto screen = std::make_shared<UIArticleViewController>();
        closed.push_back(screen);
        screen->openArticleID(ns::Json(id), std::nullopt, std::nullopt);
        navigation.pushViewController(screen, false);
        ns::RunLoop::main().runUntil([&] { return screen->resultDict().has_value() && screen->myTableView(); }, 60);
        for (int i = 0; i < 2000 && !(picturesShown(*screen->myTableView()) && screen->myTableView()->visibleCells().size() > 2); ++i) {
            frame(backend);
            ns::RunLoop::main().runFor(0.005);
        }
        navigation.popViewControllerAnimated(false);
        for (int i = 0; i < 5; ++i)
            frame(backend);
    };
    // Two articles are opened before the baseline is read, so memory set up once by the first
    // openings is not counted against the thirty.
    openAndClose(1000);
    openAndClose(1001);
    const double before = resident();
    for (int id = 1; id <= 30; ++id)
        openAndClose(id);
    // This gives work still on its way 0.2 s to land before the resident size is read.
    ns::RunLoop::main().runFor(0.2);
    const double after = resident();
    const long alive = std::count_if(closed.begin(), closed.end(), [](auto& weak) { return !weak.expired(); });
    std::printf("closed article screens still alive: %ld of %zu\n", alive, closed.size());
    std::printf("30 articles opened and closed: %.1f MB to %.1f MB, %.2f MB each (figure: under 0.3 MB);"
                " decoded-picture cache %.1f MB\n",
        before, after, (after - before) / 30, double(cg::ImageCache::shared().cost()) / megabyte);
}

}

int main()
{
    char pattern[] = "/tmp/articleview-bench-XXXXXX";
    const std::string home = mkdtemp(pattern);
    setenv("MARLOWEN_HOME", home.c_str(), 1);
    {
        Site site;
        printFloor(site);

        auto window = ui::Window::make(cg::Rect({0, 0}, windowSize));
        auto backend = ui::WindowBackendHeadless::attach(window);
        // An empty root screen lets the article screens be pushed and popped over it.
        auto navigation = ui::NavigationController::make(std::make_shared<ui::ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        backend->flush();

        fiftyPhotos(*window, *backend, *navigation);
        thirtyArticles(*backend, *navigation);
    }
    std::filesystem::remove_all(home);
    return 0;
}
