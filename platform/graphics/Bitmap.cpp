/*
 * Wraps a Cairo image surface as a bitmap and converts between straight RGBA bytes and Cairo's
 * premultiplied 32-bit pixels. fromRGBA fills a new ARGB32 surface pixel by pixel, then hands it
 * to adoptSurface, which checks the surface and takes over its one reference; the destructor
 * releases it. pixelAt and rgbaBytes read surface memory directly and undo the premultiplication,
 * reading RGB24 pixels as opaque. Width and height are read once, at construction.
 */
#include "platform/graphics/Bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace cg {

namespace {

// Cairo keeps a pixel as one native-endian 32-bit word 0xAARRGGBB, premultiplied.
std::uint32_t premultiply(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    // Rounds to nearest: c = 200, a = 128 gives (25600 + 127) / 255 = 100. The largest product,
    // 255 × 255, fits easily in an int.
    auto mul = [a](std::uint8_t c) { return std::uint32_t((c * a + 127) / 255); };
    return (std::uint32_t(a) << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

}

Bitmap::Bitmap(cairo_surface_t* surface, bool hasAlpha)
    : m_surface(surface)
    , m_width(cairo_image_surface_get_width(surface))
    , m_height(cairo_image_surface_get_height(surface))
    , m_hasAlpha(hasAlpha)
{
}

Bitmap::~Bitmap() { cairo_surface_destroy(m_surface); }

std::shared_ptr<Bitmap> Bitmap::adoptSurface(cairo_surface_t* surface, bool hasAlpha)
{
    // The surface passed in is consumed on every path: destroyed here on failure, owned by the
    // Bitmap on success.
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS
        || cairo_image_surface_get_width(surface) <= 0 || cairo_image_surface_get_height(surface) <= 0) {
        if (surface)
            cairo_surface_destroy(surface);
        return nullptr;
    }
    // Flushes before the pixels are read straight from memory.
    cairo_surface_flush(surface);
    return std::shared_ptr<Bitmap>(new Bitmap(surface, hasAlpha));
}

std::shared_ptr<Bitmap> Bitmap::fromRGBA(int width, int height, const std::uint8_t* rgba, bool hasAlpha)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // Always ARGB32; without alpha every pixel is written with alpha 255, so the stored pixels are
    // opaque.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    unsigned char* data = cairo_image_surface_get_data(s);
    // The stride can exceed width × 4, so destination rows step by stride while source rows stay
    // packed.
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
        const std::uint8_t* src = rgba + std::size_t(y) * width * 4;
        for (int x = 0; x < width; ++x, src += 4)
            row[x] = premultiply(src[0], src[1], src[2], hasAlpha ? src[3] : 255);
    }
    // Tells Cairo its memory was written behind its back.
    cairo_surface_mark_dirty(s);
    return adoptSurface(s, hasAlpha);
}

int Bitmap::bytesPerRow() const { return cairo_image_surface_get_stride(m_surface); }

Color Bitmap::pixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return Color::clearColor();
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * bytesPerRow())[x];
    // The top byte of an RGB24 pixel is undefined, so it is read as fully opaque.
    double a = cairo_image_surface_get_format(m_surface) == CAIRO_FORMAT_RGB24 ? 255 : double(p >> 24);
    if (a == 0)
        return Color::clearColor();
    // Divides out the premultiplication, capped at 1: p = 0x80400000 gives a = 128 and red 64 /
    // 128 = 0.5.
    auto comp = [a](std::uint32_t c) { return std::min(1.0, (c & 0xff) / a); };
    return Color(comp(p >> 16), comp(p >> 8), comp(p), a / 255);
}

std::vector<std::uint8_t> Bitmap::rgbaBytes() const
{
    // Sized in size_t so width × height × 4 is not computed in int.
    std::vector<std::uint8_t> out(std::size_t(m_width) * m_height * 4);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    bool rgb24 = cairo_image_surface_get_format(m_surface) == CAIRO_FORMAT_RGB24;
    std::uint8_t* dst = out.data();
    for (int y = 0; y < m_height; ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * bytesPerRow());
        for (int x = 0; x < m_width; ++x, dst += 4) {
            std::uint32_t p = row[x];
            unsigned a = rgb24 ? 255 : p >> 24;
            auto un = [a](std::uint32_t c) {
                // Rounds to nearest: c = 64, a = 128 gives (16320 + 64) / 128 = 128. Zero alpha
                // gives zero colour.
                return std::uint8_t(a == 0 ? 0 : std::min(255u, ((c & 0xff) * 255 + a / 2) / a));
            };
            dst[0] = un(p >> 16);
            dst[1] = un(p >> 8);
            dst[2] = un(p);
            dst[3] = std::uint8_t(a);
        }
    }
    return out;
}

}
