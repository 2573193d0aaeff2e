/*
 * Lays out an attributed string with Pango as a list of blocks, each holding a Pango layout for a
 * stretch of the text with its x, y, byte start and UTF-16 start. Drawing, hit testing, caret
 * placement and link lookup are all answered from those blocks; the binary searches below need the
 * blocks ordered by byte, UTF-16 start, y and bottom. Layouts are immutable shared values made
 * through make, which caches them under a key built from the text and options. Texts over a
 * megabyte skip the cache, and a previous layout can be handed to the builder.
 */
#include "platform/graphics/TextLayout.h"

#include "platform/foundation/Text.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/TextLayoutBuilder.h"
#include "platform/graphics/TextLayoutCache.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <string_view>

namespace cg {

// Joins the settings that shape line breaking and placement. Numbers go through to_string, so a
// width of 100 prints as "100.000000".
std::string TextLayout::configKey() const
{
    return std::to_string(m_options.width) + "," + std::to_string(int(m_alignment)) + "," + std::to_string(int(m_mode))
        + "," + std::to_string(m_spacing);
}

TextLayout::TextLayout(AttributedString text, const TextLayoutOptions& options, const TextAttributes& typing,
                       const TextLayout* previous)
    : m_text(std::move(text))
    , m_options(options)
    , m_emptyFont((m_text.runs().empty() ? typing : m_text.runs()[0].attributes).font.value_or(defaultTextFont()))
{
    // An empty text has no runs: its look (for the caret) comes from the attributes it was made with.
    const TextAttributes& first = m_text.runs().empty() ? typing : m_text.runs()[0].attributes;
    std::optional<ParagraphStyle> paragraph = first.paragraphStyle;
    // Explicit options win over the paragraph style of the first run (or of the typing
    // attributes); only that first style is read.
    m_alignment = options.alignment.value_or(paragraph ? paragraph->alignment : TextAlignment::natural);
    // An empty text returns here, so the break mode, spacing and width flags keep their defaults
    // and no blocks are built; its caret comes from m_emptyFont.
    if (m_text.length() == 0)
        return;
    m_mode = options.lineBreakMode.value_or(paragraph ? paragraph->lineBreakMode : LineBreakMode::byWordWrapping);
    // The spacing is converted to Pango units: 2 points times PANGO_SCALE (1024) gives 2048. Zero
    // or negative spacing is dropped.
    m_spacing = paragraph && paragraph->lineSpacing > 0 ? int(paragraph->lineSpacing * PANGO_SCALE) : 0;

    // With a width set, exactly one flag holds. A single clipped line is not wrapped at the width;
    // drawInRect clips it instead.
    bool singleClippedLine = m_mode == LineBreakMode::byClipping && options.numberOfLines == 1;
    m_fixedWidth = options.width > 0 && !singleClippedLine;
    m_clipsWidth = options.width > 0 && singleClippedLine;
    // Built last, after every derived setting above is in place.
    Builder(*this, previous).build();
}

TextLayout::~TextLayout()
{
    // Each block holds a reference to its Pango layout, released here.
    for (auto& block : m_blocks)
        g_object_unref(block.layout);
}

std::shared_ptr<const TextLayout> TextLayout::make(const AttributedString& text, const TextLayoutOptions& options)
{
    return make(text, options, TextAttributes{});
}

std::shared_ptr<const TextLayout> TextLayout::make(const AttributedString& text, const TextLayoutOptions& options,
                                                   const std::shared_ptr<const TextLayout>& previous)
{
    // With no previous layout, or for an empty text, the cached path is taken; otherwise the new
    // layout is built outside the cache, from previous.
    if (!previous || text.length() == 0)
        return make(text, options);
    return std::shared_ptr<const TextLayout>(new TextLayout(text, options, {}, previous.get()));
}

std::shared_ptr<const TextLayout> TextLayout::make(const AttributedString& text, const TextLayoutOptions& options,
                                                   const TextAttributes& typing)
{
    // A text too long for the cache is laid out for its holder alone.
    constexpr std::size_t uncachedBytes = 1 << 20;
    // This is the UTF-8 byte length, not the UTF-16 length.
    if (text.string().size() > uncachedBytes)
        return std::shared_ptr<const TextLayout>(new TextLayout(text, options, typing, nullptr));
    // An empty text is keyed by its typing attributes, which set its caret font. After "#" come
    // the options, with "-" for an unset alignment or break mode.
    std::string key = text.length() ? text.key() : "empty:" + typing.key();
    key += "#" + std::to_string(options.width) + "," + std::to_string(options.maxHeight) + ","
        + std::to_string(options.numberOfLines) + "," + (options.alignment ? std::to_string(int(*options.alignment)) : "-")
        + "," + (options.lineBreakMode ? std::to_string(int(*options.lineBreakMode)) : "-");
    TextLayoutCache& cache = TextLayoutCache::shared();
    if (auto hit = cache.find(key))
        return hit;
    std::shared_ptr<const TextLayout> layout(new TextLayout(text, options, typing, nullptr));
    // The cost given to the cache is the rough byte estimate below.
    cache.insert(key, layout, layout->estimatedBytes());
    return layout;
}

std::shared_ptr<const TextLayout> TextLayout::make(std::string_view text, const TextAttributes& attributes,
                                                   const TextLayoutOptions& options)
{
    // The attributes serve both as the single run's attributes and as the typing attributes, so an
    // empty string still gets their font.
    return make(AttributedString(std::string(text), attributes), options, attributes);
}

std::size_t TextLayout::estimatedBytes() const
{
    // What Pango keeps for a laid-out byte (glyphs, clusters, break attributes), measured roughly.
    constexpr std::size_t perByte = 48;
    // Example: 100 laid-out bytes in 2 blocks add 4800 + 2048 to the struct and string sizes.
    return sizeof(TextLayout) + m_text.string().size() + m_laidOutBytes * perByte + m_blocks.size() * 1024;
}

double TextLayout::alignmentOffset(double rectWidth) const
{
    // Only a layout without a fixed width is shifted inside the rectangle: centring 60 points in
    // 100 gives 20.
    if (m_fixedWidth)
        return 0;
    double room = rectWidth - m_size.width;
    switch (m_alignment) {
    case TextAlignment::center: return room / 2;
    case TextAlignment::right: return room;
    default: return 0;
    }
}

const TextLayout::Block* TextLayout::blockForByte(std::size_t byte) const
{
    if (m_blocks.empty())
        return nullptr;
    auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), byte,
        [](std::size_t b, const Block& block) { return b < block.byteStart; });
    // A byte before the first block's start maps to the first block.
    return it == m_blocks.begin() ? &m_blocks.front() : &*(it - 1);
}

