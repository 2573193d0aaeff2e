#pragma once
// A typeface at a point size, by the platform's face names ("PingFangSC-Light"), mapped onto
// the installed fonts through fontconfig (see FontCatalog.h). A value; copies share the
// resolved face. Main thread (the text engine is single-threaded).
// A face that is neither mapped nor installed falls back to the system face of the same size.

#include <memory>
#include <string>
#include <string_view>

typedef struct _PangoFontDescription PangoFontDescription;

namespace cg {

enum class FontWeight { ultraLight = 200, thin = 100, light = 300, regular = 400, medium = 500,
                        semibold = 600, bold = 700, heavy = 800, black = 900 };

// The installed face fontconfig gives for one character.
struct FontMatch {
    std::string family;
    std::string style;
    int weight = 0;  // CSS scale: 100 thin .. 900 black
    std::string file;
};

class Font {
public:
    static Font fontWithName(std::string_view name, double size);
    static Font systemFontOfSize(double size);
    static Font boldSystemFontOfSize(double size);
    static Font systemFontOfSize(double size, FontWeight weight);

    Font fontWithSize(double size) const;

    // The face's name: the one asked for when it is known, else the system face's.
    const std::string& fontName() const;
    const std::string& familyName() const;
    double pointSize() const;
    FontWeight weight() const;
    bool isFallback() const;  // the asked-for face was unknown

    // In points: ascender above the baseline, descender below it (negative), as the platform.
    double ascender() const;
    double descender() const;
    double leading() const;
    double lineHeight() const;  // ascender - descender + leading
    double capHeight() const;
    double xHeight() const;

    FontMatch matchedFace(char32_t character = U'A') const;

    // A description Pango lays text out with; owned by the font.
    const PangoFontDescription* pangoDescription() const;
    // Equal fonts give equal keys; used by the measurement cache.
    const std::string& key() const;

    bool operator==(const Font& other) const { return key() == other.key(); }

    struct Data;

private:
    explicit Font(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}
    std::shared_ptr<const Data> m_data;
};

}
