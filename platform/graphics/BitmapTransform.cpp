/*
 * Makes new ARGB32 bitmaps from an existing one by moving or averaging pixels straight in Cairo
 * surface memory. oriented copies each stored pixel to its upright place using whole-number
 * coefficients taken from orientationTransform; reduced sums blocks into per-column totals one
 * output row at a time. Both allocate through makeSurface, write raw memory, mark the surface
 * dirty and hand it to Bitmap::adoptSurface with the source's hasAlpha. reductionFactor only
 * chooses a factor for reduced.
 */
#include "platform/graphics/BitmapTransform.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace cg {

namespace {

// RGB24 surfaces leave the top byte undefined: read them as opaque.
std::uint32_t opaqueMask(cairo_surface_t* s)
{
    // ORed into each pixel read: 0xff000000 forces RGB24 pixels opaque, 0 leaves ARGB32 pixels as
    // they are.
    return cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24 ? 0xff000000u : 0;
}

cairo_surface_t* makeSurface(int width, int height)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // Flushed before its memory is written directly.
    cairo_surface_flush(s);
    return s;
}

}

std::shared_ptr<Bitmap> BitmapTransform::oriented(const std::shared_ptr<Bitmap>& bitmap, ImageOrientation orientation)
{
    // Up returns the same shared bitmap, uncopied; a null bitmap comes back as null.
    if (!bitmap || orientation == ImageOrientation::up)
        return bitmap;
    const int w = bitmap->width(), h = bitmap->height();
    const bool swap = orientationSwapsSides(orientation);
    const int outW = swap ? h : w, outH = swap ? w : h;
    cairo_surface_t* out = makeSurface(outW, outH);
    if (!out)
        return nullptr;
    // The transform maps pixel centres onto pixel centres; a, b, c, d are -1, 0 or 1, so the
    // upright pixel of stored pixel (x, y) is (a x + c y + u0, b x + d y + v0) in whole numbers.
    const AffineTransform t = orientationTransform(orientation, w, h);
    const int a = int(t.a), b = int(t.b), c = int(t.c), d = int(t.d);
    // The transform takes the centre (x + 0.5, y + 0.5) to a x + c y + (a + c) / 2 + tx, and
    // subtracting 0.5 gives a pixel index. With a = -1, c = 0 and tx = w, u0 = w - 1, so stored
    // column 0 lands in column w - 1.
    const int u0 = int(std::lround(t.a * 0.5 + t.c * 0.5 + t.tx - 0.5));
    const int v0 = int(std::lround(t.b * 0.5 + t.d * 0.5 + t.ty - 0.5));
    cairo_surface_t* in = bitmap->surface();
    const unsigned char* src = cairo_image_surface_get_data(in);
    const std::size_t srcStride = std::size_t(cairo_image_surface_get_stride(in));
    unsigned char* dst = cairo_image_surface_get_data(out);
    // Counted in 32-bit words, since all target arithmetic is done on a uint32 pointer.
    const std::ptrdiff_t dstStride = cairo_image_surface_get_stride(out) / 4;
    auto* dst32 = reinterpret_cast<std::uint32_t*>(dst);
    const std::uint32_t mask = opaqueMask(in);
    // Stepping one stored pixel right moves the target by a columns and b rows.
    const std::ptrdiff_t step = a + std::ptrdiff_t(b) * dstStride;
    // In tiles, so that a quarter turn's scattered writes stay within the cache.
    constexpr int tile = 64;
    for (int ty = 0; ty < h; ty += tile) {
        const int yEnd = std::min(h, ty + tile);
        for (int tx = 0; tx < w; tx += tile) {
            const int xEnd = std::min(w, tx + tile);
            for (int y = ty; y < yEnd; ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(src + std::size_t(y) * srcStride);
                // The target of the segment's first pixel (tx, y): row b tx + d y + v0, column a
                // tx + c y + u0; the inner loop then moves by step.
                std::uint32_t* target = dst32 + (std::ptrdiff_t(b) * tx + std::ptrdiff_t(d) * y + v0) * dstStride
                    + (std::ptrdiff_t(a) * tx + std::ptrdiff_t(c) * y + u0);
                for (int x = tx; x < xEnd; ++x, target += step)
                    *target = row[x] | mask;
            }
        }
    }
    cairo_surface_mark_dirty(out);
    // The surface is given up here; adoptSurface destroys it if it cannot be used.
    return Bitmap::adoptSurface(out, bitmap->hasAlpha());
}