std::size_t TextLayout::byteOfIndex(std::size_t index) const
{
    // From the start of the block that holds it, so a caret costs its block, not the text.
    auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), index,
        [](std::size_t i, const Block& block) { return i < block.utf16Start; });
    const Block& block = it == m_blocks.begin() ? m_blocks.front() : *(it - 1);
    std::size_t from = std::min(block.byteStart, m_text.string().size());
    // Example: index 10 in a block whose UTF-16 start is 8 and byte start is 12 gives 12 plus the
    // bytes of the next 2 UTF-16 units. The min keeps the subtraction from wrapping for an index
    // before the block.
    return from + ns::byteOffsetOfUTF16Index(std::string_view(m_text.string()).substr(from), index - std::min(index, block.utf16Start));
}

const TextLayout::Block* TextLayout::blockAtY(double y) const
{
    if (m_blocks.empty())
        return nullptr;
    auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), y, [](double v, const Block& block) { return v < block.y; });
    if (it != m_blocks.begin())
        --it;
    // Of the stretches of one line, the first.
    while (it != m_blocks.begin() && it->sameLine)
        --it;
    return &*it;
}

void TextLayout::drawInRect(Context& context, const Rect& rect) const
{
    if (m_blocks.empty() || rect.isNull())
        return;
    cairo_t* cr = context.cairo();
    Rect r = rect.standardized();
    // With alpha or a non-normal blend, all lines go into one group that the context then draws as
    // a single source.
    bool grouped = context.alpha() < 1 || context.blendMode() != BlendMode::normal;
    cairo_save(cr);
    cairo_new_path(cr);
    if (m_clipsWidth) {
        // A clipped single line ends at the box.
        const double far = 1e6;
        // A band 2e6 tall around the rectangle clips left and right only; lines above or below the
        // box stay visible.
        cairo_rectangle(cr, r.origin.x, r.origin.y - far, r.size.width, 2 * far);
        cairo_clip(cr);
    }
    double clipX0, clipY0, clipX1, clipY1;
    // The extents are read after the optional clip, so they bound the blocks and lines drawn
    // below.
    cairo_clip_extents(cr, &clipX0, &clipY0, &clipX1, &clipY1);
    if (grouped)
        cairo_push_group(cr);
    else
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // The same shift as in caretRectForIndex; characterIndexAtPoint undoes it.
    double ox = r.origin.x + alignmentOffset(r.size.width) - (m_fixedWidth ? 0 : m_xOffset), oy = r.origin.y;
    // Only the lines inside the clip: a long text draws what is seen, and Cairo is never handed
    // coordinates far outside its range.
    auto from = std::upper_bound(m_blocks.begin(), m_blocks.end(), clipY0 - oy,
        [](double v, const Block& block) { return v < block.y + block.height; });
    while (from != m_blocks.begin() && (from - 1)->y + (from - 1)->height >= clipY0 - oy)
        --from;
    // Blocks are in y order, so drawing stops at the first one that starts below the clip.
    for (auto block = from; block != m_blocks.end() && oy + block->y <= clipY1; ++block) {
        double bx = ox + block->x;
        // A block right of the clip is skipped, not ended on, because later blocks can start
        // further left.
        if (bx > clipX1)
            continue;
        PangoLayoutIter* it = pango_layout_get_iter(block->layout);
        int line = 0;
        // Draws no more than block->lines lines, even when the Pango layout holds more.
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(it, nullptr, &logical);
            // The line's Pango y, converted to points, is placed relative to the block's y less
            // its top.
            double top = oy + block->y - block->top + logical.y / double(PANGO_SCALE);
            if (top > clipY1)
                break;
            double left = bx + logical.x / double(PANGO_SCALE);
            if (top + logical.height / double(PANGO_SCALE) >= clipY0 && left <= clipX1
                && left + logical.width / double(PANGO_SCALE) >= clipX0) {
                // pango_cairo_show_layout_line draws with its baseline at the current point, so
                // the pen goes to the line's baseline.
                cairo_move_to(cr, left, oy + block->y - block->top + pango_layout_iter_get_baseline(it) / double(PANGO_SCALE));
                pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(it));
            }
        } while (++line < block->lines && pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
    }
    if (grouped) {
        cairo_pop_group_to_source(cr);
        context.drawSourceWithState();
    }
    cairo_restore(cr);
}

