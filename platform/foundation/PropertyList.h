#pragma once
// XML property lists read as JSON values: dict -> object, array -> list, string -> text,
// integer -> integer, real -> float, true/false -> boolean, data -> bytes (binary value),
// date -> its text as written. Parsing never throws; anything malformed gives none.
// Pure functions, any thread.

#include "platform/foundation/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace ns {

struct PropertyList {
    static std::optional<Json> parse(std::string_view xml, std::string* error = nullptr);
    // The file's top-level dictionary, or none when it is missing, unreadable, malformed or
    // holds something else.
    static std::optional<Json> dictionaryWithContentsOfFile(const std::string& path);
};

} // namespace ns
