/*
 * Implements the string measuring and drawing calls. Each call builds a TextLayout through the
 * cached TextLayout::make, using options derived from the size and option bits or from the
 * rectangle, then reads the layout's size or draws it. The variants that take no context fetch the
 * current one and do nothing when there is none.
 */
#include "platform/graphics/StringDrawing.h"

#include "platform/graphics/GraphicsContext.h"

#include <cmath>

namespace cg {

namespace {

// Without usesLineFragmentOrigin the size is ignored and the text becomes one clipped line. With
// it, a width that is infinite, NaN, zero or negative leaves wrapping off, and the height limits
// the layout only together with truncatesLastVisibleLine.
TextLayoutOptions optionsFor(Size size, unsigned options)
{
    TextLayoutOptions o;
    if (options & usesLineFragmentOrigin) {
        if (std::isfinite(size.width) && size.width > 0)
            o.width = size.width;
        if ((options & truncatesLastVisibleLine) && std::isfinite(size.height) && size.height > 0)
            o.maxHeight = size.height;
    } else {
        o.numberOfLines = 1;
        o.lineBreakMode = LineBreakMode::byClipping;
    }
    return o;
}

Rect boundingRect(const TextLayout& layout, unsigned options)
{
    Size s = layout.size();
    if (options & usesLineFragmentOrigin)
        return Rect(0, 0, s.width, s.height);
    // Moving the top up by the first baseline puts the baseline at y 0: a first baseline of 10
    // gives an origin y of -10.
    return Rect(0, -layout.firstBaseline(), s.width, s.height);
}

// Drawing needs no option bits: any positive finite width wraps, and any positive finite height
// limits the lines.
TextLayoutOptions rectOptions(const Rect& rect)
{
    TextLayoutOptions o;
    if (rect.width() > 0 && std::isfinite(rect.width()))
        o.width = rect.width();
    if (rect.height() > 0 && std::isfinite(rect.height()))
        o.maxHeight = rect.height();
    return o;
}

}

Size sizeWithAttributes(std::string_view text, const TextAttributes& attributes)
{
    return TextLayout::make(text, attributes, {})->size();
}

Size sizeWithAttributes(const AttributedString& text) { return TextLayout::make(text, {})->size(); }

Rect boundingRectWithSize(std::string_view text, Size size, unsigned options, const TextAttributes& attributes)
{
    return boundingRect(*TextLayout::make(text, attributes, optionsFor(size, options)), options);
}

Rect boundingRectWithSize(const AttributedString& text, Size size, unsigned options)
{
    return boundingRect(*TextLayout::make(text, optionsFor(size, options)), options);
}

void drawInRect(Context& context, std::string_view text, const Rect& rect, const TextAttributes& attributes)
{
    TextLayout::make(text, attributes, rectOptions(rect))->drawInRect(context, rect);
}

void drawInRect(Context& context, const AttributedString& text, const Rect& rect)
{
    TextLayout::make(text, rectOptions(rect))->drawInRect(context, rect);
}

void drawInRect(std::string_view text, const Rect& rect, const TextAttributes& attributes)
{
    if (auto ctx = currentContext())
        drawInRect(*ctx, text, rect, attributes);
}

void drawInRect(const AttributedString& text, const Rect& rect)
{
    if (auto ctx = currentContext())
        drawInRect(*ctx, text, rect);
}

void drawAtPoint(std::string_view text, Point point, const TextAttributes& attributes)
{
    if (auto ctx = currentContext()) {
        auto layout = TextLayout::make(text, attributes, {});
        // The box is exactly the unwrapped layout's size, with its top-left corner, not its
        // baseline, at the point.
        layout->drawInRect(*ctx, Rect(point, layout->size()));
    }
}

}
