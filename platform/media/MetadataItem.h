#pragma once
// One metadata entry of an asset: plain value. `key` is the container's own name for it;
// `commonKey` the shared name when the entry has one (creation date, location, model,
// software, ...), else empty.

#include <string>

namespace av {

inline constexpr const char* MetadataCommonKeyCreationDate = "creationDate";
inline constexpr const char* MetadataCommonKeyLocation = "location"; // ISO 6709 text
inline constexpr const char* MetadataCommonKeyModel = "model";
inline constexpr const char* MetadataCommonKeyMake = "make";
inline constexpr const char* MetadataCommonKeySoftware = "software";
inline constexpr const char* MetadataCommonKeyTitle = "title";
inline constexpr const char* MetadataCommonKeyArtist = "artist";

struct MetadataItem {
    std::string key;
    std::string commonKey;
    // Every value the containers hold here is a text; `value` and `stringValue` are the same.
    std::string value;
    const std::string& stringValue() const { return value; }
};

} // namespace av
