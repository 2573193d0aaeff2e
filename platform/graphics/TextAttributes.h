#pragma once
// Text attributes: font, colour, paragraph style and link, each present or not; ranges of text
// in UTF-16 units, as the platform counts them. Plain values.

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

namespace cg {

enum class TextAlignment { left = 0, center = 1, right = 2, justified = 3, natural = 4 };

enum class LineBreakMode {
    byWordWrapping = 0,
    byCharWrapping = 1,
    byClipping = 2,
    byTruncatingHead = 3,
    byTruncatingTail = 4,
    byTruncatingMiddle = 5,
};

struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::natural;
    LineBreakMode lineBreakMode = LineBreakMode::byWordWrapping;
    double lineSpacing = 0;  // extra points between lines
    bool operator==(const ParagraphStyle&) const = default;
};

struct TextRange {
    static constexpr std::size_t notFound = std::size_t(-1);
    std::size_t location = 0;
    std::size_t length = 0;
    std::size_t end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

enum class AttributeName { font, foregroundColor, paragraphStyle, link };
using AttributeValue = std::variant<Font, Color, ParagraphStyle, std::string>;

// Members all have defaults, so designated initialisers may name only what they set.
struct TextAttributes {
    std::optional<Font> font = std::nullopt;
    std::optional<Color> foregroundColor = std::nullopt;
    std::optional<ParagraphStyle> paragraphStyle = std::nullopt;
    std::optional<std::string> link = std::nullopt;

    // The attributes of `over` that are present replace these.
    void merge(const TextAttributes& over);
    // Sets one attribute; a value of the wrong type for the name is ignored.
    void set(AttributeName name, const AttributeValue& value);
    void remove(AttributeName name);
    bool empty() const { return !font && !foregroundColor && !paragraphStyle && !link; }
    bool operator==(const TextAttributes&) const = default;
    // A text that is equal for equal attributes; the measurement cache keys on it.
    std::string key() const;
};

// The platform's defaults for text drawn without a font or colour.
Font defaultTextFont();
Color defaultTextColor();

}
