// Text of any length lays out as one Pango layout of the whole text would, edits keep what they
// do not touch, and a long text cut by a limit looks as a shorter one cut there.
#include "platform/foundation/Text.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextEngine.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/TextLayoutCache.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>

using namespace cg;

namespace {

std::string words(std::size_t length, std::size_t paragraph)
{
    static const char* const list[] = {"notes", "on", "the", "engine", "and", "its", "parts", "é", "slowly"};
    std::string text;
    std::size_t inParagraph = 0, i = 0;
    while (text.size() < length) {
        if (paragraph && inParagraph >= paragraph) {
            text += i % 3 ? "\n" : "\n\n";
            inParagraph = 0;
        } else if (inParagraph > 0) {
            text += " ";
        }
        text += list[i++ % std::size(list)];
        inParagraph += 6;
    }
    return text;
}

// Words in no repeating order, as prose has them: after an edit its lines soon start where they
// did, which a text of a few words over and over may never do.
std::string prose(std::size_t length, unsigned seed = 1)
{
    static const char* const list[] = {"a", "notes", "on", "the", "engine", "and", "its", "moving", "parts", "é",
        "slowly", "written", "by", "hand", "over", "several", "long", "winters"};
    std::string text;
    while (text.size() < length) {
        seed = seed * 1103515245u + 12345u;
        if (!text.empty())
            text += " ";
        text += list[(seed >> 16) % std::size(list)];
    }
    return text;
}

TextAttributes attributes() { return TextAttributes{.font = Font::systemFontOfSize(14)}; }

// The caret and size one Pango layout of the whole text gives.
struct Reference {
    PangoLayout* layout;
    explicit Reference(const std::string& text, double width)
    {
        layout = TextEngine::createLayout();
        // As the one layout had it: the default font, and the text's own over all of it.
        pango_layout_set_font_description(layout, defaultTextFont().pangoDescription());
        pango_layout_set_text(layout, text.data(), int(text.size()));
        PangoAttrList* attrs = pango_attr_list_new();
        PangoAttribute* font = pango_attr_font_desc_new(Font::systemFontOfSize(14).pangoDescription());
        font->start_index = 0;
        font->end_index = guint(text.size());
        pango_attr_list_insert(attrs, font);
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
        pango_layout_set_width(layout, int(width * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    ~Reference() { g_object_unref(layout); }
    Rect caret(std::size_t byte) const
    {
        PangoRectangle r;
        pango_layout_get_cursor_pos(layout, int(byte), &r, nullptr);
        return Rect(r.x / double(PANGO_SCALE), r.y / double(PANGO_SCALE), 0, r.height / double(PANGO_SCALE));
    }
    double height() const
    {
        int h = 0;
        pango_layout_get_size(layout, nullptr, &h);
        return h / double(PANGO_SCALE);
    }
};

void expectSameAsOneLayout(const TextLayout& layout, const std::string& text, double width, const std::string& what)
{
    Reference reference(text, width);
    EXPECT_NEAR(layout.size().height, reference.height(), 0.01) << what;
    EXPECT_EQ(layout.lineCount(), pango_layout_get_line_count(reference.layout)) << what;
    // Every line start and end, and a spread of other places (ASCII and one two-byte letter, so
    // UTF-16 indexes are the bytes less the é's).
    std::vector<std::size_t> bytes;
    for (GSList* l = pango_layout_get_lines_readonly(reference.layout); l; l = l->next) {
        auto* line = static_cast<PangoLayoutLine*>(l->data);
        bytes.push_back(std::size_t(line->start_index));
        bytes.push_back(std::size_t(line->start_index + line->length));
    }
    for (std::size_t b = 0; b < text.size(); b += 97)
        bytes.push_back(b);
    bytes.push_back(text.size());
    // A line's end is the next one's start; each place once, as Pango seeks every line from the
    // first.
    std::sort(bytes.begin(), bytes.end());
    bytes.erase(std::unique(bytes.begin(), bytes.end()), bytes.end());
    for (std::size_t byte : bytes) {
        while (byte < text.size() && (static_cast<unsigned char>(text[byte]) & 0xC0) == 0x80)
            ++byte;
        std::size_t index = 0;
        for (std::size_t i = 0; i < byte; ++i)
            index += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        Rect want = reference.caret(byte), got = layout.caretRectForIndex(index, width);
        ASSERT_NEAR(got.origin.x, want.origin.x, 0.01) << what << " at byte " << byte;
        ASSERT_NEAR(got.origin.y, want.origin.y, 0.01) << what << " at byte " << byte;
        ASSERT_NEAR(got.size.height, want.size.height, 0.01) << what << " at byte " << byte;
        // The character under a point just after the caret, as the one layout finds it.
        int wantByte = 0, trailing = 0;
        bool inside = pango_layout_xy_to_index(reference.layout, int((want.origin.x + 0.5) * PANGO_SCALE),
            int(want.midY() * PANGO_SCALE), &wantByte, &trailing);
        auto hit = layout.characterIndexAtPoint({want.origin.x + 0.5, want.midY()}, width);
        ASSERT_EQ(bool(hit), inside) << what << " at byte " << byte;
        if (hit) {
            ASSERT_EQ(*hit, ns::utf16Length(std::string_view(text).substr(0, std::size_t(wantByte)))) << what << " at byte " << byte;
        }
    }
}

// The alpha values of the band [top, top + size.height) of the drawn layout.
std::vector<std::uint8_t> pixels(const TextLayout& layout, Size size, double top = 0)
{
    beginImageContextWithOptions(size, false, 1);
    layout.drawInRect(*currentContext(), Rect(0, -top, size.width, top + size.height));
    auto image = imageFromCurrentImageContext();
    endImageContext();
    auto bitmap = image->CGImage();
    std::vector<std::uint8_t> out;
    for (int y = 0; y < bitmap->height(); ++y)
        for (int x = 0; x < bitmap->width(); ++x)
            out.push_back(std::uint8_t(bitmap->pixelAt(x, y).alpha * 255));
    return out;
}

}

namespace {

struct WholeTextCase {
    const char* name;
    std::string text;
    double width;
};

const WholeTextCase wholeTextCases[] = {
    {"ShortParagraphs", words(2000, 500), 300},
    {"ManyParagraphsEmptyOnesAndCrLf", words(20000, 400) + "\r\nend\n", 250},
    {"OneLongParagraphOfWords", words(12000, 0), 300},
    {"OneLongWord", std::string(9000, 'w'), 200},
    {"ALongWordAmongWords", words(2000, 0) + std::string(9000, 'x') + words(2000, 0), 180},
    // A letter a line: Pango's one layout of it takes time that grows with the square of its
    // length, so it is just long enough for a piece with pieces on both sides.
    {"NarrowerThanALetter", std::string(4500, 'm'), 3},
};

// One case a shape, so that each has CTest's limit to itself (a sanitized build is slow at the
// whole-text reference layouts).
class LongTextLines : public testing::TestWithParam<WholeTextCase> {};

}

TEST_P(LongTextLines, AreTheOnesOneLayoutOfTheWholeTextMakes)
{
    const auto& c = GetParam();
    TextLayoutOptions options;
    options.width = c.width;
    auto layout = TextLayout::make(AttributedString(c.text, attributes()), options);
    expectSameAsOneLayout(*layout, c.text, c.width, c.name);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LongTextLines, testing::ValuesIn(wholeTextCases),
    [](const testing::TestParamInfo<WholeTextCase>& info) { return std::string(info.param.name); });

TEST(LongText, AnEditLaysOutOnlyTheParagraphItTouchesAndEndsAsAFreshLayout)
{
    TextLayoutOptions options;
    options.width = 300;
    std::string text = words(40000, 500);
    auto layout = TextLayout::make(AttributedString(text, attributes()), options);
    struct Edit {
        const char* what;
        std::size_t at, remove;
        std::string insert;
    } edits[] = {
        {"a letter in the middle", 20001, 0, "q"},
        {"a new paragraph", 30000, 0, "\n"},
        {"a paragraph break taken out", text.find('\n', 10000), 1, ""},
        {"a letter at the end", std::string::npos, 0, "z"},
        {"a letter at the start", 0, 0, "a"},
    };
    for (const auto& e : edits) {
        std::size_t at = std::min(e.at, text.size());
        text.replace(at, e.remove, e.insert);
        auto edited = TextLayout::make(AttributedString(text, attributes()), options, layout);
        EXPECT_LE(edited->blocksMade(), 2u) << e.what;
        auto fresh = TextLayout::make(AttributedString(text, attributes()), options);
        EXPECT_EQ(edited->text().string(), text) << e.what;
        EXPECT_EQ(edited->size(), fresh->size()) << e.what;
        EXPECT_EQ(edited->lineCount(), fresh->lineCount()) << e.what;
        for (std::size_t i = 0; i <= text.size(); i += 1013)
            ASSERT_EQ(edited->caretRectForIndex(i, 300), fresh->caretRectForIndex(i, 300)) << e.what << " at " << i;
        layout = edited;
    }
    // A new text is laid out whole; only its laid-out bytes count, not the old one's.
    expectSameAsOneLayout(*layout, text, 300, "after the edits");
}

TEST(LongText, ALongTextCutByALimitLooksAsAShorterOneCutThere)
{
    // What is shown of a word of 200,000 letters, or a title of a million, is what a word just
    // longer than the lines shows, and only about that much is laid out.
    struct Case {
        const char* what;
        std::size_t longLength, shortLength;
        TextLayoutOptions options;
        Size box;
    } cases[] = {
        {"three wrapped lines", 200000, 150, {.width = 200, .numberOfLines = 3, .lineBreakMode = LineBreakMode::byWordWrapping}, {200, 60}},
        {"three lines, tail cut", 200000, 150, {.width = 200, .numberOfLines = 3, .lineBreakMode = LineBreakMode::byTruncatingTail}, {200, 60}},
        {"a height, tail cut", 200000, 150, {.width = 200, .maxHeight = 50, .lineBreakMode = LineBreakMode::byTruncatingTail}, {200, 60}},
        {"a height, words wrapped", 200000, 150, {.width = 200, .maxHeight = 50, .lineBreakMode = LineBreakMode::byWordWrapping}, {200, 60}},
        {"a title in one line, tail cut", 1000000, 100, {.width = 300, .numberOfLines = 1, .lineBreakMode = LineBreakMode::byTruncatingTail}, {300, 30}},
        {"a title in one line, clipped", 1000000, 100, {.width = 300, .numberOfLines = 1, .lineBreakMode = LineBreakMode::byClipping}, {300, 30}},
    };
    for (const auto& c : cases) {
        auto longer = TextLayout::make(AttributedString(std::string(c.longLength, 'w'), attributes()), c.options);
        auto shorter = TextLayout::make(AttributedString(std::string(c.shortLength, 'w'), attributes()), c.options);
        EXPECT_EQ(longer->lineCount(), shorter->lineCount()) << c.what;
        EXPECT_NEAR(longer->size().height, shorter->size().height, 0.01) << c.what;
        EXPECT_TRUE(longer->truncated()) << c.what;
        EXPECT_LT(longer->laidOutBytes(), 20000u) << c.what;
        EXPECT_EQ(pixels(*longer, c.box), pixels(*shorter, c.box)) << c.what;
    }
}

TEST(LongText, TheSharedCacheStaysWithinItsBudgetWhateverIsLaidOut)
{
    TextLayout::clearCache();
    TextLayoutOptions options;
    options.width = 300;
    // Each text differs, as while typing; the cache holds a bounded part of what was laid out.
    std::string text = words(6000, 500);
    for (int i = 0; i < 300; ++i) {
        text += "a";
        TextLayout::make(AttributedString(text, attributes()), options);
    }
    EXPECT_LE(TextLayoutCache::shared().bytes(), std::size_t(24) << 20);
    EXPECT_LT(TextLayoutCache::shared().size(), 300u);
    TextLayout::clearCache();
}

TEST(LongText, AnEditInALongParagraphLaysOutOnlyThePiecesWhoseLinesItChanged)
{
    // Text pasted without line breaks: one paragraph of about fifty pieces.
    TextLayoutOptions options;
    options.width = 300;
    std::string text = prose(100000);
    auto layout = TextLayout::make(AttributedString(text, attributes()), options);
    ASSERT_GT(layout->blocksMade(), 40u);
    struct Edit {
        const char* what;
        std::size_t at, remove;
        std::string insert;
        std::size_t mostPieces;
    } edits[] = {
        {"a letter at the end", std::string::npos, 0, "z", 2},
        {"a letter in the middle", 50001, 0, "q", 2},
        {"a letter taken out", 60000, 1, "", 2},
        {"a word at the start", 0, 0, "word ", 2},
        {"a line break in the middle", 40000, 0, "\n", 6},
        {"the line break taken out", 40000, 1, "", 6},
        {"a paste of 3,000 characters", 70000, 0, prose(3000, 7), 5},
        {"a letter before the é", text.find("\xC3\xA9"), 0, "\xC3\xA9", 2},
    };
    for (const auto& e : edits) {
        std::size_t at = std::min(e.at, text.size());
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;  // on a character's first byte
        text.replace(at, e.remove, e.insert);
        auto edited = TextLayout::make(AttributedString(text, attributes()), options, layout);
        EXPECT_LE(edited->blocksMade(), e.mostPieces) << e.what;
        auto fresh = TextLayout::make(AttributedString(text, attributes()), options);
        EXPECT_EQ(edited->size(), fresh->size()) << e.what;
        EXPECT_EQ(edited->lineCount(), fresh->lineCount()) << e.what;
        for (std::size_t i = 0; i <= text.size(); i += 211)
            ASSERT_EQ(edited->caretRectForIndex(i, 300), fresh->caretRectForIndex(i, 300)) << e.what << " at " << i;
        // Drawn the same where the edit is, and at the end.
        double y = fresh->caretRectForIndex(ns::utf16Length(std::string_view(text).substr(0, at)), 300).origin.y;
        for (double top : {std::max(0.0, y - 100), fresh->size().height - 200})
            EXPECT_EQ(pixels(*edited, {300, 200}, top), pixels(*fresh, {300, 200}, top)) << e.what << " at y " << top;
        layout = edited;
    }
}

TEST(LongText, AnEditAnywhereInALongParagraphLaysOutAsAFreshLayout)
{
    // The pieces kept beside an edit are only those whose lines the edit cannot change: edits
    // every few dozen bytes over a paragraph of several pieces (so near each piece's edges, its
    // lines' starts and the bytes that decided its cut somewhere in the run) give the lines,
    // carets and size of a layout made fresh. A shorter word or a space may pull a word up onto
    // the line before, which a longer word never does.
    TextLayoutOptions options;
    options.width = 300;
    const std::string base = prose(4600, 3);
    auto previous = TextLayout::make(AttributedString(base, attributes()), options);
    ASSERT_GE(previous->blocksMade(), 3u);
    struct Edit {
        const char* what;
        std::size_t remove;
        const char* insert;
    } const edits[] = {{"a letter typed", 0, "m"}, {"a space typed", 0, " "}, {"a letter taken out", 1, ""}};
    for (const auto& e : edits)
        for (std::size_t at = 0; at + e.remove <= base.size(); at += 37) {
            while (at < base.size() && (static_cast<unsigned char>(base[at]) & 0xC0) == 0x80)
                ++at;
            std::string text = base;
            text.replace(at, std::min(e.remove, text.size() - at), e.insert);
            auto edited = TextLayout::make(AttributedString(text, attributes()), options, previous);
            TextLayout::clearCache();
            auto fresh = TextLayout::make(AttributedString(text, attributes()), options);
            ASSERT_EQ(edited->lineCount(), fresh->lineCount()) << e.what << " at byte " << at;
            ASSERT_EQ(edited->size(), fresh->size()) << e.what << " at byte " << at;
            const std::size_t u = ns::utf16Length(std::string_view(text).substr(0, at));
            for (std::size_t i = u > 150 ? u - 150 : 0; i <= u + 150; i += 2)
                ASSERT_EQ(edited->caretRectForIndex(i, 300), fresh->caretRectForIndex(i, 300))
                    << e.what << " at byte " << at << ", the caret at " << i;
            for (std::size_t i = 0; i <= text.size(); i += 499)
                ASSERT_EQ(edited->caretRectForIndex(i, 300), fresh->caretRectForIndex(i, 300))
                    << e.what << " at byte " << at << ", the caret at " << i;
        }
}

TEST(LongText, AnEditThatMovesEveryLineAfterItLaysThemAllOutAgain)
{
    // A word broken into lines letter by letter: one letter more moves every later line.
    TextLayoutOptions options;
    options.width = 200;
    std::string text(9000, 'w');
    auto layout = TextLayout::make(AttributedString(text, attributes()), options);
    text.insert(100, "i");
    auto edited = TextLayout::make(AttributedString(text, attributes()), options, layout);
    expectSameAsOneLayout(*edited, text, 200, "a letter near the start");
    EXPECT_EQ(edited->blocksMade(), TextLayout::make(AttributedString(text, attributes()), options)->blocksMade());
}
