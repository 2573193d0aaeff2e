#pragma once
// Text helpers. Texts are UTF-8; where the platform counts characters it counts UTF-16 units,
// and these are the one place that does so. Indexes past the end are clamped; an index that
// falls inside a surrogate pair is moved back to the pair's start, so a cut never yields
// invalid UTF-8. Pure functions, any thread.

#include "platform/foundation/Forward.h"

#include <optional>
#include <string>
#include <string_view>

namespace ns {

bool isValidUTF8(std::string_view bytes);
// Length in bytes of the UTF-8 sequence starting with `lead`; invalid leads count as 1.
size_t sequenceLength(unsigned char lead);
// The text of `bytes`, or none when they are not valid UTF-8.
std::optional<std::string> stringFromUTF8(const Bytes& bytes);
Bytes bytesFromString(std::string_view text);

// Length in UTF-16 units ("é" is 1, "😀" is 2).
size_t utf16Length(std::string_view text);
// Byte offset of the UTF-16 index `index`.
size_t byteOffsetOfUTF16Index(std::string_view text, size_t index);
std::string substringFromIndex(std::string_view text, size_t index);
std::string substringToIndex(std::string_view text, size_t index);
std::string substringWithRange(std::string_view text, size_t location, size_t length);
// UTF-16 index of the first occurrence of `needle` (literal), or none.
std::optional<size_t> rangeOfString(std::string_view text, std::string_view needle);

std::string lowercaseString(std::string_view text);
std::string uppercaseString(std::string_view text);
bool hasPrefix(std::string_view text, std::string_view prefix);
bool hasPrefixIgnoringCase(std::string_view text, std::string_view prefix);
std::string replacingOccurrences(std::string_view text, std::string_view target, std::string_view replacement);

} // namespace ns
