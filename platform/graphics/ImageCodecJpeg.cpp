/*
 * Turns JPEG bytes into Cairo ARGB32 bitmaps and bitmaps back into JPEG bytes with libjpeg, and
 * reads the EXIF orientation tag. libjpeg reports errors through error_exit, which here longjmps
 * to a setjmp in decodeInto or encodeInto. Those helpers keep only state that survives the jump,
 * and their callers own the libjpeg struct, the surface and the output buffer, and release them
 * after the helper returns true or false. Warnings are silenced.
 */
#include "platform/graphics/ImageCodec.h"

#include <cairo.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace cg {

namespace {

// base must stay the first member: onError casts the jpeg_error_mgr pointer libjpeg holds back to
// ErrorManager.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void quiet(j_common_ptr, int) {}

unsigned read16(const std::uint8_t* p, bool bigEndian)
{
    return bigEndian ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0];
}

std::uint32_t read32(const std::uint8_t* p, bool bigEndian)
{
    return bigEndian ? (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]
                     : (std::uint32_t(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
}

// Decodes into a Cairo surface; everything that longjmp may skip lives in the caller.
bool decodeInto(jpeg_decompress_struct& info, ErrorManager& errors, cairo_surface_t*& surface,
                std::span<const std::uint8_t> bytes, int& orientation, int denominator)
{
    // setjmp returns 1 when onError jumps back here from any later libjpeg call.
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), (unsigned long)bytes.size());
    // Keeps APP1 bodies (up to 0xffff bytes) in memory so the EXIF block can be read after the
    // header.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1) {
            // The first APP1 that holds a valid orientation wins; the value stays as the raw EXIF
            // number 1 to 8.
            int tag = ImageCodec::exifOrientation({m->data, m->data_length});
            if (tag) {
                orientation = tag;
                break;
            }
        }
    }
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // Other colour spaces are converted by libjpeg straight to four-byte BGRA rows. On
    // little-endian machines that byte order is Cairo's ARGB32 word with alpha on top.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    // The limits are checked on the stored size, before any pixel memory is allocated, even when a
    // denominator will shrink the output.
    if (info.image_width > ImageCodec::maxSide || info.image_height > ImageCodec::maxSide
        || std::uint64_t(info.image_width) * info.image_height > ImageCodec::maxPixels)
        return false;
    info.scale_num = 1;
    // libjpeg then reports output_width as the stored width divided by the denominator, rounded
    // up: 4000 at 4 gives 1000.
    info.scale_denom = unsigned(denominator);
    jpeg_start_decompress(&info);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(info.output_width), int(info.output_height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return false;
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    while (info.output_scanline < info.output_height) {
        // Each scanline is decoded straight into its row of the surface, using Cairo's stride.
        unsigned char* row = data + std::size_t(info.output_scanline) * stride;
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&info, rows, 1);
        if (cmyk) {
            // Adobe writes CMYK inverted; convert in place, the row holds four bytes a pixel.
            auto* px = reinterpret_cast<std::uint32_t*>(row);
            for (unsigned x = 0; x < info.output_width; ++x) {
                const unsigned char* c = row + x * 4;
                unsigned k = c[3];
                // Each channel is scaled by K over 255 and alpha is forced to 0xff. Example: C
                // byte 200 with K 128 gives 200 × 128 / 255 = 100 for red.
                unsigned r = c[0] * k / 255, g = c[1] * k / 255, b = c[2] * k / 255;
                px[x] = 0xff000000u | (r << 16) | (g << 8) | b;
            }
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

bool encodeInto(jpeg_compress_struct& info, ErrorManager& errors, const Bitmap& bitmap, int quality,
                const std::vector<std::uint8_t>& exif, unsigned char*& buffer, unsigned long& size)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_compress(&info);
    // jpeg_mem_dest allocates and grows buffer itself; the caller frees it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(bitmap.width());
    info.image_height = JDIMENSION(bitmap.height());
    info.input_components = 4;
    // Four bytes are read per pixel and the fourth is ignored, matching Cairo's ARGB32 rows.
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // A marker can only be written after jpeg_start_compress and before the first scanline.
    if (!exif.empty())
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
    cairo_surface_t* s = bitmap.surface();
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    while (info.next_scanline < info.image_height) {
        // Premultiplied pixels with the alpha dropped: transparent areas come out black.
        JSAMPROW rows[1] = {const_cast<unsigned char*>(data + std::size_t(info.next_scanline) * stride)};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

}

int ImageCodec::exifOrientation(std::span<const std::uint8_t> d)
{
    // Needs at least the 6-byte "Exif\0\0" prefix and the 8-byte TIFF header that follows it.
    if (d.size() < 14 || std::memcmp(d.data(), "Exif\0\0", 6) != 0)
        return 0;
    const std::uint8_t* tiff = d.data() + 6;
    std::size_t n = d.size() - 6;
    bool big;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        big = true;
    else if (tiff[0] == 'I' && tiff[1] == 'I')
        big = false;
    else
        return 0;
    // The first IFD's offset counts from the start of the TIFF header, and its first two bytes
    // hold the entry count.
    std::uint32_t ifd = read32(tiff + 4, big);
    if (ifd + 2 > n)
        return 0;
    unsigned count = read16(tiff + ifd, big);
    for (unsigned i = 0; i < count; ++i) {
        // Entries are 12 bytes each: tag, type, count and a 4-byte value. The bounds check ends
        // the search at a truncated entry.
        std::size_t at = ifd + 2 + std::size_t(i) * 12;
        if (at + 12 > n)
            return 0;
        if (read16(tiff + at, big) == 0x0112) {
            // The orientation SHORT sits in the first two bytes of the value field; values outside
            // 1 to 8 count as absent.
            unsigned v = read16(tiff + at + 8, big);
            return v >= 1 && v <= 8 ? int(v) : 0;
        }
    }
    return 0;
}

DecodedImage ImageCodec::decodeJPEG(std::span<const std::uint8_t> bytes)
{
    return decodeJPEGScaled(bytes, 1);
}

DecodedImage ImageCodec::decodeJPEGScaled(std::span<const std::uint8_t> bytes, int denominator)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = quiet;
    cairo_surface_t* surface = nullptr;
    int orientation = 1;
    bool ok = decodeInto(info, errors, surface, bytes, orientation, denominator);
    // Runs whether or not the decode failed, because libjpeg state can be left half built by a
    // jump.
    jpeg_destroy_decompress(&info);
    if (!ok) {
        if (surface)
            cairo_surface_destroy(surface);
        return {};
    }
    // The pixels were written through the raw data pointer, so Cairo is told they changed; JPEG
    // output is opaque, hence false.
    cairo_surface_mark_dirty(surface);
    return {Bitmap::adoptSurface(surface, false), orientationFromExif(orientation)};
}

std::optional<std::vector<std::uint8_t>> ImageCodec::encodeJPEG(const Bitmap& bitmap, double quality,
                                                                ImageOrientation orientation)
{
    // Rounds to a percent and clamps to 1..100: 0.85 gives 85, and 0 gives 1.
    int q = int(quality * 100 + 0.5);
    q = q < 1 ? 1 : q > 100 ? 100 : q;
    std::vector<std::uint8_t> exif;
    if (orientation != ImageOrientation::up) {
        unsigned tag = unsigned(exifFromOrientation(orientation));
        // A big-endian TIFF block with one IFD entry, the orientation value in the first two bytes
        // of its value field: tag 6 is stored as 0, 6.
        exif = {'E', 'x', 'i', 'f', 0, 0,  'M', 'M', 0, 42, 0, 0, 0, 8,
                0, 1,                              // one entry
                0x01, 0x12, 0, 3, 0, 0, 0, 1,      // orientation, SHORT, count 1
                0, std::uint8_t(tag), 0, 0,
                0, 0, 0, 0};                       // no next directory
    }
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = quiet;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool ok = encodeInto(info, errors, bitmap, q, exif, buffer, size);
    jpeg_destroy_compress(&info);
    std::optional<std::vector<std::uint8_t>> out;
    if (ok && buffer)
        out.emplace(buffer, buffer + size);
    // Freed whether or not encoding succeeded, since libjpeg may have allocated it before a jump.
    std::free(buffer);
    return out;
}

}
