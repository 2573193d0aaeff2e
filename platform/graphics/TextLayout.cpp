#include "platform/graphics/TextLayout.h"

#include "platform/foundation/Text.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/TextEngine.h"
#include "platform/graphics/TextLayoutCache.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace cg {

namespace {

// A paragraph longer than this is laid out in pieces: Pango shapes the rest of a paragraph again
// for every line it breaks, so one long paragraph costs the square of its length; pieces keep
// each Pango layout's coordinates far from the 32-bit limit of its units too.
constexpr std::size_t longParagraph = 4096;
constexpr std::size_t pieceBytes = 2048;
// Widths and heights handed to Pango stay well inside its units' range.
constexpr double largestPangoLength = 1e6;

guint16 channel(double v) { return guint16(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

int pangoUnits(double points) { return int(std::clamp(points, -largestPangoLength, largestPangoLength) * PANGO_SCALE); }

void insert(PangoAttrList* list, PangoAttribute* attr, guint start, guint end)
{
    attr->start_index = start;
    attr->end_index = end;
    pango_attr_list_insert(list, attr);
}

std::size_t sequenceLength(unsigned char c) { return c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4; }

bool isLead(unsigned char c) { return (c & 0xC0) != 0x80; }

// The runs' byte ranges, found in one walk over the text.
struct RunBytes {
    std::size_t start, end;
    const TextAttributes* attributes;
    std::string key;
};

std::vector<RunBytes> runBytes(const AttributedString& text)
{
    const std::string& s = text.string();
    std::vector<RunBytes> out;
    std::size_t byte = 0, unit = 0;
    auto advanceTo = [&](std::size_t target) {
        while (unit < target && byte < s.size()) {
            std::size_t n = sequenceLength(static_cast<unsigned char>(s[byte]));
            unit += n == 4 ? 2 : 1;
            byte = std::min(s.size(), byte + n);
        }
    };
    out.reserve(text.runs().size());
    for (const auto& run : text.runs()) {
        advanceTo(run.range.location);
        std::size_t start = byte;
        advanceTo(run.range.end());
        out.push_back({start, byte, &run.attributes, run.attributes.key()});
    }
    return out;
}

// The runs over bytes [from, to) of the whole text, placed at `at` in a Pango layout's text.
void addAttributes(PangoAttrList* list, const std::vector<RunBytes>& runs, std::size_t from, std::size_t to, std::size_t at)
{
    Font fallbackFont = defaultTextFont();
    auto first = std::upper_bound(runs.begin(), runs.end(), from, [](std::size_t b, const RunBytes& r) { return b < r.end; });
    for (auto it = first; it != runs.end() && it->start < to; ++it) {
        guint start = guint(std::max(it->start, from) - from + at), end = guint(std::min(it->end, to) - from + at);
        const TextAttributes& attrs = *it->attributes;
        const Font& font = attrs.font ? *attrs.font : fallbackFont;
        insert(list, pango_attr_font_desc_new(font.pangoDescription()), start, end);
        Color c = attrs.foregroundColor.value_or(defaultTextColor());
        insert(list, pango_attr_foreground_new(channel(c.red), channel(c.green), channel(c.blue)), start, end);
        if (c.alpha < 1)
            insert(list, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(c.alpha))), start, end);
    }
}

// Where paragraphs end, as Pango splits them: LF, CR LF, CR and the paragraph separator.
std::size_t separatorAt(const std::string& s, std::size_t i)
{
    char c = s[i];
    if (c == '\n')
        return 1;
    if (c == '\r')
        return i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
    if (c == '\xE2' && i + 2 < s.size() && s[i + 1] == '\x80' && s[i + 2] == '\xA9')
        return 3;
    return 0;
}

}

struct TextLayout::Builder {
    TextLayout& out;
    const std::string& s;
    std::vector<RunBytes> runs;
    PangoWrapMode wrap = PANGO_WRAP_WORD_CHAR;
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    int spacing = 0;
    bool limited = false;
    bool stopped = false;
    int lineIndex = 0;
    double minX = 0, maxX = 0, bottom = 0, nextY = 0;
    std::size_t paragraph = 0;
    std::size_t unitCursorByte = 0, unitCursor = 0;

    std::size_t utf16At(std::size_t byte)
    {
        // Blocks come in order, so one walk over the text serves them all.
        if (byte < unitCursorByte)
            unitCursorByte = unitCursor = 0;
        unitCursor += ns::utf16Length(std::string_view(s).substr(unitCursorByte, byte - unitCursorByte));
        unitCursorByte = byte;
        return unitCursor;
    }

