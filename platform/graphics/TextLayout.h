#pragma once
// One laid-out text: lines broken at a width, measured, drawn and hit-tested with the same
// Pango layout, so what is measured is what is drawn. Made through make(), which keeps recent
// layouts in an LRU cache keyed by text, attributes, width and options: laying out the same
// text again costs a lookup. Immutable once made; main thread.

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Rect.h"

#include <memory>
#include <optional>

typedef struct _PangoLayout PangoLayout;

namespace cg {

class Context;

struct TextLayoutOptions {
    double width = 0;       // 0 or less: no width, lines break only at line breaks
    double maxHeight = 0;   // 0 or less: no limit; else only the lines that fit are kept
    int numberOfLines = 0;  // 0: as many as needed
    // Empty: taken from the paragraph style at the text's start, else natural and word wrap.
    std::optional<TextAlignment> alignment = std::nullopt;
    std::optional<LineBreakMode> lineBreakMode = std::nullopt;
    bool operator==(const TextLayoutOptions&) const = default;
};

class TextLayout {
public:
    static std::shared_ptr<const TextLayout> make(const AttributedString& text, const TextLayoutOptions& options);
    static std::shared_ptr<const TextLayout> make(std::string_view text, const TextAttributes& attributes,
                                                  const TextLayoutOptions& options);

    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Width of the widest kept line and height of the kept lines; zero for an empty text.
    Size size() const { return m_size; }
    int lineCount() const { return m_lines; }
    double firstBaseline() const { return m_firstBaseline; }
    const AttributedString& text() const { return m_text; }
    bool truncated() const { return m_truncated; }

    // Draws with its top-left corner at the rectangle's; aligned inside the rectangle's width
    // and cut at its bottom. Honours the context's alpha and blend mode.
    void drawInRect(Context& context, const Rect& rect) const;

    // UTF-16 index of the character under a point given from the drawing rectangle's top-left
    // corner (with the same rectangle width as drawn); none off the text.
    std::optional<std::size_t> characterIndexAtPoint(Point point, double rectWidth) const;
    // Where a caret before the UTF-16 index stands, from the rectangle's top-left corner; an
    // empty text gives a caret as tall as its font's line at the aligned start.
    Rect caretRectForIndex(std::size_t index, double rectWidth) const;
    // The link under a point, and its range.
    std::optional<std::string> linkAtPoint(Point point, double rectWidth, TextRange* range = nullptr) const;

    // Cache figures, for the benchmark and tests.
    static std::size_t cacheHits();
    static std::size_t cacheMisses();
    static void clearCache();

private:
    static std::shared_ptr<const TextLayout> make(const AttributedString& text, const TextLayoutOptions& options,
                                                  const TextAttributes& typing);
    TextLayout(AttributedString text, const TextLayoutOptions& options, const TextAttributes& typing);
    double alignmentOffset(double rectWidth) const;

    AttributedString m_text;
    TextLayoutOptions m_options;
    PangoLayout* m_layout = nullptr;
    TextAlignment m_alignment = TextAlignment::natural;
    bool m_fixedWidth = false;  // Pango aligns the lines in the width itself
    bool m_clipsWidth = false;  // one line cut at the width
    Size m_size;
    int m_lines = 0;
    double m_firstBaseline = 0;
    double m_xOffset = 0;  // left of the widest line inside Pango's own box
    bool m_truncated = false;
    Font m_emptyFont;
};

}
