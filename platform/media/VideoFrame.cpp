/*
 * Keeps a decoded frame's pixels in plain memory and derives two things from them: a copy seen
 * through a track's preferred transform, and a Cairo-backed bitmap. `transformed` uses only the
 * matrix's linear part and fills each target pixel by mapping its centre back into the source.
 * `toCGBitmap` copies the rows into a new image surface that the bitmap takes over.
 */
#include "platform/media/VideoFrame.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

namespace av::detail {

uint32_t VideoFrame::pixel(int x, int y) const
{
    uint32_t value;
    // The four bytes are copied rather than read through a cast, so any offset in the byte vector
    // works. Stored as B, G, R, A, they read back as 0xAARRGGBB.
    std::memcpy(&value, &pixels[size_t(y) * stride() + size_t(x) * 4], 4);
    return value;
}

VideoFrame VideoFrame::transformed(const cg::AffineTransform& transform) const
{
    if (empty())
        return *this;
    // The translation is dropped, because the picture is moved back to the origin through the
    // bounding box below anyway. A pure translation therefore counts as identity and returns the
    // frame unchanged.
    cg::AffineTransform linear(transform.a, transform.b, transform.c, transform.d, 0, 0);
    if (linear.isIdentity())
        return *this;
    // After a quarter turn the box can start at a negative x. For 320 x 240 it is 240 wide and 320
    // tall, so the result has the sides swapped.
    cg::Rect box = linear.apply(cg::Rect(0, 0, width, height));
    VideoFrame result;
    result.width = int(std::lround(box.width()));
    result.height = int(std::lround(box.height()));
    if (result.empty())
        return {};
    // Zero-filled, so target pixels with no source pixel stay zero bytes.
    result.pixels.assign(size_t(result.stride()) * result.height, 0);
    // Each target pixel centre mapped back into the source; exact for quarter turns and flips.
    cg::AffineTransform back = linear.inverted();
    for (int y = 0; y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            // Adding the box's origin undoes the shift back to the origin. Sampling at pixel
            // centres (+0.5) and flooring keeps quarter turns and flips from landing on pixel
            // edges.
            cg::Point source = back.apply(cg::Point(box.minX() + x + 0.5, box.minY() + y + 0.5));
            int sx = int(std::floor(source.x)), sy = int(std::floor(source.y));
            if (sx < 0 || sy < 0 || sx >= width || sy >= height)
                continue;
            std::memcpy(&result.pixels[size_t(y) * result.stride() + size_t(x) * 4],
                &pixels[size_t(sy) * stride() + size_t(sx) * 4], 4);
        }
    }
    return result;
}

std::shared_ptr<cg::Bitmap> VideoFrame::toCGBitmap() const
{
    if (empty())
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // A failed create still returns a surface object that must be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Cairo needs a flush before its data is written directly, and mark_dirty afterwards.
    cairo_surface_flush(surface);
    unsigned char* target = cairo_image_surface_get_data(surface);
    int targetStride = cairo_image_surface_get_stride(surface);
    // Copied row by row because Cairo's stride can be wider than width * 4.
    for (int y = 0; y < height; ++y)
        std::memcpy(target + size_t(y) * targetStride, &pixels[size_t(y) * stride()], size_t(stride()));
    cairo_surface_mark_dirty(surface);
    return cg::Bitmap::adoptSurface(surface, false);
}

} // namespace av::detail
