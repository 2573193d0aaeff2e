#include "platform/graphics/TextLayout.h"

#include "platform/foundation/Text.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/TextEngine.h"
#include "platform/graphics/TextLayoutCache.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace cg {

namespace {

guint16 channel(double v) { return guint16(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

void insert(PangoAttrList* list, PangoAttribute* attr, guint start, guint end)
{
    attr->start_index = start;
    attr->end_index = end;
    pango_attr_list_insert(list, attr);
}

PangoAttrList* attributesFor(const AttributedString& text)
{
    PangoAttrList* list = pango_attr_list_new();
    const std::string& s = text.string();
    Font fallbackFont = defaultTextFont();
    for (const auto& run : text.runs()) {
        guint start = guint(ns::byteOffsetOfUTF16Index(s, run.range.location));
        guint end = guint(ns::byteOffsetOfUTF16Index(s, run.range.end()));
        const Font& font = run.attributes.font ? *run.attributes.font : fallbackFont;
        insert(list, pango_attr_font_desc_new(font.pangoDescription()), start, end);
        Color c = run.attributes.foregroundColor.value_or(defaultTextColor());
        insert(list, pango_attr_foreground_new(channel(c.red), channel(c.green), channel(c.blue)), start, end);
        if (c.alpha < 1)
            insert(list, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(c.alpha))), start, end);
    }
    return list;
}

}

