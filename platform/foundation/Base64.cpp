/*
 * Decodes Base64 after dropping every character that is neither in the alphabet nor "=", and
 * encodes bytes as padded Base64. The decoder checks the length and padding of the filtered text
 * first, then feeds six bits at a time into a bit buffer and takes out a byte whenever eight bits
 * are ready. The encoder packs up to three bytes into a 24-bit chunk and writes four characters
 * for it.
 */
#include "platform/foundation/Base64.h"

#include <string>

namespace ns {

namespace {
// Gives the six-bit value of a character of the standard alphabet, or -1 for anything else; "="
// also gives -1, so callers test for it separately.
int valueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
}

std::optional<Bytes> base64DecodeIgnoringUnknownCharacters(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (c == '=' || valueOf(c) >= 0)
            kept.push_back(c);
    // Empty or whitespace-only text passes these checks and decodes to no bytes; "QQ=" is three
    // characters long and gives none.
    if (kept.size() % 4 != 0)
        return std::nullopt;
    size_t padding = 0;
    while (padding < kept.size() && kept[kept.size() - 1 - padding] == '=')
        ++padding;
    // "=" may only fill the last one or two places: "QQ==" has padding 2 and passes, while "Q=Q="
    // fails because its first "=" comes before the trailing run.
    if (padding > 2 || kept.find('=') < kept.size() - padding)
        return std::nullopt;

    Bytes out;
    out.reserve(kept.size() / 4 * 3);
    unsigned buffer = 0;
    int bits = 0;
    // Padding is never fed in, and leftover bits too few for a byte are dropped: "QQ==" gives
    // 'Q'=16 twice, 12 bits, one byte 0x41 and four bits left over.
    for (size_t i = 0; i < kept.size() - padding; ++i) {
        buffer = (buffer << 6) | static_cast<unsigned>(valueOf(kept[i]));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

std::string base64Encode(const Bytes& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // A missing byte counts as zero and its output places become "=": one byte 0x41 gives
        // chunk 0x410000, so 16, 16 and "QQ==".
        unsigned chunk = static_cast<unsigned>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            chunk |= static_cast<unsigned>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            chunk |= bytes[i + 2];
        out.push_back(alphabet[(chunk >> 18) & 63]);
        out.push_back(alphabet[(chunk >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? alphabet[(chunk >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? alphabet[chunk & 63] : '=');
    }
    return out;
}

} // namespace ns
