#pragma once
// Which installed family and weight stands in for each of the platform's face names.
// The PingFang SC weights map onto Inter (static Thin, Light, Regular, Medium and more are
// installed), with Noto Sans CJK SC behind it for Chinese; Helvetica Neue and Courier onto the
// metric-compatible Liberation faces. Main thread.

#include "platform/graphics/Font.h"

#include <optional>
#include <string>
#include <string_view>

namespace cg {

struct FaceMapping {
    std::string families;  // a Pango family list, first choice first
    FontWeight weight = FontWeight::regular;
    bool italic = false;
};

class FontCatalog {
public:
    // None when the name is neither mapped nor an installed family.
    static std::optional<FaceMapping> mappingForName(std::string_view name);
    static FaceMapping systemFace(FontWeight weight);
    static std::string systemFontName(FontWeight weight);
    // Whether fontconfig knows the family by exactly this name (ignoring case).
    static bool hasInstalledFamily(std::string_view family);
};

}
