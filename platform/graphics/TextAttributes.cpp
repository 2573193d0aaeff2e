/*
 * Edits and summarises a set of optional text attributes. merge overlays the present values of
 * another set, set and remove change one attribute at a time, and key turns the present attributes
 * into a string that is equal whenever they are equal. Each attribute is written with its own
 * letter prefix, so absent attributes simply add nothing to the key.
 */
#include "platform/graphics/TextAttributes.h"

#include <cstdio>

namespace cg {

void TextAttributes::merge(const TextAttributes& over)
{
    // An attribute absent from over never clears one here; only remove does that.
    if (over.font)
        font = over.font;
    if (over.foregroundColor)
        foregroundColor = over.foregroundColor;
    if (over.paragraphStyle)
        paragraphStyle = over.paragraphStyle;
    if (over.link)
        link = over.link;
}

void TextAttributes::set(AttributeName name, const AttributeValue& value)
{
    switch (name) {
    case AttributeName::font:
        // get_if yields null when the variant holds another type, so a value of the wrong type
        // leaves the attribute unchanged.
        if (auto* f = std::get_if<Font>(&value))
            font = *f;
        break;
    case AttributeName::foregroundColor:
        if (auto* c = std::get_if<Color>(&value))
            foregroundColor = *c;
        break;
    case AttributeName::paragraphStyle:
        if (auto* p = std::get_if<ParagraphStyle>(&value))
            paragraphStyle = *p;
        break;
    case AttributeName::link:
        if (auto* s = std::get_if<std::string>(&value))
            link = *s;
        break;
    }
}

void TextAttributes::remove(AttributeName name)
{
    switch (name) {
    case AttributeName::font: font.reset(); break;
    case AttributeName::foregroundColor: foregroundColor.reset(); break;
    case AttributeName::paragraphStyle: paragraphStyle.reset(); break;
    case AttributeName::link: link.reset(); break;
    }
}

std::string TextAttributes::key() const
{
    std::string k;
    if (font)
        k += "f" + font->key();
    if (foregroundColor) {
        char buf[96];
        // Each component is printed with four decimals, so colours that differ only below that
        // share a key.
        std::snprintf(buf, sizeof buf, "c%.4f,%.4f,%.4f,%.4f", foregroundColor->red, foregroundColor->green,
                      foregroundColor->blue, foregroundColor->alpha);
        k += buf;
    }
    if (paragraphStyle)
        k += "p" + std::to_string(int(paragraphStyle->alignment)) + "," + std::to_string(int(paragraphStyle->lineBreakMode))
            + "," + std::to_string(paragraphStyle->lineSpacing);
    if (link)
        k += "l" + std::to_string(link->size()) + ":" + *link;
    return k;
}

Font defaultTextFont() { return Font::fontWithName("Helvetica", 12); }
Color defaultTextColor() { return Color::blackColor(); }

}