    const Font& fontAt(std::size_t byte) const
    {
        // An empty line is as tall as the font at its place; past the end there is none.
        static const Font fallback = defaultTextFont();
        auto it = std::upper_bound(runs.begin(), runs.end(), byte, [](std::size_t b, const RunBytes& r) { return b < r.end; });
        if (it == runs.end() || it->start > byte || !it->attributes->font)
            return fallback;
        return *it->attributes->font;
    }

    // A cut at most `want` bytes after `from`, on a character's first byte; for an unbroken
    // line, after a space when one is near.
    std::size_t cut(std::size_t from, std::size_t want, std::size_t end, bool preferSpace) const
    {
        std::size_t at = from + want;
        if (at >= end)
            return end;
        if (preferSpace)
            for (std::size_t i = at; i > at - std::min<std::size_t>(want / 2, 256); --i)
                if (s[i - 1] == ' ')
                    return i;
        while (at > from + 1 && !isLead(static_cast<unsigned char>(s[at])))
            --at;
        return at;
    }

    PangoLayout* newLayout(std::size_t from, std::size_t to, bool fixedWidth, bool withLimits, double y,
                           std::size_t gapAt = 0, std::size_t gap = 0)
    {
        PangoLayout* layout = TextEngine::createLayout();
        pango_layout_set_font_description(layout, (from == to ? fontAt(from) : defaultTextFont()).pangoDescription());
        if (gap) {
            std::string joined = s.substr(from, gapAt - gap - from) + s.substr(gapAt, to - gapAt);
            pango_layout_set_text(layout, joined.data(), int(joined.size()));
        } else {
            pango_layout_set_text(layout, s.data() + from, int(to - from));
        }
        PangoAttrList* attrs = pango_attr_list_new();
        if (gap) {
            addAttributes(attrs, runs, from, gapAt - gap, 0);
            addAttributes(attrs, runs, gapAt, to, gapAt - gap - from);
        } else {
            addAttributes(attrs, runs, from, to, 0);
        }
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
        if (spacing > 0)
            pango_layout_set_spacing(layout, spacing);
        if (fixedWidth) {
            pango_layout_set_width(layout, std::max(1, pangoUnits(out.m_options.width)));
            pango_layout_set_wrap(layout, wrap);
            switch (out.m_alignment) {
            case TextAlignment::center: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
            case TextAlignment::right: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
            case TextAlignment::justified: pango_layout_set_justify(layout, TRUE); break;
            default: pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT); break;
            }
            if (withLimits && ellipsize != PANGO_ELLIPSIZE_NONE) {
                pango_layout_set_ellipsize(layout, ellipsize);
                // Lines per paragraph, or the height left below the lines before.
                pango_layout_set_height(layout, out.m_options.numberOfLines > 0 ? -out.m_options.numberOfLines
                                                                                : pangoUnits(out.m_options.maxHeight - y));
            }
        }
        ++out.m_blocksMade;
        return layout;
    }

    bool full() const
    {
        // No line more can be kept.
        const TextLayoutOptions& o = out.m_options;
        return (o.numberOfLines > 0 && lineIndex >= o.numberOfLines) || (o.maxHeight > 0 && lineIndex > 0 && nextY >= o.maxHeight);
    }

    // Keeps at most `keepMax` lines of a block, within the limits; takes the layout over.
    void add(Block block, int keepMax, std::size_t textBytes, int skip = 0)
    {
        const TextLayoutOptions& o = out.m_options;
        block.paragraph = paragraph;
        block.y = block.sameLine && !out.m_blocks.empty() ? out.m_blocks.back().y : nextY;
        PangoLayoutIter* it = pango_layout_get_iter(block.layout);
        int local = 0;
        double blockBottom = 0, blockRight = 0;
        for (int i = 0; i < skip && pango_layout_iter_next_line(it); ++i) {
        }
        if (skip) {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(it, nullptr, &logical);
            block.top = logical.y / double(PANGO_SCALE);
        }
        do {
            if (local >= keepMax)
                break;
            if (!block.sameLine && o.numberOfLines > 0 && lineIndex >= o.numberOfLines) {
                stopped = true;
                break;
            }
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(it, nullptr, &logical);
            double y1 = block.y - block.top + (logical.y + logical.height) / double(PANGO_SCALE);
            if (!block.sameLine && o.maxHeight > 0 && lineIndex > 0 && y1 > o.maxHeight + 0.01) {
                stopped = true;
                break;
            }
            double x0 = block.x + logical.x / double(PANGO_SCALE), x1 = block.x + (logical.x + logical.width) / double(PANGO_SCALE);
            bool first = lineIndex == 0 && local == 0 && !block.sameLine;
            minX = first ? x0 : std::min(minX, x0);
            maxX = first ? x1 : std::max(maxX, x1);
            if (first)
                out.m_firstBaseline = block.y - block.top + pango_layout_iter_get_baseline(it) / double(PANGO_SCALE);
            bottom = std::max(bottom, y1);
            blockBottom = (logical.y + logical.height) / double(PANGO_SCALE) - block.top;
            blockRight = x1;
            ++local;
            if (!block.sameLine)
                ++lineIndex;
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        (void)blockRight;
        if (pango_layout_is_ellipsized(block.layout))
            out.m_truncated = true;
        if (local == 0) {
            g_object_unref(block.layout);
            stopped = true;
            return;
        }
        block.lines = local;
        block.height = blockBottom;
        if (!block.sameLine)
            nextY = block.y + blockBottom + spacing / double(PANGO_SCALE);
        out.m_laidOutBytes += textBytes;
        out.m_blocks.push_back(block);
        if (local < keepMax && local + skip < pango_layout_get_line_count(block.layout))
            stopped = true;
    }

    Block blockOf(PangoLayout* layout, std::size_t from, std::size_t to, bool endsParagraph, bool sameLine = false,
                  double x = 0)
    {
        Block b;
        b.layout = layout;
        b.byteStart = from;
        b.byteEnd = to;
        b.utf16Start = utf16At(from);
        b.endsParagraph = endsParagraph;
        b.sameLine = sameLine;
        b.x = x;
        return b;
    }

    void layParagraph(std::size_t ps, std::size_t pe, std::size_t separatorBefore)
    {
        if (full()) {
            stopped = true;
            return;
        }
        if (ps == pe && pe == s.size() && separatorBefore) {
            // The empty line after a last line break: Pango gives it the caret of the character
            // before, so it is laid out as the second line of that break.
            PangoLayout* layout = newLayout(ps - separatorBefore, pe, out.m_fixedWidth, limited, nextY);
            Block block = blockOf(layout, ps, pe, true);
            block.lead = separatorBefore;
            add(block, INT_MAX, separatorBefore, 1);
            return;
        }
        if (pe - ps <= longParagraph) {
            PangoLayout* layout = newLayout(ps, pe, out.m_fixedWidth, limited, nextY);
            add(blockOf(layout, ps, pe, true), INT_MAX, pe - ps);
            return;
        }
        if (!out.m_fixedWidth)
            return unbrokenLine(ps, pe);
        if (limited && ellipsize != PANGO_ELLIPSIZE_NONE)
            return cutParagraph(ps, pe);
        // Pieces that start where a line of the whole paragraph starts: every line of a piece
        // but its last is the whole paragraph's, and the last begins the next piece.
        std::size_t from = ps, want = pieceBytes;
        while (from < pe && !stopped) {
            std::size_t to = cut(from, want, pe, false);
            PangoLayout* layout = newLayout(from, to, true, false, nextY);
            int count = pango_layout_get_line_count(layout);
            if (to < pe && count < 2) {
                g_object_unref(layout);
                want *= 2;  // one line is longer than the piece
                continue;
            }
            bool last = to == pe;
            std::size_t end = last ? pe : from + std::size_t(pango_layout_get_line_readonly(layout, count - 1)->start_index);
            add(blockOf(layout, from, end, last), last ? count : count - 1, to - from);
            from = end;
        }
    }

    // A long paragraph cut with an ellipsis within a limit: Pango is given only as much of it as
    // the kept lines can show (its start, and for a cut at the head or middle its end too).
    void cutParagraph(std::size_t ps, std::size_t pe)
    {
        const TextLayoutOptions& o = out.m_options;
        std::size_t want = pieceBytes;
        for (;;) {
            std::size_t head = cut(ps, want, pe, false);
            std::size_t tail = head;
            if (ellipsize != PANGO_ELLIPSIZE_END && head < pe) {
                tail = std::max(head, pe - std::min(pe - head, want));
                while (tail < pe && !isLead(static_cast<unsigned char>(s[tail])))
                    ++tail;
            }
            bool enough = head == pe;
            if (!enough) {
                // Enough when the start, unlimited, makes a full line more than can be kept.
                PangoLayout* probe = TextEngine::createLayout();
                pango_layout_set_text(probe, s.data() + ps, int(head - ps));
                PangoAttrList* attrs = pango_attr_list_new();
                addAttributes(attrs, runs, ps, head, 0);
                pango_layout_set_attributes(probe, attrs);
                pango_attr_list_unref(attrs);
                pango_layout_set_width(probe, std::max(1, pangoUnits(o.width)));
                pango_layout_set_wrap(probe, wrap);
                int count = pango_layout_get_line_count(probe);
                if (o.numberOfLines > 0) {
                    enough = count >= o.numberOfLines + 2;
                } else if (count >= 2) {
                    PangoRectangle logical;
                    pango_layout_line_get_extents(pango_layout_get_line_readonly(probe, count - 2), nullptr, &logical);
                    int height = 0;
                    pango_layout_get_size(probe, nullptr, &height);
                    double upToLast = (height - logical.height) / double(PANGO_SCALE);
                    enough = upToLast > o.maxHeight - nextY;
                }
                g_object_unref(probe);
            }
            if (enough || want >= pe - ps) {
                std::size_t gap = tail - head;
                PangoLayout* layout = gap ? newLayout(ps, pe, true, true, nextY, tail, gap)
                                          : newLayout(ps, head, true, true, nextY);
                Block block = blockOf(layout, ps, pe, true);
                block.gapAt = tail;
                block.gap = gap;
                add(block, INT_MAX, head - ps + (gap ? pe - tail : 0));
                if (head < pe)
                    out.m_truncated = true;
                return;
            }
            want *= 4;
        }
    }

    // A long line that is not wrapped: stretches side by side, up to the width when it cuts.
    void unbrokenLine(std::size_t ps, std::size_t pe)
    {
        std::size_t from = ps;
        double x = 0;
        bool first = true;
        while (from < pe && !stopped) {
            std::size_t to = cut(from, pieceBytes, pe, true);
            PangoLayout* layout = newLayout(from, to, false, false, nextY);
            int width = 0;
            pango_layout_get_size(layout, &width, nullptr);
            add(blockOf(layout, from, to, to == pe, !first, x), INT_MAX, to - from);
            first = false;
            x += width / double(PANGO_SCALE);
            from = to;
            if (out.m_clipsWidth && x > out.m_options.width && from < pe) {
                out.m_truncated = true;
                break;
            }
        }
    }
};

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
    m_alignment = options.alignment.value_or(paragraph ? paragraph->alignment : TextAlignment::natural);
    if (m_text.length() == 0)
        return;
    m_mode = options.lineBreakMode.value_or(paragraph ? paragraph->lineBreakMode : LineBreakMode::byWordWrapping);
    m_spacing = paragraph && paragraph->lineSpacing > 0 ? int(paragraph->lineSpacing * PANGO_SCALE) : 0;

    bool truncating = m_mode == LineBreakMode::byTruncatingHead || m_mode == LineBreakMode::byTruncatingTail
        || m_mode == LineBreakMode::byTruncatingMiddle;
    bool singleClippedLine = m_mode == LineBreakMode::byClipping && options.numberOfLines == 1;
    m_fixedWidth = options.width > 0 && !singleClippedLine;
    m_clipsWidth = options.width > 0 && singleClippedLine;

    Builder b{*this, m_text.string(), runBytes(m_text)};
    b.wrap = m_mode == LineBreakMode::byCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR;
    b.limited = options.numberOfLines > 0 || options.maxHeight > 0;
    if (truncating && b.limited)
        b.ellipsize = m_mode == LineBreakMode::byTruncatingHead ? PANGO_ELLIPSIZE_START
            : m_mode == LineBreakMode::byTruncatingMiddle        ? PANGO_ELLIPSIZE_MIDDLE
                                                                 : PANGO_ELLIPSIZE_END;
    b.spacing = m_spacing;

    // Paragraphs of the previous layout that are the same here keep their Pango layouts.
    std::unordered_map<std::string_view, std::size_t> reusable;
    std::vector<std::pair<std::size_t, std::size_t>> previousBlocks;
    bool reuse = previous && !b.limited && previous->m_options == options && previous->configKey() == configKey();
    if (reuse) {
        previousBlocks.assign(previous->m_paragraphKeys.size(), {0, 0});
        for (std::size_t i = 0; i < previous->m_blocks.size(); ++i) {
            auto& range = previousBlocks[previous->m_blocks[i].paragraph];
            if (range.second == 0)
                range.first = i;
            range.second = i + 1;
        }
        for (std::size_t i = 0; i < previous->m_paragraphKeys.size(); ++i)
            if (previousBlocks[i].second > 0)
                reusable.emplace(previous->m_paragraphKeys[i], i);
    }

    const std::string& s = m_text.string();
    std::size_t ps = 0, runIndex = 0, previousSeparator = 0;
    while (!b.stopped) {
        std::size_t pe = ps, sep = 0;
        while (pe < s.size() && !(sep = separatorAt(s, pe)))
            ++pe;
        std::size_t keyEnd = pe + sep;
        // A limited layout is never the previous one of another, so it keeps no keys.
        std::string key(s, ps, b.limited ? 0 : pe - ps);
        key += pe == s.size() && previousSeparator ? '\1' : '\0';
        while (runIndex < b.runs.size() && b.runs[runIndex].end <= ps)
            ++runIndex;
        for (std::size_t r = runIndex; !b.limited && r < b.runs.size() && b.runs[r].start < std::max(keyEnd, ps + 1); ++r)
            key += std::to_string(std::max(b.runs[r].start, ps) - ps) + "+"
                + std::to_string(std::min(b.runs[r].end, keyEnd) - ps) + b.runs[r].key + "|";
        b.paragraph = m_paragraphKeys.size();
        auto found = reuse ? reusable.find(key) : reusable.end();
        if (found != reusable.end()) {
            std::size_t oldStart = previous->m_blocks[previousBlocks[found->second].first].byteStart;
            for (std::size_t i = previousBlocks[found->second].first; i < previousBlocks[found->second].second && !b.stopped; ++i) {
                const Block& old = previous->m_blocks[i];
                g_object_ref(old.layout);
                Block block = b.blockOf(old.layout, ps + (old.byteStart - oldStart), ps + (old.byteEnd - oldStart),
                    old.endsParagraph, old.sameLine, old.x);
                block.lead = old.lead;
                b.add(block, old.lines, std::strlen(pango_layout_get_text(old.layout)), old.lead ? 1 : 0);
            }
        } else {
            b.layParagraph(ps, pe, previousSeparator);
        }
        m_paragraphKeys.push_back(std::move(key));
        if (pe >= s.size())
            break;
        ps = pe + sep;
        previousSeparator = sep;
    }
    m_lines = b.lineIndex;
    m_xOffset = b.minX;
    m_size = Size(b.maxX - b.minX, b.bottom);
    if (b.stopped)
        m_truncated = m_truncated || !m_blocks.empty();
}

