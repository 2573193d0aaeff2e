#include "platform/graphics/TextLayoutBuilder.h"

#include "platform/foundation/Text.h"
#include "platform/graphics/TextEngine.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <string_view>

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

// The runs' byte ranges, found in one walk over the text.
std::vector<TextLayout::Builder::RunBytes> TextLayout::Builder::runBytes(const AttributedString& text)
{
    const std::string& s = text.string();
    std::vector<RunBytes> out;
    std::size_t byte = 0, unit = 0;
    auto advanceTo = [&](std::size_t target) {
        if (target >= text.length()) {
            // A run to the end (a plain text's one run) needs no walk.
            byte = s.size();
            unit = target;
            return;
        }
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

void TextLayout::Builder::addAttributes(PangoAttrList* list, const std::vector<RunBytes>& runs, std::size_t from, std::size_t to, std::size_t at)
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

TextLayout::Builder::Builder(TextLayout& out, const TextLayout* previous)
    : out(out), previous(previous), s(out.m_text.string()), runs(runBytes(out.m_text))
{
    const TextLayoutOptions& o = out.m_options;
    LineBreakMode mode = out.m_mode;
    wrap = mode == LineBreakMode::byCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR;
    limited = o.numberOfLines > 0 || o.maxHeight > 0;
    if (limited && (mode == LineBreakMode::byTruncatingHead || mode == LineBreakMode::byTruncatingTail
                       || mode == LineBreakMode::byTruncatingMiddle))
        ellipsize = mode == LineBreakMode::byTruncatingHead ? PANGO_ELLIPSIZE_START
            : mode == LineBreakMode::byTruncatingMiddle     ? PANGO_ELLIPSIZE_MIDDLE
                                                            : PANGO_ELLIPSIZE_END;
    spacing = out.m_spacing;
}

// What an edit changed: the texts (and their attributes) agree on their first `prefix` bytes and
// on their last `suffix` bytes.
struct TextLayout::Builder::Edit {
    std::size_t prefix = 0, suffix = 0;
    std::size_t oldSuffixStart = 0, newSuffixStart = 0;
    std::ptrdiff_t bytes = 0, units = 0;  // what the new text adds, in bytes and in UTF-16 units
};

namespace {

std::size_t commonPrefix(std::string_view a, std::string_view b)
{
    std::size_t n = std::min(a.size(), b.size()), at = 0;
    // memcmp in chunks, then byte by byte in the chunk that differs.
    constexpr std::size_t chunk = 256;
    while (at + chunk <= n && std::memcmp(a.data() + at, b.data() + at, chunk) == 0)
        at += chunk;
    while (at < n && a[at] == b[at])
        ++at;
    return at;
}

std::size_t commonSuffix(std::string_view a, std::string_view b, std::size_t limit)
{
    std::size_t n = std::min({a.size(), b.size(), limit}), at = 0;
    constexpr std::size_t chunk = 256;
    while (at + chunk <= n
        && std::memcmp(a.data() + a.size() - at - chunk, b.data() + b.size() - at - chunk, chunk) == 0)
        at += chunk;
    while (at < n && a[a.size() - at - 1] == b[b.size() - at - 1])
        ++at;
    return at;
}

}

TextLayout::Builder::Edit TextLayout::Builder::editFrom(const std::vector<RunBytes>& oldRuns) const
{
    const std::string& old = previous->m_text.string();
    Edit e;
    e.prefix = commonPrefix(old, s);
    // Where the attributes first differ, from the start and from the end.
    std::size_t i = 0;
    for (; i < oldRuns.size() && i < runs.size(); ++i) {
        const RunBytes &o = oldRuns[i], &n = runs[i];
        if (o.start != n.start || o.key != n.key) {
            e.prefix = std::min(e.prefix, std::min(o.start, n.start));
            break;
        }
        if (o.end != n.end) {
            e.prefix = std::min(e.prefix, std::min(o.end, n.end));
            break;
        }
    }
    e.suffix = commonSuffix(old, s, std::min(old.size(), s.size()) - e.prefix);
    for (std::size_t j = 0; j < oldRuns.size() && j < runs.size(); ++j) {
        const RunBytes &o = oldRuns[oldRuns.size() - 1 - j], &n = runs[runs.size() - 1 - j];
        if (old.size() - o.end != s.size() - n.end || o.key != n.key) {
            e.suffix = std::min(e.suffix, std::min(old.size() - o.end, s.size() - n.end));
            break;
        }
        if (old.size() - o.start != s.size() - n.start) {
            e.suffix = std::min(e.suffix, std::min(old.size() - o.start, s.size() - n.start));
            break;
        }
    }
    e.oldSuffixStart = old.size() - e.suffix;
    e.newSuffixStart = s.size() - e.suffix;
    e.bytes = std::ptrdiff_t(s.size()) - std::ptrdiff_t(old.size());
    e.units = std::ptrdiff_t(out.m_text.length()) - std::ptrdiff_t(previous->m_text.length());
    return e;
}

void TextLayout::Builder::build()
{
    // A limited layout is never the previous one of another.
    bool reuse = previous && !limited && previous->m_options == out.m_options && previous->configKey() == out.configKey()
        && !previous->m_paragraphs.empty();
    Edit e;
    if (reuse) {
        e = editFrom(runBytes(previous->m_text));
        edit = &e;
    }
    const std::vector<Paragraph>& old = reuse ? previous->m_paragraphs : out.m_paragraphs;
    std::size_t ps = 0, separatorBefore = 0, next = 0;  // `next`: the old paragraph that may start at ps
    while (!stopped) {
        if (reuse && next < old.size() && old[next].byteStart == ps
            && std::max(old[next].byteEnd + old[next].separator, old[next].byteEnd + 2) <= e.prefix) {
            // Before the edit, with every byte that decides where it ends: kept as it was.
            keepParagraph(old[next], 0, 0);
            ps = old[next].byteEnd + old[next].separator;
            separatorBefore = old[next].separator;
            ++next;
            continue;
        }
        if (reuse && ps >= e.newSuffixStart + separatorBefore) {
            // After the edit: the rest is the previous layout's, moved.
            std::size_t at = std::size_t(std::ptrdiff_t(ps) - e.bytes);
            auto found = std::lower_bound(old.begin(), old.end(), at,
                [](const Paragraph& p, std::size_t b) { return p.byteStart < b; });
            std::size_t before = found == old.begin() || found == old.end() ? 0 : (found - 1)->separator;
            if (found != old.end() && found->byteStart == at && before == separatorBefore) {
                for (; found != old.end(); ++found)
                    keepParagraph(*found, e.bytes, e.units);
                break;
            }
        }
        std::size_t pe = ps, sep = 0;
        while (pe < s.size() && !(sep = separatorAt(s, pe)))
            ++pe;
        Paragraph paragraph{ps, pe, sep, out.m_blocks.size(), 0};
        layParagraph(ps, pe, separatorBefore, reuse ? &old : nullptr);
        paragraph.endBlock = out.m_blocks.size();
        if (!limited)
            out.m_paragraphs.push_back(paragraph);
        if (pe >= s.size())
            break;
        ps = pe + sep;
        separatorBefore = sep;
        while (reuse && next < old.size() && old[next].byteStart < ps)
            ++next;
    }
    out.m_lines = lineIndex;
    out.m_xOffset = minX;
    out.m_size = Size(maxX - minX, bottom);
    if (stopped)
        out.m_truncated = out.m_truncated || !out.m_blocks.empty();
}

void TextLayout::Builder::keepParagraph(const Paragraph& old, std::ptrdiff_t bytes, std::ptrdiff_t units)
{
    auto shift = [](std::size_t v, std::ptrdiff_t by) { return std::size_t(std::ptrdiff_t(v) + by); };
    Paragraph paragraph{shift(old.byteStart, bytes), shift(old.byteEnd, bytes), old.separator, out.m_blocks.size(), 0};
    for (std::size_t i = old.firstBlock; i < old.endBlock; ++i)
        keep(previous->m_blocks[i], bytes, units);
    paragraph.endBlock = out.m_blocks.size();
    out.m_paragraphs.push_back(paragraph);
}

// A block of the previous layout, taken as it is (moved by what the edit added before it): no
// limit applies, so every line it kept is kept.
void TextLayout::Builder::keep(const Block& old, std::ptrdiff_t bytes, std::ptrdiff_t units)
{
    Block block = old;
    g_object_ref(block.layout);
    block.byteStart = std::size_t(std::ptrdiff_t(old.byteStart) + bytes);
    block.byteEnd = std::size_t(std::ptrdiff_t(old.byteEnd) + bytes);
    block.utf16Start = std::size_t(std::ptrdiff_t(old.utf16Start) + units);
    block.y = block.sameLine && !out.m_blocks.empty() ? out.m_blocks.back().y : nextY;
    bool first = lineIndex == 0 && !block.sameLine;
    minX = first ? block.left : std::min(minX, block.left);
    maxX = first ? block.right : std::max(maxX, block.right);
    if (first)
        out.m_firstBaseline = block.y + block.baseline;
    bottom = std::max(bottom, block.y + block.height);
    if (!block.sameLine) {
        lineIndex += block.lines;
        nextY = block.y + block.height + spacing / double(PANGO_SCALE);
    }
    out.m_laidOutBytes += block.pangoBytes;
    out.m_blocks.push_back(block);
    unitCursorByte = block.byteStart;
    unitCursor = block.utf16Start;
}

std::size_t TextLayout::Builder::utf16At(std::size_t byte)
{
    // Blocks come in order, so one walk over the text serves them all.
    if (byte < unitCursorByte)
        unitCursorByte = unitCursor = 0;
    unitCursor += ns::utf16Length(std::string_view(s).substr(unitCursorByte, byte - unitCursorByte));
    unitCursorByte = byte;
    return unitCursor;
}

const Font& TextLayout::Builder::fontAt(std::size_t byte) const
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
std::size_t TextLayout::Builder::cut(std::size_t from, std::size_t want, std::size_t end, bool preferSpace) const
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

PangoLayout* TextLayout::Builder::newLayout(std::size_t from, std::size_t to, bool fixedWidth, bool withLimits, double y,
                                           std::size_t gapAt, std::size_t gap)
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

bool TextLayout::Builder::full() const
{
    // No line more can be kept.
    const TextLayoutOptions& o = out.m_options;
    return (o.numberOfLines > 0 && lineIndex >= o.numberOfLines) || (o.maxHeight > 0 && lineIndex > 0 && nextY >= o.maxHeight);
}

// Keeps at most `keepMax` lines of a block, within the limits; takes the layout over.
void TextLayout::Builder::add(Block block, int keepMax, std::size_t textBytes, int skip)
{
    const TextLayoutOptions& o = out.m_options;
    block.y = block.sameLine && !out.m_blocks.empty() ? out.m_blocks.back().y : nextY;
    PangoLayoutIter* it = pango_layout_get_iter(block.layout);
    int local = 0;
    double blockBottom = 0;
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
        block.left = local == 0 ? x0 : std::min(block.left, x0);
        block.right = local == 0 ? x1 : std::max(block.right, x1);
        if (local == 0)
            block.baseline = pango_layout_iter_get_baseline(it) / double(PANGO_SCALE) - block.top;
        if (first)
            out.m_firstBaseline = block.y - block.top + pango_layout_iter_get_baseline(it) / double(PANGO_SCALE);
        bottom = std::max(bottom, y1);
        blockBottom = (logical.y + logical.height) / double(PANGO_SCALE) - block.top;
        ++local;
        if (!block.sameLine)
            ++lineIndex;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    if (pango_layout_is_ellipsized(block.layout))
        out.m_truncated = true;
    if (local == 0) {
        g_object_unref(block.layout);
        stopped = true;
        return;
    }
    block.lines = local;
    block.height = blockBottom;
    block.pangoBytes = textBytes;
    if (!block.sameLine)
        nextY = block.y + blockBottom + spacing / double(PANGO_SCALE);
    out.m_laidOutBytes += textBytes;
    out.m_blocks.push_back(block);
    if (local < keepMax && local + skip < pango_layout_get_line_count(block.layout))
        stopped = true;
}

TextLayout::Block TextLayout::Builder::blockOf(PangoLayout* layout, std::size_t from, std::size_t to, bool endsParagraph,
                                               bool sameLine, double x)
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

void TextLayout::Builder::layParagraph(std::size_t ps, std::size_t pe, std::size_t separatorBefore,
                                       const std::vector<Paragraph>* old)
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
    const Paragraph* head = old ? previousParagraph(*old, ps, true) : nullptr;
    const Paragraph* tail = old && pe >= edit->newSuffixStart ? previousParagraph(*old, pe, false) : nullptr;
    // The previous layout's pieces before the edit (with the bytes that decided where they were
    // cut) are kept; from where the lines after the edit start as they did, so are its pieces.
    for (std::size_t i = head ? head->firstBlock : 0; head && i < head->endBlock; ++i) {
        const Block& piece = previous->m_blocks[i];
        if (piece.endsParagraph || piece.sameLine || piece.byteStart + piece.pangoBytes + 8 > edit->prefix)
            break;
        keep(piece, 0, 0);
        from = piece.byteEnd;
    }
    auto keptPieceAt = [&](std::size_t at) -> std::size_t {
        if (!tail || at < edit->newSuffixStart)
            return SIZE_MAX;
        std::size_t oldByte = std::size_t(std::ptrdiff_t(at) - edit->bytes);
        auto first = previous->m_blocks.begin() + std::ptrdiff_t(tail->firstBlock);
        auto end = previous->m_blocks.begin() + std::ptrdiff_t(tail->endBlock);
        auto it = std::lower_bound(first, end, oldByte, [](const Block& b, std::size_t v) { return b.byteStart < v; });
        return it != end && it->byteStart == oldByte && !it->sameLine ? std::size_t(it - previous->m_blocks.begin()) : SIZE_MAX;
    };
    while (from < pe && !stopped) {
        if (std::size_t kept = keptPieceAt(from); kept != SIZE_MAX) {
            for (std::size_t i = kept; i < tail->endBlock; ++i)
                keep(previous->m_blocks[i], edit->bytes, edit->units);
            return;
        }
        std::size_t to = cut(from, want, pe, false);
        PangoLayout* layout = newLayout(from, to, true, false, nextY);
        int count = pango_layout_get_line_count(layout);
        if (to < pe && count < 2) {
            g_object_unref(layout);
            want *= 2;  // one line is longer than the piece
            continue;
        }
        bool last = to == pe;
        int lines = last ? count : count - 1;
        std::size_t end = last ? pe : from + std::size_t(pango_layout_get_line_readonly(layout, count - 1)->start_index);
        // A line here that starts a kept piece ends this one.
        for (int m = 1; tail && !last && m < count - 1; ++m) {
            std::size_t at = from + std::size_t(pango_layout_get_line_readonly(layout, m)->start_index);
            if (keptPieceAt(at) != SIZE_MAX) {
                lines = m;
                end = at;
                break;
            }
        }
        add(blockOf(layout, from, end, last), lines, to - from);
        from = end;
    }
}

// The previous layout's paragraph that starts at the byte `at` of this text (`start`), or ends
// there: found through the edit, before it or after it.
const TextLayout::Paragraph* TextLayout::Builder::previousParagraph(const std::vector<Paragraph>& old, std::size_t at,
                                                                    bool start) const
{
    if (start && at >= edit->prefix)
        return nullptr;
    std::size_t want = start ? at : std::size_t(std::ptrdiff_t(at) - edit->bytes);
    auto it = std::lower_bound(old.begin(), old.end(), want,
        [start](const Paragraph& p, std::size_t v) { return (start ? p.byteStart : p.byteEnd) < v; });
    if (it == old.end() || (start ? it->byteStart : it->byteEnd) != want)
        return nullptr;
    return &*it;
}

// A long paragraph cut with an ellipsis within a limit: Pango is given only as much of it as
// the kept lines can show (its start, and for a cut at the head or middle its end too).
void TextLayout::Builder::cutParagraph(std::size_t ps, std::size_t pe)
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
void TextLayout::Builder::unbrokenLine(std::size_t ps, std::size_t pe)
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

}
