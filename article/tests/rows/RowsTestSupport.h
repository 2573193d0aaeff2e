#pragma once
// Shared bits of the media row tests: a home folder of this process's own (set before anything
// opens the cache), a headless window with a root controller to present from, the loopback
// server of the cache tests, pictures made here, and waiting on the main loop.

#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "server/cache/PelkRequestManager.h"
#include "tests/support/PelkCacheTestServer.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace rowstest {

// MARLOWEN_HOME points at a fresh folder for the whole program (each test runs in a process of
// its own under ctest, so no test sees another's cache or Documents).
class HomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/rows-test-XXXXXX");
        ASSERT_TRUE(mkdtemp(pattern.data()));
        m_home = pattern;
        setenv("MARLOWEN_HOME", m_home.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(m_home); }

private:
    std::string m_home;
};

// A PNG of one colour, as the server would send it.
inline std::string solidPNG(cg::Color color, int width = 8, int height = 6)
{
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < width * height; ++i) {
        rgba.push_back(std::uint8_t(color.red * 255));
        rgba.push_back(std::uint8_t(color.green * 255));
        rgba.push_back(std::uint8_t(color.blue * 255));
        rgba.push_back(255);
    }
    auto image = cg::Image::imageWithCGImage(cg::Bitmap::fromRGBA(width, height, rgba.data()));
    auto png = cg::ImagePNGRepresentation(image);
    return std::string(png->begin(), png->end());
}

inline const cg::Color red{1, 0, 0, 1};
inline const cg::Color blue{0, 0, 1, 1};
inline const cg::Color green{0, 1, 0, 1};

// The colour in the middle of a picture; clear for none.
inline cg::Color colourOf(const std::shared_ptr<cg::Image>& image)
{
    if (!image)
        return cg::Color::clearColor();
    const auto bitmap = image->CGImage();
    return bitmap->pixelAt(bitmap->width() / 2, bitmap->height() / 2);
}

// Ends as soon as `condition` holds; the limit only catches a hang, so a loaded machine (a
// player's download, decoding and first frames) stays well inside it.
inline bool waitFor(const std::function<bool()>& condition, double seconds = 60)
{
    return testsupport::waitUntil(condition, seconds);
}

inline void settle(double seconds = 0.1)
{
    ns::RunLoop::main().runUntil([] { return false; }, seconds);
}

inline PelkCacheTestServer::Reply reply(int status, std::string body)
{
    PelkCacheTestServer::Reply answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

// Stores `body` in the request manager's cache under `address`, fresh (an hour) or stale.
inline void primeCache(PelkCacheTestServer& server, const std::string& path, const std::string& address,
    const std::string& body, bool fresh)
{
    PelkCacheTestServer::Reply reply;
    reply.body = body;
    if (fresh)
        reply.cacheControl = "max-age=3600";
    server.setReply(path, reply);
    bool done = false;
    PelkRequestManager::defaultPelkRequestManager().request(address,
        [&done](const std::optional<ns::Bytes>&, bool, const std::optional<std::string>&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; })) << "priming " << address;
}

// A 1010-point window (the width the rows are measured against) with a root controller.
struct RowWindow {
    uitest::HeadlessWindow headless{cg::Size(1010, 700)};
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();

    RowWindow()
    {
        ns::Device::currentDevice().resetUserInterfaceIdiom();
        headless.window->setRootViewController(root);
    }
    ~RowWindow()
    {
        ns::Device::currentDevice().resetUserInterfaceIdiom();
        // Let the pool's answers drain so the next test starts from a free manager.
        waitFor([] {
            for (auto& task : PelkRequestManager::defaultPelkRequestManager().existTaskArray())
                if (task->isBusy())
                    return false;
            return true;
        }, 5);
    }
    void show(const std::shared_ptr<ui::View>& row) { root->view()->addSubview(row); }
};

// A table case's name made from its printed form: its letters and digits in runs joined by "_",
// then its place in the table, so that cases that print alike keep names of their own.
struct PrintedCaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        std::ostringstream printed;
        printed << info.param;
        std::string name;
        bool gap = false;
        for (unsigned char c : printed.str()) {
            if (!std::isalnum(c)) {
                gap = true;
                continue;
            }
            if (gap && !name.empty())
                name += '_';
            name += char(c);
            gap = false;
        }
        return (name.empty() ? "empty" : name) + "_" + std::to_string(info.index);
    }
};

inline const char* idiomName(ns::UserInterfaceIdiom idiom)
{
    switch (idiom) {
    case ns::UserInterfaceIdiom::Phone: return "Phone";
    case ns::UserInterfaceIdiom::Pad: return "Pad";
    case ns::UserInterfaceIdiom::Mac: return "Mac";
    default: return "Unspecified";
    }
}

}