TextLayout::~TextLayout()
{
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
    if (!previous || text.length() == 0)
        return make(text, options);
    return std::shared_ptr<const TextLayout>(new TextLayout(text, options, {}, previous.get()));
}

std::shared_ptr<const TextLayout> TextLayout::make(const AttributedString& text, const TextLayoutOptions& options,
                                                   const TextAttributes& typing)
{
    // A text too long for the cache is laid out for its holder alone.
    constexpr std::size_t uncachedBytes = 1 << 20;
    if (text.string().size() > uncachedBytes)
        return std::shared_ptr<const TextLayout>(new TextLayout(text, options, typing, nullptr));
    std::string key = text.length() ? text.key() : "empty:" + typing.key();
    key += "#" + std::to_string(options.width) + "," + std::to_string(options.maxHeight) + ","
        + std::to_string(options.numberOfLines) + "," + (options.alignment ? std::to_string(int(*options.alignment)) : "-")
        + "," + (options.lineBreakMode ? std::to_string(int(*options.lineBreakMode)) : "-");
    TextLayoutCache& cache = TextLayoutCache::shared();
    if (auto hit = cache.find(key))
        return hit;
    std::shared_ptr<const TextLayout> layout(new TextLayout(text, options, typing, nullptr));
    cache.insert(key, layout, layout->estimatedBytes());
    return layout;
}

