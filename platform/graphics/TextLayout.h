#pragma once
// One laid-out text: lines broken at a width, measured, drawn and hit-tested with the same
// Pango layouts, so what is measured is what is drawn. Each paragraph is its own Pango layout,
// and a long paragraph is laid out in pieces that start at its line starts, so the lines are
// the ones one layout of the whole text would make while the cost grows with the length, Pango's
// coordinates stay small, and a limit on lines or height stops the work where the text is cut.
// Made through make(), which keeps recent layouts in an LRU cache keyed by text, attributes,
// width and options; a view that edits passes its previous layout instead, and only what the edit
// touched is laid out again (the pieces it changed and those whose lines it moved). Immutable once
// made; main thread.

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Rect.h"

#include <memory>
#include <optional>
#include <vector>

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
    // The same layout, made again from `previous` (an earlier text of the same view): what lies
    // before and after the change keeps its Pango layouts, and the cache is left alone.
    static std::shared_ptr<const TextLayout> make(const AttributedString& text, const TextLayoutOptions& options,
                                                  const std::shared_ptr<const TextLayout>& previous);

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
    // and cut at its bottom. Only the lines inside the context's clip are drawn. Honours the
    // context's alpha and blend mode.
    void drawInRect(Context& context, const Rect& rect) const;

    // UTF-16 index of the character under a point given from the drawing rectangle's top-left
    // corner (with the same rectangle width as drawn); none off the text.
    std::optional<std::size_t> characterIndexAtPoint(Point point, double rectWidth) const;
    // Where a caret before the UTF-16 index stands, from the rectangle's top-left corner; an
    // empty text gives a caret as tall as its font's line at the aligned start.
    Rect caretRectForIndex(std::size_t index, double rectWidth) const;
    // The link under a point, and its range.
    std::optional<std::string> linkAtPoint(Point point, double rectWidth, TextRange* range = nullptr) const;

    // Bytes of text laid out (what the layout holds in Pango), for the cache's budget and tests.
    std::size_t laidOutBytes() const { return m_laidOutBytes; }
    // Pango layouts made for this layout rather than kept from a previous one (tests).
    std::size_t blocksMade() const { return m_blocksMade; }

    // Cache figures, for the benchmark and tests.
    static std::size_t cacheHits();
    static std::size_t cacheMisses();
    static void clearCache();

private:
    // One Pango layout: a paragraph, a piece of a long one, or a stretch of an unbroken line.
    struct Block {
        PangoLayout* layout = nullptr;
        std::size_t byteStart = 0, byteEnd = 0;  // the kept lines' text in the whole text
        std::size_t utf16Start = 0;
        bool endsParagraph = true;  // its end index is its own, not the next block's
        bool sameLine = false;      // continues the line of the block before (unwrapped text)
        double x = 0, y = 0;        // its origin from the layout's
        int lines = 0;              // kept lines
        double height = 0;          // bottom of its kept lines
        std::size_t gapAt = 0, gap = 0;  // a cut line's middle left out: `gap` bytes before gapAt
        std::size_t lead = 0;             // bytes of its Pango text before byteStart
        double top = 0;                   // the first kept line's top in its Pango layout
        double left = 0, right = 0;       // the kept lines' extent, from the layout's origin
        double baseline = 0;              // the first kept line's, below y
        std::size_t pangoBytes = 0;       // the length of its Pango text
    };
    // A paragraph's text (without its line break) and its blocks.
    struct Paragraph {
        std::size_t byteStart = 0, byteEnd = 0;
        std::size_t separator = 0;  // bytes of the line break after it
        std::size_t firstBlock = 0, endBlock = 0;
    };

    static std::shared_ptr<const TextLayout> make(const AttributedString& text, const TextLayoutOptions& options,
                                                  const TextAttributes& typing);
    TextLayout(AttributedString text, const TextLayoutOptions& options, const TextAttributes& typing,
               const TextLayout* previous);
    double alignmentOffset(double rectWidth) const;
    std::string configKey() const;
    std::size_t estimatedBytes() const;
    const Block* blockForByte(std::size_t byte) const;
    std::size_t byteOfIndex(std::size_t index) const;
    const Block* blockAtY(double y) const;

    struct Builder;
    AttributedString m_text;
    TextLayoutOptions m_options;
    std::vector<Block> m_blocks;
    std::vector<Paragraph> m_paragraphs;  // what an edit's next layout can keep
    TextAlignment m_alignment = TextAlignment::natural;
    LineBreakMode m_mode = LineBreakMode::byWordWrapping;
    int m_spacing = 0;  // Pango units between lines
    bool m_fixedWidth = false;  // Pango aligns the lines in the width itself
    bool m_clipsWidth = false;  // one line cut at the width
    Size m_size;
    int m_lines = 0;
    double m_firstBaseline = 0;
    double m_xOffset = 0;  // left of the widest line inside Pango's own box
    bool m_truncated = false;
    std::size_t m_laidOutBytes = 0;
    std::size_t m_blocksMade = 0;
    Font m_emptyFont;
};

}
