#pragma once
// Shared bits of the edit strip and tile tests: a home folder of the process's own (set before
// anything reads it), a headless window, pictures made here, and a delegate that counts the
// strips' reports.

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace edittest {

// MARLOWEN_HOME of this test process: a fresh folder, removed at exit.
struct TestHome {
    std::string path;
    TestHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "article-edit-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
        std::filesystem::create_directories(path + "/Documents");
        setenv("MARLOWEN_HOME", path.c_str(), 1);
    }
    ~TestHome() { std::filesystem::remove_all(path); }
    std::string documents() const { return path + "/Documents"; }
};
inline TestHome& testHome()
{
    static TestHome home;
    return home;
}
// Before main, so that no class reads the home folder first.
inline const bool homeIsSet = (testHome(), true);

// A w x h picture of one colour.
inline std::shared_ptr<cg::Image> picture(double w, double h, cg::Color color)
{
    auto context = cg::Context::makeImage({w, h}, true, 1);
    context->setFillColor(color);
    context->fillRect({0, 0, w, h});
    return cg::Image::imageWithCGImage(context->makeImage());
}

inline std::string pngBytes(double w, double h, cg::Color color)
{
    auto png = cg::ImagePNGRepresentation(picture(w, h, color));
    return std::string(png->begin(), png->end());
}

inline void settle(double seconds = 0.05)
{
    ns::RunLoop::main().runUntil([] { return false; }, seconds);
}

} // namespace edittest
