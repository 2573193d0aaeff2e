#pragma once
// Pictures the crop tests make themselves, and a main screen of a chosen size for one test.

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/tests/TestSupport.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "server/imagecrop/UISelectImageDemoView.h"
#include "server/imagecrop/UISelectImagePathMaskView.h"
#include "tests/support/Wait.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace croptest {

// Every column x has the colour (x mod 256, x / 256, row mod 256): a pixel names where it
// came from.
inline std::shared_ptr<cg::Bitmap> coordinates(int width, int height)
{
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
            p[0] = std::uint8_t(x % 256);
            p[1] = std::uint8_t(x / 256);
            p[2] = std::uint8_t(y % 256);
        }
    return cg::Bitmap::fromRGBA(width, height, rgba.data(), false);
}

// A gradient (platform/graphics/tests/TestSupport.h): a shrunk cut still tells where each of
// its pixels came from.
inline std::shared_ptr<cg::Image> gradient(int width, int height)
{
    return cg::Image::imageWithCGImage(cgtest::gradient(width, height));
}

struct Where {
    int x, y;
    bool operator==(const Where&) const = default;
};

// The source pixel a coordinates() pixel came from (rows above 255 read modulo 256).
inline Where origin(const cg::Bitmap& bitmap, int x, int y)
{
    cg::Color c = bitmap.pixelAt(x, y);
    auto byte = [](double v) { return int(v * 255 + 0.5); };
    return {byte(c.red) + 256 * byte(c.green), byte(c.blue)};
}

inline std::shared_ptr<cg::Image> picture(int width, int height, cg::ImageOrientation orientation = cg::ImageOrientation::up)
{
    return cg::Image::imageWithCGImage(coordinates(width, height), 1, orientation);
}

// Waits for the animated move of a newly laid out picture to the hole, however late a loaded
// machine runs its timer; false when it never arrives.
inline bool waitForSlide(UISelectImageDemoView& view)
{
    const cg::Rect hole = view.mask_view()->mask_rect();
    const cg::Point target(-hole.minX(), -hole.minY());
    return testsupport::waitUntil([&] { return view.scroll_view()->contentOffset() == target; }, 20);
}

// The main screen at another size while it lives.
struct ScreenSize {
    cg::Rect saved = ui::Screen::mainScreen().bounds();
    explicit ScreenSize(cg::Size size) { ui::Screen::mainScreen().setBounds(cg::Rect({0, 0}, size)); }
    ~ScreenSize() { ui::Screen::mainScreen().setBounds(saved); }
};

}
