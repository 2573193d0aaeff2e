#pragma once
// A decoded video frame in memory: rows of 4-byte pixels in Cairo's ARGB32 layout (B, G, R, A
// in memory on this little-endian machine; video is opaque, so premultiplied or not is the
// same). Plain value, any thread.

#include "platform/graphics/AffineTransform.h"

#include <cstdint>
#include <vector>

namespace av {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * 4 bytes a row, no padding

    bool empty() const { return width <= 0 || height <= 0; }
    int stride() const { return width * 4; }
    uint32_t pixel(int x, int y) const; // 0xAARRGGBB

    // The frame as shown through `transform` (a track's preferred transform): the picture is
    // moved back to the origin, so a quarter turn of a w x h frame gives an h x w frame.
    Bitmap transformed(const cg::AffineTransform& transform) const;
};

} // namespace av