std::shared_ptr<const TextLayout> TextLayout::make(std::string_view text, const TextAttributes& attributes,
                                                   const TextLayoutOptions& options)
{
    return make(AttributedString(std::string(text), attributes), options, attributes);
}

std::size_t TextLayout::estimatedBytes() const
{
    // What Pango keeps for a laid-out byte (glyphs, clusters, break attributes), measured roughly.
    constexpr std::size_t perByte = 48;
    return sizeof(TextLayout) + m_text.string().size() + m_laidOutBytes * perByte + m_blocks.size() * 1024;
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

const TextLayout::Block* TextLayout::blockForByte(std::size_t byte) const
{
    if (m_blocks.empty())
        return nullptr;
    auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), byte,
        [](std::size_t b, const Block& block) { return b < block.byteStart; });
    return it == m_blocks.begin() ? &m_blocks.front() : &*(it - 1);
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
    bool grouped = context.alpha() < 1 || context.blendMode() != BlendMode::normal;
    cairo_save(cr);
    cairo_new_path(cr);
    if (m_clipsWidth) {
        // A clipped single line ends at the box.
        const double far = 1e6;
        cairo_rectangle(cr, r.origin.x, r.origin.y - far, r.size.width, 2 * far);
        cairo_clip(cr);
    }
    double clipX0, clipY0, clipX1, clipY1;
    cairo_clip_extents(cr, &clipX0, &clipY0, &clipX1, &clipY1);
    if (grouped)
        cairo_push_group(cr);
    else
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    double ox = r.origin.x + alignmentOffset(r.size.width) - (m_fixedWidth ? 0 : m_xOffset), oy = r.origin.y;
    // Only the lines inside the clip: a long text draws what is seen, and Cairo is never handed
    // coordinates far outside its range.
    auto from = std::upper_bound(m_blocks.begin(), m_blocks.end(), clipY0 - oy,
        [](double v, const Block& block) { return v < block.y + block.height; });
    while (from != m_blocks.begin() && (from - 1)->y + (from - 1)->height >= clipY0 - oy)
        --from;
    for (auto block = from; block != m_blocks.end() && oy + block->y <= clipY1; ++block) {
        double bx = ox + block->x;
        if (bx > clipX1)
            continue;
        PangoLayoutIter* it = pango_layout_get_iter(block->layout);
        int line = 0;
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(it, nullptr, &logical);
            double top = oy + block->y - block->top + logical.y / double(PANGO_SCALE);
            if (top > clipY1)
                break;
            double left = bx + logical.x / double(PANGO_SCALE);
            if (top + logical.height / double(PANGO_SCALE) >= clipY0 && left <= clipX1
                && left + logical.width / double(PANGO_SCALE) >= clipX0) {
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
    if (m_blocks.empty() || point.y < 0 || point.y >= m_size.height)
        return std::nullopt;
    double x = point.x - alignmentOffset(rectWidth) + (m_fixedWidth ? 0 : m_xOffset);
    const Block* block = blockAtY(point.y);
    while (block + 1 < m_blocks.data() + m_blocks.size() && (block + 1)->sameLine && (block + 1)->x <= x)
        ++block;
    double y = std::min(point.y - block->y, block->height - 1.0 / PANGO_SCALE) + block->top;
    int index = 0, trailing = 0;
    if (!pango_layout_xy_to_index(block->layout, int((x - block->x) * PANGO_SCALE), int(y * PANGO_SCALE), &index, &trailing))
        return std::nullopt;
    std::size_t byte = block->byteStart + std::size_t(std::max(index, int(block->lead))) - block->lead;
    if (block->gap && byte >= block->gapAt - block->gap)
        byte += block->gap;
    return block->utf16Start
        + ns::utf16Length(std::string_view(m_text.string()).substr(block->byteStart, byte - block->byteStart));
}

Rect TextLayout::caretRectForIndex(std::size_t index, double rectWidth) const
{
    if (m_blocks.empty()) {
        const Font& font = m_emptyFont;
        double x = m_alignment == TextAlignment::center ? rectWidth / 2 : m_alignment == TextAlignment::right ? rectWidth : 0;
        return Rect(x, 0, 0, font.ascender() - font.descender());
    }
    std::size_t byte = ns::byteOffsetOfUTF16Index(m_text.string(), index);
    const Block* block = blockForByte(byte);
    std::size_t local = std::min(byte, block->byteEnd) - std::min(block->byteStart, byte);
    if (block->gap && byte >= block->gapAt)
        local -= block->gap;
    else if (block->gap && byte >= block->gapAt - block->gap)
        local = block->gapAt - block->gap - block->byteStart;
    local = std::min(local + block->lead, std::size_t(std::strlen(pango_layout_get_text(block->layout))));
    PangoRectangle strong;
    pango_layout_get_cursor_pos(block->layout, int(local), &strong, nullptr);
    double x = block->x + strong.x / double(PANGO_SCALE) + alignmentOffset(rectWidth) - (m_fixedWidth ? 0 : m_xOffset);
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