std::shared_ptr<Bitmap> BitmapTransform::reduced(const std::shared_ptr<Bitmap>& bitmap, int factor)
{
    if (!bitmap || factor < 1)
        return nullptr;
    if (factor == 1)
        return bitmap;
    const int w = bitmap->width(), h = bitmap->height();
    // Rounded up: w = 10 and factor 4 give outW = 3, the last block covering two columns.
    const int outW = (w + factor - 1) / factor, outH = (h + factor - 1) / factor;
    cairo_surface_t* out = makeSurface(outW, outH);
    if (!out)
        return nullptr;
    cairo_surface_t* in = bitmap->surface();
    const unsigned char* src = cairo_image_surface_get_data(in);
    const std::size_t srcStride = std::size_t(cairo_image_surface_get_stride(in));
    unsigned char* dst = cairo_image_surface_get_data(out);
    const std::size_t dstStride = std::size_t(cairo_image_surface_get_stride(out));
    const std::uint32_t mask = opaqueMask(in);
    // Sums of premultiplied channels: averaging them is averaging the colours by coverage.
    std::vector<std::uint64_t> sums(std::size_t(outW) * 4);
    for (int oy = 0; oy < outH; ++oy) {
        // Cleared for each output row, since one row of sums collects a whole band of factor
        // source rows.
        std::fill(sums.begin(), sums.end(), 0);
        const int yEnd = std::min(h, (oy + 1) * factor);
        for (int y = oy * factor; y < yEnd; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(src + std::size_t(y) * srcStride);
            for (int ox = 0; ox < outW; ++ox) {
                const int xEnd = std::min(w, (ox + 1) * factor);
                std::uint64_t* s = &sums[std::size_t(ox) * 4];
                for (int x = ox * factor; x < xEnd; ++x) {
                    // The mask makes an RGB24 alpha byte 255, so the averaged alpha is 255 too.
                    const std::uint32_t p = row[x] | mask;
                    s[0] += p >> 24;
                    s[1] += (p >> 16) & 0xff;
                    s[2] += (p >> 8) & 0xff;
                    s[3] += p & 0xff;
                }
            }
        }
        auto* target = reinterpret_cast<std::uint32_t*>(dst + std::size_t(oy) * dstStride);
        // Source rows actually covered, fewer in the bottom band when h is not a multiple of
        // factor.
        const std::uint64_t rows = std::uint64_t(yEnd - oy * factor);
        for (int ox = 0; ox < outW; ++ox) {
            // Pixels in this block: w = 10, factor 4, ox = 2 covers 10 - 8 = 2 columns, so n = 8
            // for a full band of 4 rows.
            const std::uint64_t n = rows * std::uint64_t(std::min(w, (ox + 1) * factor) - ox * factor);
            const std::uint64_t* s = &sums[std::size_t(ox) * 4];
            // Adding n / 2 rounds to nearest rather than down.
            auto avg = [n](std::uint64_t v) { return std::uint32_t((v + n / 2) / n); };
            target[ox] = (avg(s[0]) << 24) | (avg(s[1]) << 16) | (avg(s[2]) << 8) | avg(s[3]);
        }
    }
    cairo_surface_mark_dirty(out);
    return Bitmap::adoptSurface(out, bitmap->hasAlpha());
}

int BitmapTransform::reductionFactor(double from, double to)
{
    // Also 1 for a zero, negative or NaN target. from = 1000 and to = 300 gives floor(3.33) = 3,
    // leaving 334 pixels, under 600; from = 500 stays at 1.
    if (!(to > 0) || !(from >= 2 * to))
        return 1;
    return int(std::floor(from / to));
}

}
