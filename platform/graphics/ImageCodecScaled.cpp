// Decoding at a size: pictures shown far smaller than they are stored (a 14000-pixel face drawn
// at 40 points) are shrunk while they are read, so memory follows the size shown.
#include "platform/graphics/BitmapTransform.h"
#include "platform/graphics/ImageCodec.h"

#include <cairo.h>
#include <png.h>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace cg {

namespace {

bool isPNG(std::span<const std::uint8_t> bytes)
{
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), signature, 8) == 0;
}

bool isJPEG(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

int factorFor(unsigned width, unsigned height, int maxWidth, int maxHeight)
{
    // The smaller of the two sides' factors, at least 1. The target side is clamped to 1 so a zero
    // or negative size never reaches reductionFactor.
    return std::max(1, std::min(BitmapTransform::reductionFactor(width, std::max(1, maxWidth)),
                                BitmapTransform::reductionFactor(height, std::max(1, maxHeight))));
}

// --- PNG, row by row -------------------------------------------------------------------------

struct PngReader {
    // A read cursor over the input bytes for libpng's custom read callback.
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

void pngRead(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    // A short read raises png_error, which reaches pngError and longjmps back to pngRows' setjmp.
    if (reader->bytes.size() - reader->at < length)
        png_error(png, "truncated");
    std::memcpy(out, reader->bytes.data() + reader->at, length);
    reader->at += length;
}

void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

// Everything longjmp may skip over lives in the caller.
bool pngRows(png_structp png, png_infop info, int maxWidth, int maxHeight, std::vector<std::uint8_t>& row,
             std::vector<std::uint64_t>& sums, cairo_surface_t*& surface, bool& hasAlpha, bool& interlaced)
{
    // Control returns here with 1 whenever pngError jumps.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (w == 0 || h == 0 || w > ImageCodec::maxSide || h > ImageCodec::maxSide
        || std::uint64_t(w) * h > ImageCodec::maxPixels)
        return false;
    // A whole-picture decode and reduction in decodePNGFitting handles these files instead.
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        // The passes fill the rows in steps: only a whole picture can be shrunk.
        interlaced = true;
        return false;
    }
    const int type = png_get_color_type(png, info);
    hasAlpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // Together these turn palette, low-bit grey, tRNS and 16-bit input into 8-bit RGB or RGBA. The
    // filler adds an opaque alpha byte, so each pixel is four bytes.
    png_set_expand(png);
    png_set_strip_16(png);
    if (!(type & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    if (!hasAlpha)
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    // Guards the four-bytes-per-pixel layout that the summing loop assumes.
    if (png_get_rowbytes(png, info) != std::size_t(w) * 4)
        return false;

    const int factor = factorFor(w, h, maxWidth, maxHeight);
    // Sizes are rounded up, so edge blocks may be partial: 1000 wide at factor 3 gives 334
    // columns.
    const int outW = int((w + factor - 1) / factor), outH = int((h + factor - 1) / factor);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outW, outH);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return false;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const std::size_t stride = std::size_t(cairo_image_surface_get_stride(surface));
    row.resize(std::size_t(w) * 4);
    // One running total per output column and channel, summed over the rows of the current block.
    sums.assign(std::size_t(outW) * 4, 0);
    for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(png, row.data(), nullptr);
        const std::uint8_t* p = row.data();
        for (png_uint_32 x = 0; x < w; ++x, p += 4) {
            // Premultiplied, as the bitmap keeps them: averages then weigh colours by coverage.
            const unsigned a = p[3];
            // x / factor picks the output column this source pixel falls in.
            std::uint64_t* s = &sums[std::size_t(x / unsigned(factor)) * 4];
            s[0] += a;
            s[1] += (p[0] * a + 127) / 255;
            s[2] += (p[1] * a + 127) / 255;
            s[3] += (p[2] * a + 127) / 255;
        }
        // A block closes after every factor rows, or at the last row when h is not a multiple of
        // factor.
        const bool blockEnds = (y + 1) % unsigned(factor) == 0 || y + 1 == h;
        if (!blockEnds)
            continue;
        const unsigned oy = y / unsigned(factor);
        // The rows in this block: 10 rows at factor 4 closes blocks of 4, 4 and then 2.
        const std::uint64_t rows = y + 1 - std::uint64_t(oy) * factor;
        auto* target = reinterpret_cast<std::uint32_t*>(data + oy * stride);
        for (int ox = 0; ox < outW; ++ox) {
            // Pixels in this output cell, narrower in the last column: 1000 wide at factor 3
            // leaves 1 column for ox 333.
            const std::uint64_t n = rows * (std::min<std::uint64_t>(w, std::uint64_t(ox + 1) * factor) - std::uint64_t(ox) * factor);
            std::uint64_t* s = &sums[std::size_t(ox) * 4];
            auto avg = [n](std::uint64_t v) { return std::uint32_t((v + n / 2) / n); };
            // Rounded averages packed as alpha, red, green, blue in one 32-bit word, as Cairo's
            // ARGB32 stores them.
            target[ox] = (avg(s[0]) << 24) | (avg(s[1]) << 16) | (avg(s[2]) << 8) | avg(s[3]);
        }
        std::fill(sums.begin(), sums.end(), 0);
    }
    // Reads the chunks after the image data, so errors there also fail the decode.
    png_read_end(png, nullptr);
    return true;
}

