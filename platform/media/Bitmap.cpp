/*
 * Reads single pixels and resamples a frame through the linear part of an affine transform, taking
 * the nearest source pixel.
 */
#include "platform/media/Bitmap.h"

#include <cmath>
#include <cstring>

namespace av {

uint32_t Bitmap::pixel(int x, int y) const
{
    uint32_t value;
    // x and y must lie inside the frame; memcpy reads the four bytes without needing alignment.
    std::memcpy(&value, &pixels[size_t(y) * stride() + size_t(x) * 4], 4);
    return value;
}

Bitmap Bitmap::transformed(const cg::AffineTransform& transform) const
{
    if (empty())
        return *this;
    // Translation is dropped; the bounding box's origin places the result instead.
    cg::AffineTransform linear(transform.a, transform.b, transform.c, transform.d, 0, 0);
    if (linear.isIdentity())
        return *this;
    // Example: a quarter turn of a 4 x 2 frame gives a box 2 wide and 4 high.
    cg::Rect box = linear.apply(cg::Rect(0, 0, width, height));
    Bitmap result;
    result.width = int(std::lround(box.width()));
    result.height = int(std::lround(box.height()));
    if (result.empty())
        return {};
    result.pixels.assign(size_t(result.stride()) * result.height, 0);
    // Each target pixel centre mapped back into the source; exact for quarter turns and flips.
    cg::AffineTransform back = linear.inverted();
    for (int y = 0; y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            cg::Point source = back.apply(cg::Point(box.minX() + x + 0.5, box.minY() + y + 0.5));
            int sx = int(std::floor(source.x)), sy = int(std::floor(source.y));
            // Target pixels that map outside the source, as at the corners for other angles, stay
            // zero.
            if (sx < 0 || sy < 0 || sx >= width || sy >= height)
                continue;
            std::memcpy(&result.pixels[size_t(y) * result.stride() + size_t(x) * 4],
                &pixels[size_t(sy) * stride() + size_t(sx) * 4], 4);
        }
    }
    return result;
}

} // namespace av
