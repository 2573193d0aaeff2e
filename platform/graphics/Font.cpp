/*
 * Resolves fonts into shared, cached Font::Data records. make() builds a Pango description from a
 * FaceMapping, measures it through the text engine's font map, and memoizes the record by a string
 * key. The public factories choose the mapping from FontCatalog, or the system face, so copies and
 * repeated requests share one description whose metrics never change after creation.
 */
#include "platform/graphics/Font.h"

#include "platform/graphics/FontCatalog.h"
#include "platform/graphics/TextEngine.h"

#include <fontconfig/fontconfig.h>
#include <harfbuzz/hb-ot.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <cmath>
#include <map>

namespace cg {

// Not changed after make() returns; it owns the Pango description, which lives as long as any Font
// or cache entry holds the record.
struct Font::Data {
    std::string name;
    std::string family;
    double size = 12;
    FontWeight weight = FontWeight::regular;
    bool fallback = false;
    std::string key;
    PangoFontDescription* description = nullptr;
    double ascender = 0, descender = 0, leading = 0, capHeight = 0, xHeight = 0;

    ~Data()
    {
        if (description)
            pango_font_description_free(description);
    }
};

namespace {

// When the font cannot be loaded, every metric keeps its zero default.
void measure(Font::Data& d)
{
    PangoFont* font = pango_font_map_load_font(TextEngine::fontMap(), TextEngine::context(), d.description);
    if (!font)
        return;
    PangoFontMetrics* m = pango_font_get_metrics(font, nullptr);
    d.ascender = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
    // Pango's descent is a positive distance, so it is negated to put the descender below the
    // baseline. Example: ascent 12, descent 3 and height 17 give descender -3 and leading 17 - 15
    // = 2; the leading is clamped at 0 when the line is tighter than the glyph box.
    d.descender = -pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
    double height = pango_font_metrics_get_height(m) / double(PANGO_SCALE);
    d.leading = std::max(0.0, height - (d.ascender - d.descender));
    pango_font_metrics_unref(m);
    // Cap and x heights from the face's own tables, in design units.
    if (hb_font_t* hb = pango_font_get_hb_font(font)) {
        hb_face_t* face = hb_font_get_face(hb);
        // A font made straight from the face keeps HarfBuzz's default scale of one unit per design
        // unit, so dividing by upem gives ems. Example: cap height 700 at upem 1000 and size 14
        // gives 9.8 points.
        hb_font_t* plain = hb_font_create(face);
        double upem = hb_face_get_upem(face);
        hb_position_t cap = 0, x = 0;
        if (hb_ot_metrics_get_position(plain, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap))
            d.capHeight = cap / upem * d.size;
        if (hb_ot_metrics_get_position(plain, HB_OT_METRICS_TAG_X_HEIGHT, &x))
            d.xHeight = x / upem * d.size;
        hb_font_destroy(plain);
    }
    g_object_unref(font);
}

std::shared_ptr<const Font::Data> make(const std::string& name, const FaceMapping& face, double size, bool fallback)
{
    // Zero, negative and NaN sizes all become 12 points.
    if (!(size > 0))
        size = 12;
    // Example key for bold italic at 14: "Name|<families>|700i|14.000000". std::to_string keeps
    // six decimals, so sizes that differ only beyond that share one record.
    std::string key = name + "|" + face.families + "|" + std::to_string(int(face.weight)) + (face.italic ? "i" : "")
        + "|" + std::to_string(size);
    static std::map<std::string, std::shared_ptr<const Font::Data>> cache;
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    auto d = std::make_shared<Font::Data>();
    d->name = name;
    // The reported family is only the first entry of the comma-separated list.
    d->family = face.families.substr(0, face.families.find(','));
    d->size = size;
    d->weight = face.weight;
    d->fallback = fallback;
    d->key = key;
    d->description = pango_font_description_new();
    pango_font_description_set_family(d->description, face.families.c_str());
    pango_font_description_set_weight(d->description, PangoWeight(int(face.weight)));
    pango_font_description_set_style(d->description, face.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(d->description, size * PANGO_SCALE);
    measure(*d);
    // Shrink-to-fit tries many sizes; fonts already handed out keep their data when it is cleared.
    if (cache.size() >= 1024)
        cache.clear();
    cache.emplace(key, d);
    return d;
}

}

Font Font::fontWithName(std::string_view name, double size)
{
    // A name the catalog knows keeps that name. Any other name becomes the regular system face
    // under the system name, with isFallback() true.
    if (auto face = FontCatalog::mappingForName(name))
        return Font(make(std::string(name), *face, size, false));
    return Font(make(FontCatalog::systemFontName(FontWeight::regular), FontCatalog::systemFace(FontWeight::regular),
                     size, true));
}

Font Font::systemFontOfSize(double size) { return systemFontOfSize(size, FontWeight::regular); }
Font Font::boldSystemFontOfSize(double size) { return systemFontOfSize(size, FontWeight::bold); }

Font Font::systemFontOfSize(double size, FontWeight weight)
{
    return Font(make(FontCatalog::systemFontName(weight), FontCatalog::systemFace(weight), size, false));
}

Font Font::fontWithSize(double size) const
{
    // Rebuilds the mapping from the stored description, so the full family list, the weight and
    // the italic style carry over, along with the name and the fallback flag. Only the size part
    // of the key changes.
    FaceMapping face{pango_font_description_get_family(m_data->description), m_data->weight,
                     pango_font_description_get_style(m_data->description) == PANGO_STYLE_ITALIC};
    return Font(make(m_data->name, face, size, m_data->fallback));
}

const std::string& Font::fontName() const { return m_data->name; }
const std::string& Font::familyName() const { return m_data->family; }
double Font::pointSize() const { return m_data->size; }
FontWeight Font::weight() const { return m_data->weight; }
bool Font::isFallback() const { return m_data->fallback; }
double Font::ascender() const { return m_data->ascender; }
double Font::descender() const { return m_data->descender; }
double Font::leading() const { return m_data->leading; }
double Font::lineHeight() const { return m_data->ascender - m_data->descender + m_data->leading; }
double Font::capHeight() const { return m_data->capHeight; }
double Font::xHeight() const { return m_data->xHeight; }
const PangoFontDescription* Font::pangoDescription() const { return m_data->description; }
const std::string& Font::key() const { return m_data->key; }

FontMatch Font::matchedFace(char32_t character) const
{
    FontMatch match;
    // Loads the set of fonts Pango would use for this description in the default language, then
    // takes the one that covers the character.
    PangoFontset* set = pango_font_map_load_fontset(TextEngine::fontMap(), TextEngine::context(),
                                                    m_data->description, pango_language_get_default());
    if (!set)
        return match;
    PangoFont* font = pango_fontset_get_font(set, guint(character));
    // Only fontconfig-backed fonts carry a pattern to read. Otherwise, and when there is no
    // fontset, the match stays empty with weight 0.
    if (font && PANGO_IS_FC_FONT(font)) {
        FcPattern* p = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
        FcChar8* s = nullptr;
        if (FcPatternGetString(p, FC_FAMILY, 0, &s) == FcResultMatch)
            match.family = reinterpret_cast<const char*>(s);
        if (FcPatternGetString(p, FC_STYLE, 0, &s) == FcResultMatch)
            match.style = reinterpret_cast<const char*>(s);
        if (FcPatternGetString(p, FC_FILE, 0, &s) == FcResultMatch)
            match.file = reinterpret_cast<const char*>(s);
        double w = 0;
        // Fontconfig may store the weight as a double or as an integer; either one is converted
        // from fontconfig's scale to the OpenType 100–900 scale.
        if (FcPatternGetDouble(p, FC_WEIGHT, 0, &w) == FcResultMatch)
            match.weight = FcWeightToOpenType(int(w));
        else if (int wi = 0; FcPatternGetInteger(p, FC_WEIGHT, 0, &wi) == FcResultMatch)
            match.weight = FcWeightToOpenType(wi);
    }
    if (font)
        g_object_unref(font);
    g_object_unref(set);
    return match;
}

}