std::optional<std::size_t> TextLayout::characterIndexAtPoint(Point point, double rectWidth) const
{
    // Points above or below the text are no hit; an x outside still resolves to the nearest
    // character.
    if (m_blocks.empty() || point.y < 0 || point.y >= m_size.height)
        return std::nullopt;
    double x = point.x - alignmentOffset(rectWidth) + (m_fixedWidth ? 0 : m_xOffset);
    const Block* block = blockAtY(point.y);
    // Of the line's stretches, the last one that starts at or left of x.
    while (block + 1 < m_blocks.data() + m_blocks.size() && (block + 1)->sameLine && (block + 1)->x <= x)
        ++block;
    // y is clamped to one Pango unit above the block's bottom, so a point in the space below still
    // hits the block's last line.
    double y = std::min(point.y - block->y, block->height - 1.0 / PANGO_SCALE) + block->top;
    int index = 0, trailing = 0;
    if (!pango_layout_xy_to_index(block->layout, int((x - block->x) * PANGO_SCALE), int(y * PANGO_SCALE), &index, &trailing))
        return std::nullopt;
    // The block's Pango text starts with lead extra bytes; indices inside them clamp to the
    // block's start.
    std::size_t byte = block->byteStart + std::size_t(std::max(index, int(block->lead))) - block->lead;
    // The text bytes from gapAt - gap up to gapAt have no counterpart in the block's Pango text,
    // so positions from there on move forward by gap.
    if (block->gap && byte >= block->gapAt - block->gap)
        byte += block->gap;
    // The index is the block's UTF-16 start plus the UTF-16 length from the block's start to the
    // byte.
    return block->utf16Start
        + ns::utf16Length(std::string_view(m_text.string()).substr(block->byteStart, byte - block->byteStart));
}

