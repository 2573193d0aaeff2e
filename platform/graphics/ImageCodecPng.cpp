/*
 * Decodes PNG with libpng's simplified read API and encodes bitmaps back to PNG, and picks PNG or
 * JPEG by magic bytes for a whole decode. Decoding refuses sizes over the codec limits before
 * allocating. Encoding writes RGB for opaque bitmaps and RGBA otherwise.
 */
#include "platform/graphics/ImageCodec.h"

#include <cairo.h>
#include <png.h>

#include <cstring>

namespace cg {

DecodedImage ImageCodec::decode(std::span<const std::uint8_t> bytes)
{
    static const std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The eight-byte PNG signature; the JPEG test below needs the start-of-image marker plus the
    // next marker's 0xFF.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), pngSignature, 8) == 0)
        return decodePNG(bytes);
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return decodeJPEG(bytes);
    return {};
}

DecodedImage ImageCodec::decodePNG(std::span<const std::uint8_t> bytes)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    // Read before format is overwritten, so the bitmap still learns whether the file had alpha.
    bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    if (image.width == 0 || image.height == 0 || image.width > maxSide || image.height > maxSide
        || std::uint64_t(image.width) * image.height > maxPixels) {
        png_image_free(&image);
        return {};
    }
    // PNG_IMAGE_SIZE uses the RGBA format just set: four bytes per pixel.
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    return {Bitmap::fromRGBA(int(image.width), int(image.height), rgba.data(), hasAlpha), ImageOrientation::up};
}

std::optional<std::vector<std::uint8_t>> ImageCodec::encodePNG(const Bitmap& bitmap)
{
    std::vector<std::uint8_t> rgba = bitmap.rgbaBytes();
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(bitmap.width());
    image.height = png_uint_32(bitmap.height());
    image.format = bitmap.hasAlpha() ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    image.flags |= PNG_IMAGE_FLAG_FAST;
    if (!bitmap.hasAlpha()) {
        // Pack to three bytes a pixel: an opaque bitmap needs no alpha channel in the file.
        std::size_t n = std::size_t(bitmap.width()) * bitmap.height();
        // Packs in place from the front: each write lands at or before bytes not yet read. memmove
        // is needed because the ranges overlap.
        for (std::size_t i = 0; i < n; ++i)
            std::memmove(&rgba[i * 3], &rgba[i * 4], 3);
        rgba.resize(n * 3);
    }
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only reports the size the second call needs.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        return std::nullopt;
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
        return std::nullopt;
    out.resize(size);
    return out;
}

}
