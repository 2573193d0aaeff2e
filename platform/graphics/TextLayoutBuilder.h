#pragma once
// Lays out the blocks of a TextLayout: each paragraph as a Pango layout, a long one in pieces that
// start at its line starts, an unwrapped long line in stretches side by side, and a long text cut
// by a limit as only the part the kept lines show; an edit keeps what it can of the previous
// layout. Used by TextLayout alone, while it is made; main thread.

#include "platform/graphics/TextLayout.h"

#include <pango/pango.h>

#include <string>
#include <vector>

namespace cg {

struct TextLayout::Builder {
    // A run's byte range in the whole text.
    struct RunBytes {
        std::size_t start, end;
        const TextAttributes* attributes;
        std::string key;
    };

    Builder(TextLayout& out, const TextLayout* previous);
    void build();

private:
    TextLayout& out;
    const TextLayout* previous;
    const std::string& s;
    std::vector<RunBytes> runs;
    PangoWrapMode wrap = PANGO_WRAP_WORD_CHAR;
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    int spacing = 0;
    bool limited = false;
    bool stopped = false;
    int lineIndex = 0;
    double minX = 0, maxX = 0, bottom = 0, nextY = 0;
    struct Edit;
    const Edit* edit = nullptr;  // what changed since the previous layout, when it is reused
    std::size_t unitCursorByte = 0, unitCursor = 0;

    static std::vector<RunBytes> runBytes(const AttributedString& text);
    // The runs over bytes [from, to) of the whole text, placed at `at` in a Pango layout's text.
    static void addAttributes(PangoAttrList* list, const std::vector<RunBytes>& runs, std::size_t from, std::size_t to,
                              std::size_t at);
    std::size_t utf16At(std::size_t byte);
    const Font& fontAt(std::size_t byte) const;
    std::size_t cut(std::size_t from, std::size_t want, std::size_t end, bool preferSpace) const;
    PangoLayout* newLayout(std::size_t from, std::size_t to, bool fixedWidth, bool withLimits, double y,
                           std::size_t gapAt = 0, std::size_t gap = 0);
    bool full() const;
    void add(Block block, int keepMax, std::size_t textBytes, int skip = 0);
    Block blockOf(PangoLayout* layout, std::size_t from, std::size_t to, bool endsParagraph, bool sameLine = false,
                  double x = 0);
    // `old`: the previous layout's paragraphs, when its pieces may be kept.
    void layParagraph(std::size_t ps, std::size_t pe, std::size_t separatorBefore, const std::vector<Paragraph>* old);
    Edit editFrom(const std::vector<RunBytes>& oldRuns) const;
    const Paragraph* previousParagraph(const std::vector<Paragraph>& old, std::size_t at, bool start) const;
    void keepParagraph(const Paragraph& old, std::ptrdiff_t bytes, std::ptrdiff_t units);
    void keep(const Block& old, std::ptrdiff_t bytes, std::ptrdiff_t units);
    void cutParagraph(std::size_t ps, std::size_t pe);
    void unbrokenLine(std::size_t ps, std::size_t pe);
};

}