Rect TextLayout::caretRectForIndex(std::size_t index, double rectWidth) const
{
    if (m_blocks.empty()) {
        const Font& font = m_emptyFont;
        // For an empty text the caret follows the alignment alone: centring in 200 points puts it
        // at x 100.
        double x = m_alignment == TextAlignment::center ? rectWidth / 2 : m_alignment == TextAlignment::right ? rectWidth : 0;
        return Rect(x, 0, 0, font.ascender() - font.descender());
    }
    std::size_t byte = byteOfIndex(index);
    const Block* block = blockForByte(byte);
    // The byte's offset within the block, clamped to the block's ends.
    std::size_t local = std::min(byte, block->byteEnd) - std::min(block->byteStart, byte);
    if (block->gap && byte >= block->gapAt)
        local -= block->gap;
    else if (block->gap && byte >= block->gapAt - block->gap)
        local = block->gapAt - block->gap - block->byteStart;
    // The offset is capped at the Pango text's length, so get_cursor_pos never gets an index past
    // its end.
    local = std::min(local + block->lead, std::size_t(std::strlen(pango_layout_get_text(block->layout))));
    PangoRectangle strong;
    pango_layout_get_cursor_pos(block->layout, int(local), &strong, nullptr);
    double x = block->x + strong.x / double(PANGO_SCALE) + alignmentOffset(rectWidth) - (m_fixedWidth ? 0 : m_xOffset);
    // Only the strong cursor is used; the caret has zero width.
    return Rect(x, block->y - block->top + strong.y / double(PANGO_SCALE), 0, strong.height / double(PANGO_SCALE));
}

std::optional<std::string> TextLayout::linkAtPoint(Point point, double rectWidth, TextRange* range) const
{
    auto index = characterIndexAtPoint(point, rectWidth);
    if (!index)
        return std::nullopt;
    TextAttributes attrs = m_text.attributesAtIndex(*index);
    if (!attrs.link)
        return std::nullopt;
    if (range) {
        // The whole stretch of the same link, across runs that differ in other attributes.
        const auto& runs = m_text.runs();
        std::size_t i = 0;
        // Finds the run that holds the index: the first run that ends after it.
        while (i < runs.size() && runs[i].range.end() <= *index)
            ++i;
        std::size_t first = i, last = i;
        // Neighbouring runs with an equal link are joined, so a link split by other attribute
        // changes gives one range.
        while (first > 0 && runs[first - 1].attributes.link == attrs.link)
            --first;
        while (last + 1 < runs.size() && runs[last + 1].attributes.link == attrs.link)
            ++last;
        *range = {runs[first].range.location, runs[last].range.end() - runs[first].range.location};
    }
    return attrs.link;
}

// These counters and clearCache act on the shared cache that make uses.
std::size_t TextLayout::cacheHits() { return TextLayoutCache::shared().hits(); }
std::size_t TextLayout::cacheMisses() { return TextLayoutCache::shared().misses(); }
void TextLayout::clearCache() { TextLayoutCache::shared().clear(); }

}
