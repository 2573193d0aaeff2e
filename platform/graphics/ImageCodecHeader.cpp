// What a picture file's header says, read without its pixels: a phone photo's size and EXIF
// turn cost a few kilobytes read, not its megabytes.
#include "platform/graphics/ImageCodec.h"

#include <array>
#include <cstring>
#include <fstream>

namespace cg {

namespace {

// Big-endian 16-bit read, as JPEG marker lengths and frame sizes are stored.
unsigned be16(const std::uint8_t* p) { return (unsigned(p[0]) << 8) | p[1]; }

std::optional<ImageHeader> pngHeader(std::ifstream& in)
{
    // The PNG signature, IHDR length and type, width and height take exactly 24 bytes, and IHDR
    // must be the first chunk.
    std::array<std::uint8_t, 24> b{};
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(b.data()), b.size()) || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    auto be32 = [&](std::size_t at) { return (unsigned(b[at]) << 24) | (unsigned(b[at + 1]) << 16) | (unsigned(b[at + 2]) << 8) | b[at + 3]; };
    // Width at offset 16 and height at 20, both big-endian; PNG carries no EXIF turn here, so it
    // is always up.
    ImageHeader header{be32(16), be32(20), ImageOrientation::up};
    if (header.width == 0 || header.height == 0)
        return std::nullopt;
    return header;
}

// Walks the markers up to the first frame header, reading only the EXIF segment whole.
std::optional<ImageHeader> jpegHeader(std::ifstream& in)
{
    // Skips the two-byte start-of-image marker; headerOfFile checked only those two bytes.
    in.seekg(2);
    ImageOrientation orientation = ImageOrientation::up;
    bool orientationRead = false;
    for (;;) {
        std::uint8_t marker[2];
        if (!in.read(reinterpret_cast<char*>(marker), 2) || marker[0] != 0xFF)
            return std::nullopt;
        // Fill bytes may stand before a marker.
        while (marker[1] == 0xFF) {
            // Each extra 0xFF is fill, so the next byte is read as the code until it differs.
            if (!in.read(reinterpret_cast<char*>(marker + 1), 1))
                return std::nullopt;
        }
        const unsigned code = marker[1];
        // TEM and RST0 to RST7 are standalone markers with no length field.
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7))
            continue;
        if (code == 0xD9 || code == 0xDA)
            return std::nullopt; // pixels or the end before any frame header
        std::uint8_t lengthBytes[2];
        if (!in.read(reinterpret_cast<char*>(lengthBytes), 2))
            return std::nullopt;
        // The length counts its own two bytes, so a value below 2 cannot be a segment.
        const unsigned length = be16(lengthBytes);
        if (length < 2)
            return std::nullopt;
        // SOF0 to SOF15, leaving out 0xC4, 0xC8 and 0xCC, which share that range but are not frame
        // headers.
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frame) {
            std::uint8_t f[5];
            if (length < 7 || !in.read(reinterpret_cast<char*>(f), 5))
                return std::nullopt;
            // Frame layout after the length: precision byte, height, width. So f+1 holds the
            // height and f+3 the width.
            ImageHeader header{be16(f + 3), be16(f + 1), orientation};
            if (header.width == 0 || header.height == 0)
                return std::nullopt;
            return header;
        }
        if (code == 0xE1 && !orientationRead) {
            // The whole APP1 body is read, which leaves the stream at the segment's end for the
            // next marker.
            std::vector<std::uint8_t> app1(length - 2);
            if (!in.read(reinterpret_cast<char*>(app1.data()), std::streamsize(app1.size())))
                return std::nullopt;
            // A tag of 0 means no orientation entry, so a later APP1 may still supply one.
            if (int tag = ImageCodec::exifOrientation(app1)) {
                orientation = orientationFromExif(tag);
                orientationRead = true;
            }
            continue;
        }
        // Any other segment is skipped unread, so only headers and the EXIF block are ever read.
        in.seekg(std::streamoff(length - 2), std::ios::cur);
    }
}

}

// Only the first eight bytes pick the format, and any file that is neither PNG nor JPEG gives
// none.
std::optional<ImageHeader> ImageCodec::headerOfFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::uint8_t magic[8]{};
    if (!in || !in.read(reinterpret_cast<char*>(magic), sizeof magic))
        return std::nullopt;
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::memcmp(magic, png, 8) == 0)
        return pngHeader(in);
    if (magic[0] == 0xFF && magic[1] == 0xD8)
        return jpegHeader(in);
    return std::nullopt;
}

}
