#pragma once
// PNG and JPEG to and from bitmaps. Any thread. Undecodable input gives a decoded value
// without a bitmap; nothing is thrown or logged.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageOrientation.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace cg {

struct DecodedImage {
    std::shared_ptr<Bitmap> bitmap;
    ImageOrientation orientation = ImageOrientation::up;  // from EXIF, where present
};

// A picture file's stored size and EXIF orientation.
struct ImageHeader {
    unsigned width = 0;
    unsigned height = 0;
    ImageOrientation orientation = ImageOrientation::up;
};

class ImageCodec {
public:
    // Larger pictures are refused rather than decoded: a small file can claim a huge size.
    static constexpr std::uint64_t maxPixels = 200'000'000;
    static constexpr unsigned maxSide = 32768;

    static DecodedImage decode(std::span<const std::uint8_t> bytes);
    static DecodedImage decodePNG(std::span<const std::uint8_t> bytes);
    static DecodedImage decodeJPEG(std::span<const std::uint8_t> bytes);
    // At 1/denominator of the stored size (1, 2, 4 or 8), which libjpeg decodes for a fraction
    // of the whole cost.
    static DecodedImage decodeJPEGScaled(std::span<const std::uint8_t> bytes, int denominator);
    // For a picture shown at about `maxWidth` x `maxHeight` pixels (upright): one stored twice
    // that or more comes out shrunk by a whole factor, never below the size asked for, and is
    // shrunk while it is read (PNG row by row, JPEG at libjpeg's scales), so memory follows the
    // size shown. The size limits above still refuse a picture.
    static DecodedImage decodeFitting(std::span<const std::uint8_t> bytes, int maxWidth, int maxHeight);
    // The stored width and height a PNG or JPEG header names, without decoding; 0 x 0 for
    // anything else.
    static std::pair<unsigned, unsigned> storedSize(std::span<const std::uint8_t> bytes);
    // The header of a PNG or JPEG file, read without its pixels; none for a file that is no
    // such picture, or whose header ends early.
    static std::optional<ImageHeader> headerOfFile(const std::string& path);

    static std::optional<std::vector<std::uint8_t>> encodePNG(const Bitmap& bitmap);
    // quality 0..1; a non-up orientation is written as an EXIF tag.
    static std::optional<std::vector<std::uint8_t>> encodeJPEG(const Bitmap& bitmap, double quality,
                                                                 ImageOrientation orientation = ImageOrientation::up);

    // EXIF orientation tag of a JPEG's APP1 segment (the bytes after the marker length).
    static int exifOrientation(std::span<const std::uint8_t> app1);
};

}