DecodedImage decodePNGFitting(std::span<const std::uint8_t> bytes, int maxWidth, int maxHeight)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    PngReader reader{bytes};
    png_set_read_fn(png, &reader, pngRead);
    // Declared here so their destructors never sit between the setjmp and a longjmp out of
    // pngRows.
    std::vector<std::uint8_t> row;
    std::vector<std::uint64_t> sums;
    cairo_surface_t* surface = nullptr;
    bool hasAlpha = false, interlaced = false;
    // A null info struct skips decoding entirely.
    const bool ok = info && pngRows(png, info, maxWidth, maxHeight, row, sums, surface, hasAlpha, interlaced);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!ok) {
        if (surface)
            cairo_surface_destroy(surface);
        // Only interlaced files fall back; any other failure gives no bitmap.
        if (!interlaced)
            return {};
        // The fallback decodes at full size, then reduces, so memory for these files follows the
        // stored size.
        DecodedImage whole = ImageCodec::decodePNG(bytes);
        if (whole.bitmap)
            whole.bitmap = BitmapTransform::reduced(
                whole.bitmap, factorFor(whole.bitmap->width(), whole.bitmap->height(), maxWidth, maxHeight));
        return whole;
    }
    cairo_surface_mark_dirty(surface);
    return {Bitmap::adoptSurface(surface, hasAlpha), ImageOrientation::up};
}

// --- JPEG: libjpeg decodes at 1/2, 1/4 or 1/8 by itself ---------------------------------------

struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void jpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }
void jpegQuiet(j_common_ptr, int) {}

bool jpegHeader(jpeg_decompress_struct& info, JpegErrors& errors, std::span<const std::uint8_t> bytes)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), (unsigned long)bytes.size());
    return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
}

}

std::pair<unsigned, unsigned> ImageCodec::storedSize(std::span<const std::uint8_t> bytes)
{
    if (isPNG(bytes)) {
        // The width and height are read straight from IHDR at offsets 16 and 20, without libpng.
        if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
            return {0, 0};
        auto be32 = [&](std::size_t at) {
            return (unsigned(bytes[at]) << 24) | (unsigned(bytes[at + 1]) << 16) | (unsigned(bytes[at + 2]) << 8) | bytes[at + 3];
        };
        return {be32(16), be32(20)};
    }
    if (!isJPEG(bytes))
        return {0, 0};
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpegError;
    errors.base.emit_message = jpegQuiet;
    std::pair<unsigned, unsigned> size{0, 0};
    // On any libjpeg error the jump makes jpegHeader return false, leaving 0 x 0.
    if (jpegHeader(info, errors, bytes))
        size = {info.image_width, info.image_height};
    jpeg_destroy_decompress(&info);
    return size;
}

DecodedImage ImageCodec::decodeFitting(std::span<const std::uint8_t> bytes, int maxWidth, int maxHeight)
{
    if (isPNG(bytes))
        return decodePNGFitting(bytes, maxWidth, maxHeight);
    if (!isJPEG(bytes))
        return {};
    // libjpeg's own 1/2, 1/4 and 1/8 cost a fraction of a whole decode; what they leave over
    // twice the size asked for is averaged down afterwards.
    const auto [w, h] = storedSize(bytes);
    if (w == 0 || h == 0)
        return {};
    // Both sides stay at least the longer side asked for: the EXIF orientation, read later,
    // may swap them.
    const unsigned least = unsigned(std::max({1, maxWidth, maxHeight}));
    unsigned denominator = 1;
    // (w + 2d - 1) / (2d) is the stored width at the next denominator, rounded up. Example:
    // 4000x3000 with least 500 goes 1 to 2 to 4, then stops because 3000 / 8 rounds to 375;
    // libjpeg then gives 1000x750.
    while (denominator < 8 && (w + 2 * denominator - 1) / (2 * denominator) >= least
           && (h + 2 * denominator - 1) / (2 * denominator) >= least)
        denominator *= 2;
    DecodedImage decoded = decodeJPEGScaled(bytes, int(denominator));
    if (!decoded.bitmap)
        return {};
    // When the orientation swaps sides, the stored width is fitted to the upright height and the
    // stored height to the upright width.
    const bool swap = orientationSwapsSides(decoded.orientation);
    decoded.bitmap = BitmapTransform::reduced(decoded.bitmap,
        factorFor(decoded.bitmap->width(), decoded.bitmap->height(), swap ? maxHeight : maxWidth, swap ? maxWidth : maxHeight));
    return decoded;
}

}
