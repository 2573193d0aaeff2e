#pragma once
// Base64 decoding that skips every character outside the alphabet (line breaks, spaces, stray
// punctuation) and gives none when what is left does not decode: a length that is not a
// multiple of four, or "=" anywhere but at the end. Pure functions, any thread.

#include "platform/foundation/Forward.h"

#include <optional>
#include <string>
#include <string_view>

namespace ns {

std::optional<Bytes> base64DecodeIgnoringUnknownCharacters(std::string_view text);
// Padded, on one line.
std::string base64Encode(const Bytes& bytes);

} // namespace ns
