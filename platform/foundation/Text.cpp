/*
 * UTF-8 text helpers on GLib. The UTF-16 functions walk lead bytes with sequenceLength without
 * validating: a 4-byte sequence counts as 2 units, and every other step counts as 1, including a
 * stray continuation byte.
 */
#include "platform/foundation/Text.h"

#include <glib.h>

namespace ns {

size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    // Continuation bytes (0x80–0xBF) and other invalid leads end up here, each as a one-byte step.
    return 1;
}

bool isValidUTF8(std::string_view bytes) { return g_utf8_validate_len(bytes.data(), bytes.size(), nullptr); }

std::optional<std::string> stringFromUTF8(const Bytes& bytes)
{
    std::string text(bytes.begin(), bytes.end());
    if (!isValidUTF8(text))
        return std::nullopt;
    return text;
}

Bytes bytesFromString(std::string_view text) { return Bytes(text.begin(), text.end()); }

size_t utf16Length(std::string_view text)
{
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        size_t n = sequenceLength(static_cast<unsigned char>(text[i]));
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

size_t byteOffsetOfUTF16Index(std::string_view text, size_t index)
{
    size_t units = 0, i = 0;
    while (i < text.size()) {
        size_t n = sequenceLength(static_cast<unsigned char>(text[i]));
        size_t width = n == 4 ? 2 : 1;
        // For example, "a😀b" at index 2: 'a' brings units to 1, then the 4-byte sequence would
        // reach 3 > 2, so the result is byte 1, the start of the pair.
        if (units + width > index)
            break;
        units += width;
        i += n;
    }
    // A truncated final sequence can carry i past the end; this clamps it.
    return i < text.size() ? i : text.size();
}

std::string substringFromIndex(std::string_view text, size_t index)
{
    return std::string(text.substr(byteOffsetOfUTF16Index(text, index)));
}

std::string substringToIndex(std::string_view text, size_t index)
{
    return std::string(text.substr(0, byteOffsetOfUTF16Index(text, index)));
}

std::string substringWithRange(std::string_view text, size_t location, size_t length)
{
    size_t from = byteOffsetOfUTF16Index(text, location);
    size_t to = byteOffsetOfUTF16Index(text, location + length);
    return std::string(text.substr(from, to - from));
}

std::optional<size_t> rangeOfString(std::string_view text, std::string_view needle)
{
    if (needle.empty())
        return std::nullopt;
    size_t at = text.find(needle);
    if (at == std::string_view::npos)
        return std::nullopt;
    // Converts the byte position to UTF-16 units: in "😀ab", "a" is found at byte 4, which is
    // UTF-16 index 2.
    return utf16Length(text.substr(0, at));
}

std::string lowercaseString(std::string_view text)
{
    char* lower = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string result(lower);
    g_free(lower);
    return result;
}

std::string uppercaseString(std::string_view text)
{
    char* upper = g_utf8_strup(text.data(), static_cast<gssize>(text.size()));
    std::string result(upper);
    g_free(upper);
    return result;
}

bool hasPrefix(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool hasPrefixIgnoringCase(std::string_view text, std::string_view prefix)
{
    // Both sides are lowered in full before comparing, since lowering may change byte lengths.
    return hasPrefix(lowercaseString(text), lowercaseString(prefix));
}

std::string replacingOccurrences(std::string_view text, std::string_view target, std::string_view replacement)
{
    // An empty target returns the text unchanged; otherwise the search below would match at every
    // position.
    if (target.empty())
        return std::string(text);
    std::string out;
    size_t from = 0;
    // Matches are taken left to right without overlap: in "aaa", replacing "aa" with "b" gives
    // "ba".
    for (size_t at; (at = text.find(target, from)) != std::string_view::npos; from = at + target.size())
        out.append(text.substr(from, at - from)).append(replacement);
    out.append(text.substr(from));
    return out;
}

} // namespace ns
