#pragma once
// Internal: a decoded video frame in memory, rows of 4-byte pixels in Cairo's ARGB32 layout (B,
// G, R, A in memory on this little-endian machine; video is opaque, so premultiplied or not is
// the same). Plain value, any thread; handed out as a cg::Bitmap.

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Bitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace av::detail {

struct VideoFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * 4 bytes a row, no padding

    bool empty() const { return width <= 0 || height <= 0; }
    int stride() const { return width * 4; }
    uint32_t pixel(int x, int y) const; // 0xAARRGGBB

    // The frame as shown through `transform` (a track's preferred transform): the picture is
    // moved back to the origin, so a quarter turn of a w x h frame gives an h x w frame.
    VideoFrame transformed(const cg::AffineTransform& transform) const;
    // An opaque bitmap of the same pixels; null for an empty frame.
    std::shared_ptr<cg::Bitmap> toCGBitmap() const;
};

} // namespace av::detail
