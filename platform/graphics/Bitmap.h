#pragma once
// An immutable bitmap of pixels (what the platform calls an image reference): 8 bits per
// component, premultiplied alpha, held in a Cairo image surface. Shared between pictures and
// contexts through std::shared_ptr; safe to read from any thread once made.
// Fails by returning nullptr (a size of zero, a crop wholly outside).

#include "platform/graphics/Color.h"
#include "platform/graphics/Rect.h"

#include <cstdint>
#include <memory>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace cg {

class Bitmap {
public:
    // Takes over one reference to an image surface of format ARGB32 or RGB24.
    static std::shared_ptr<Bitmap> adoptSurface(cairo_surface_t* surface, bool hasAlpha);
    // Straight (not premultiplied) RGBA bytes, four a pixel, rows packed.
    static std::shared_ptr<Bitmap> fromRGBA(int width, int height, const std::uint8_t* rgba, bool hasAlpha = true);

    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    int bitsPerComponent() const { return 8; }
    int bitsPerPixel() const { return 32; }
    int bytesPerRow() const;
    // Whether the pixels carry alpha at all (a decoded JPEG does not).
    bool hasAlpha() const { return m_hasAlpha; }

    // Straight-alpha colour of one pixel (y down); clear outside the bitmap.
    Color pixelAt(int x, int y) const;
    // Straight RGBA bytes of the whole bitmap, rows packed.
    std::vector<std::uint8_t> rgbaBytes() const;

    cairo_surface_t* surface() const { return m_surface; }

private:
    Bitmap(cairo_surface_t* surface, bool hasAlpha);
    cairo_surface_t* m_surface;
    int m_width;
    int m_height;
    bool m_hasAlpha;
};

}
