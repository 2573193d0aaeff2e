/*
 * Maps the platform's face names to fontconfig family lists, weights and italic flags. Names in
 * the fixed table win and are matched ignoring case. Any other name is split into a family plus an
 * optional weight and italic suffix, and is accepted only if fontconfig lists that family.
 * hasInstalledFamily() memoizes each fontconfig query by its spelling.
 */
#include "platform/graphics/FontCatalog.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <strings.h>

namespace cg {

namespace {

// Chinese text falls through to Noto Sans CJK SC; the later entries catch what neither has.
constexpr const char* kSans = "Inter,Noto Sans CJK SC,DejaVu Sans";
constexpr const char* kHelvetica = "Liberation Sans,Noto Sans CJK SC,DejaVu Sans";
constexpr const char* kCourier = "Liberation Mono,Noto Sans Mono CJK SC,DejaVu Sans Mono";
constexpr const char* kTimes = "Liberation Serif,Noto Serif CJK SC,DejaVu Serif";

struct Known {
    const char* name;
    const char* families;
    FontWeight weight;
    bool italic;
};

// The first six rows share the sans list and differ only in weight; the other rows pick the list
// of their kind, with weight and italic taken from the name.
const Known kKnown[] = {
    {"PingFangSC-Ultralight", kSans, FontWeight::ultraLight, false},
    {"PingFangSC-Thin", kSans, FontWeight::thin, false},
    {"PingFangSC-Light", kSans, FontWeight::light, false},
    {"PingFangSC-Regular", kSans, FontWeight::regular, false},
    {"PingFangSC-Medium", kSans, FontWeight::medium, false},
    {"PingFangSC-Semibold", kSans, FontWeight::semibold, false},
    {"HelveticaNeue", kHelvetica, FontWeight::regular, false},
    {"HelveticaNeue-Bold", kHelvetica, FontWeight::bold, false},
    {"HelveticaNeue-Italic", kHelvetica, FontWeight::regular, true},
    {"HelveticaNeue-BoldItalic", kHelvetica, FontWeight::bold, true},
    {"Helvetica", kHelvetica, FontWeight::regular, false},
    {"Helvetica-Bold", kHelvetica, FontWeight::bold, false},
    {"ArialMT", kHelvetica, FontWeight::regular, false},
    {"Arial-BoldMT", kHelvetica, FontWeight::bold, false},
    {"Courier", kCourier, FontWeight::regular, false},
    {"Courier-Bold", kCourier, FontWeight::bold, false},
    {"CourierNewPSMT", kCourier, FontWeight::regular, false},
    {"CourierNewPS-BoldMT", kCourier, FontWeight::bold, false},
    {"TimesNewRomanPSMT", kTimes, FontWeight::regular, false},
    {"TimesNewRomanPS-BoldMT", kTimes, FontWeight::bold, false},
};

// Style suffixes of PostScript-like names ("Family-Bold").
const std::pair<const char*, FontWeight> kSuffixes[] = {
    {"Thin", FontWeight::thin}, {"UltraLight", FontWeight::ultraLight}, {"ExtraLight", FontWeight::ultraLight},
    {"Light", FontWeight::light}, {"Regular", FontWeight::regular}, {"Medium", FontWeight::medium},
    {"SemiBold", FontWeight::semibold}, {"Semibold", FontWeight::semibold}, {"Bold", FontWeight::bold},
    {"ExtraBold", FontWeight::heavy}, {"Heavy", FontWeight::heavy}, {"Black", FontWeight::black},
};

}

bool FontCatalog::hasInstalledFamily(std::string_view family)
{
    // Keyed by the exact spelling asked for, so each case variant is queried once. Answers, found
    // or not, are kept for the program's life.
    static std::map<std::string, bool, std::less<>> known;
    if (auto it = known.find(family); it != known.end())
        return it->second;
    bool found = false;
    FcPattern* pattern = FcPatternCreate();
    std::string name(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    // Lists the installed fonts whose family matches, asking only for the family property; a
    // single listed font counts as found.
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
        found = set->nfont > 0;
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    known.emplace(name, found);
    return found;
}

std::optional<FaceMapping> FontCatalog::mappingForName(std::string_view name)
{
    for (const Known& k : kKnown)
        if (name.size() == std::strlen(k.name) && strncasecmp(name.data(), k.name, name.size()) == 0)
            return FaceMapping{k.families, k.weight, k.italic};
    if (name.empty())
        return std::nullopt;
    // An installed family by name, with or without a weight suffix.
    std::string family(name);
    FontWeight weight = FontWeight::regular;
    bool italic = false;
    // Only the text after the last dash is treated as a style, and a leading dash is never split.
    // "Family-BoldItalic" gives family "Family", bold and italic. "Family-Italic" gives regular
    // italic. "Family-Wide" keeps the whole name as the family, since "Wide" is not a suffix.
    // Suffixes are matched case-sensitively.
    if (auto dash = name.rfind('-'); dash != std::string_view::npos && dash > 0) {
        std::string style(name.substr(dash + 1));
        if (style.size() >= 6 && style.compare(style.size() - 6, 6, "Italic") == 0) {
            italic = true;
            style.resize(style.size() - 6);
        }
        bool known = style.empty();
        for (auto& [suffix, w] : kSuffixes)
            if (style == suffix) {
                weight = w;
                known = true;
            }
        if (known)
            family = std::string(name.substr(0, dash));
    }
    // The family is checked after the suffix split; a family fontconfig does not list gives none,
    // so the caller falls back.
    if (!hasInstalledFamily(family))
        return std::nullopt;
    // The Chinese sans face is appended behind the installed family.
    return FaceMapping{family + ",Noto Sans CJK SC", weight, italic};
}

// The system face is always the sans list, upright, at the weight asked for.
FaceMapping FontCatalog::systemFace(FontWeight weight) { return {kSans, weight, false}; }

std::string FontCatalog::systemFontName(FontWeight weight)
{
    switch (weight) {
    case FontWeight::thin: return "SystemFont-Thin";
    case FontWeight::ultraLight: return "SystemFont-Ultralight";
    case FontWeight::light: return "SystemFont-Light";
    case FontWeight::regular: return "SystemFont-Regular";
    case FontWeight::medium: return "SystemFont-Medium";
    case FontWeight::semibold: return "SystemFont-Semibold";
    case FontWeight::bold: return "SystemFont-Bold";
    case FontWeight::heavy: return "SystemFont-Heavy";
    case FontWeight::black: return "SystemFont-Black";
    }
    // Reached only for a value outside the enum's named weights.
    return "SystemFont-Regular";
}

}