TextLayout::TextLayout(AttributedString text, const TextLayoutOptions& options, const TextAttributes& typing)
    : m_text(std::move(text))
    , m_options(options)
    , m_emptyFont((m_text.runs().empty() ? typing : m_text.runs()[0].attributes).font.value_or(defaultTextFont()))
{
    // An empty text has no runs: its look (for the caret) comes from the attributes it was made with.
    const TextAttributes& first = m_text.runs().empty() ? typing : m_text.runs()[0].attributes;
    std::optional<ParagraphStyle> paragraph = first.paragraphStyle;
    m_alignment = options.alignment.value_or(paragraph ? paragraph->alignment : TextAlignment::natural);
    if (m_text.length() == 0)
        return;
    LineBreakMode mode = options.lineBreakMode.value_or(paragraph ? paragraph->lineBreakMode : LineBreakMode::byWordWrapping);

    m_layout = TextEngine::createLayout();
    pango_layout_set_font_description(m_layout, defaultTextFont().pangoDescription());
    pango_layout_set_text(m_layout, m_text.string().data(), int(m_text.string().size()));
    PangoAttrList* attrs = attributesFor(m_text);
    pango_layout_set_attributes(m_layout, attrs);
    pango_attr_list_unref(attrs);
    if (paragraph && paragraph->lineSpacing > 0)
        pango_layout_set_spacing(m_layout, int(paragraph->lineSpacing * PANGO_SCALE));

    bool truncating = mode == LineBreakMode::byTruncatingHead || mode == LineBreakMode::byTruncatingTail
        || mode == LineBreakMode::byTruncatingMiddle;
    bool singleClippedLine = mode == LineBreakMode::byClipping && options.numberOfLines == 1;
    m_fixedWidth = options.width > 0 && !singleClippedLine;
    m_clipsWidth = options.width > 0 && singleClippedLine;
    if (m_fixedWidth) {
        pango_layout_set_width(m_layout, int(options.width * PANGO_SCALE));
        pango_layout_set_wrap(m_layout, mode == LineBreakMode::byCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        switch (m_alignment) {
        case TextAlignment::center: pango_layout_set_alignment(m_layout, PANGO_ALIGN_CENTER); break;
        case TextAlignment::right: pango_layout_set_alignment(m_layout, PANGO_ALIGN_RIGHT); break;
        case TextAlignment::justified: pango_layout_set_justify(m_layout, TRUE); break;
        default: pango_layout_set_alignment(m_layout, PANGO_ALIGN_LEFT); break;
        }
        if (truncating && (options.numberOfLines > 0 || options.maxHeight > 0)) {
            pango_layout_set_ellipsize(m_layout, mode == LineBreakMode::byTruncatingHead ? PANGO_ELLIPSIZE_START
                                                 : mode == LineBreakMode::byTruncatingMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                            : PANGO_ELLIPSIZE_END);
            pango_layout_set_height(m_layout, options.numberOfLines > 0 ? -options.numberOfLines
                                                                        : int(options.maxHeight * PANGO_SCALE));
        }
    }

    // Keep the lines the limits allow; measure what is kept.
    int count = pango_layout_get_line_count(m_layout);
    int keep = options.numberOfLines > 0 ? std::min(count, options.numberOfLines) : count;
    PangoLayoutIter* it = pango_layout_get_iter(m_layout);
    double minX = 0, maxX = 0, bottom = 0;
    int index = 0;
    do {
        if (index >= keep)
            break;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        double y1 = (logical.y + logical.height) / double(PANGO_SCALE);
        if (options.maxHeight > 0 && index > 0 && y1 > options.maxHeight + 0.01) {
            keep = index;
            break;
        }
        double x0 = logical.x / double(PANGO_SCALE), x1 = (logical.x + logical.width) / double(PANGO_SCALE);
        minX = index == 0 ? x0 : std::min(minX, x0);
        maxX = index == 0 ? x1 : std::max(maxX, x1);
        bottom = y1;
        if (index == 0)
            m_firstBaseline = pango_layout_iter_get_baseline(it) / double(PANGO_SCALE);
        ++index;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    m_lines = keep;
    m_xOffset = minX;
    m_size = Size(maxX - minX, bottom);
    m_truncated = keep < count || pango_layout_is_ellipsized(m_layout);
}

TextLayout::~TextLayout()
{
    if (m_layout)
        g_object_unref(m_layout);
}

std::shared_ptr<const TextLayout> TextLayout::make(const AttributedString& text, const TextLayoutOptions& options)
{
    return make(text, options, {});
}

std::shared_ptr<const TextLayout> TextLayout::make(const AttributedString& text, const TextLayoutOptions& options,
                                                   const TextAttributes& typing)
{
    std::string key = text.length() ? text.key() : "empty:" + typing.key();
    key += "#" + std::to_string(options.width) + "," + std::to_string(options.maxHeight) + ","
        + std::to_string(options.numberOfLines) + "," + (options.alignment ? std::to_string(int(*options.alignment)) : "-")
        + "," + (options.lineBreakMode ? std::to_string(int(*options.lineBreakMode)) : "-");
    TextLayoutCache& cache = TextLayoutCache::shared();
    if (auto hit = cache.find(key))
        return hit;
    std::shared_ptr<const TextLayout> layout(new TextLayout(text, options, typing));
    cache.insert(key, layout);
    return layout;
}

std::shared_ptr<const TextLayout> TextLayout::make(std::string_view text, const TextAttributes& attributes,
                                                   const TextLayoutOptions& options)
{
    return make(AttributedString(std::string(text), attributes), options, attributes);
}

double TextLayout::alignmentOffset(double rectWidth) const
{
    if (m_fixedWidth)
        return 0;
    double room = rectWidth - m_size.width;
    switch (m_alignment) {
    case TextAlignment::center: return room / 2;
    case TextAlignment::right: return room;
    default: return 0;
    }
}

void TextLayout::drawInRect(Context& context, const Rect& rect) const
{
    if (!m_layout || rect.isNull())
        return;
    cairo_t* cr = context.cairo();
    Rect r = rect.standardized();
    bool grouped = context.alpha() < 1 || context.blendMode() != BlendMode::normal;
    cairo_save(cr);
    cairo_new_path(cr);
    bool clipLines = m_lines < pango_layout_get_line_count(m_layout);
    if (clipLines || m_clipsWidth) {
        // Lines past the kept ones, and a clipped single line, end at the box.
        const double far = 1e6;
        cairo_rectangle(cr, m_clipsWidth ? r.origin.x : r.origin.x - far, clipLines ? r.origin.y : r.origin.y - far,
                        m_clipsWidth ? r.size.width : 2 * far, clipLines ? m_size.height : 2 * far);
        cairo_clip(cr);
    }
    if (grouped)
        cairo_push_group(cr);
    else
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_move_to(cr, r.origin.x + alignmentOffset(r.size.width) - (m_fixedWidth ? 0 : m_xOffset), r.origin.y);
    pango_cairo_show_layout(cr, m_layout);
    if (grouped) {
        cairo_pop_group_to_source(cr);
        context.drawSourceWithState();
    }
    cairo_restore(cr);
}

std::optional<std::size_t> TextLayout::characterIndexAtPoint(Point point, double rectWidth) const
{
    if (!m_layout || point.y < 0 || point.y >= m_size.height)
        return std::nullopt;
    double x = point.x - alignmentOffset(rectWidth) + (m_fixedWidth ? 0 : m_xOffset);
    int index = 0, trailing = 0;
    if (!pango_layout_xy_to_index(m_layout, int(x * PANGO_SCALE), int(point.y * PANGO_SCALE), &index, &trailing))
        return std::nullopt;
    return ns::utf16Length(std::string_view(m_text.string()).substr(0, std::size_t(index)));
}

Rect TextLayout::caretRectForIndex(std::size_t index, double rectWidth) const
{
    if (!m_layout) {
        const Font& font = m_emptyFont;
        double x = m_alignment == TextAlignment::center ? rectWidth / 2 : m_alignment == TextAlignment::right ? rectWidth : 0;
        return Rect(x, 0, 0, font.ascender() - font.descender());
    }
    std::size_t byte = ns::byteOffsetOfUTF16Index(m_text.string(), index);
    PangoRectangle strong;
    pango_layout_get_cursor_pos(m_layout, int(byte), &strong, nullptr);
    double x = strong.x / double(PANGO_SCALE) + alignmentOffset(rectWidth) - (m_fixedWidth ? 0 : m_xOffset);
    return Rect(x, strong.y / double(PANGO_SCALE), 0, strong.height / double(PANGO_SCALE));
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
        while (i < runs.size() && runs[i].range.end() <= *index)
            ++i;
        std::size_t first = i, last = i;
        while (first > 0 && runs[first - 1].attributes.link == attrs.link)
            --first;
        while (last + 1 < runs.size() && runs[last + 1].attributes.link == attrs.link)
            ++last;
        *range = {runs[first].range.location, runs[last].range.end() - runs[first].range.location};
    }
    return attrs.link;
}

std::size_t TextLayout::cacheHits() { return TextLayoutCache::shared().hits(); }
std::size_t TextLayout::cacheMisses() { return TextLayoutCache::shared().misses(); }
void TextLayout::clearCache() { TextLayoutCache::shared().clear(); }

}
