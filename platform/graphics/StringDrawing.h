#pragma once
// Measuring and drawing texts the way the platform's string drawing does, over TextLayout
// (cached). Main thread. Drawing calls without a context (none current) do nothing.

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/TextLayout.h"

#include <string_view>

namespace cg {

enum StringDrawingOptions : unsigned {
    usesLineFragmentOrigin = 1u << 0,  // lay out as lines from the top; without it, one line on a baseline
    usesFontLeading = 1u << 1,
    usesDeviceMetrics = 1u << 3,
    truncatesLastVisibleLine = 1u << 5,
};

// One line's size (line breaks in the text still start new lines).
Size sizeWithAttributes(std::string_view text, const TextAttributes& attributes);
Size sizeWithAttributes(const AttributedString& text);

// Wrapped at size.width (infinite or 0: no wrapping). With usesLineFragmentOrigin the rectangle
// starts at (0, 0); without it the text is one line whose baseline is y 0. The height limit
// counts only with truncatesLastVisibleLine.
Rect boundingRectWithSize(std::string_view text, Size size, unsigned options, const TextAttributes& attributes);
Rect boundingRectWithSize(const AttributedString& text, Size size, unsigned options);

// Wrapped inside the rectangle, from its top; lines that do not fit the height are left out.
void drawInRect(std::string_view text, const Rect& rect, const TextAttributes& attributes);
void drawInRect(Context& context, std::string_view text, const Rect& rect, const TextAttributes& attributes);
void drawInRect(Context& context, const AttributedString& text, const Rect& rect);
void drawInRect(const AttributedString& text, const Rect& rect);
void drawAtPoint(std::string_view text, Point point, const TextAttributes& attributes);

}
