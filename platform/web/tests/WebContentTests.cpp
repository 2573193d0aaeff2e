/*
 * Unit tests for HTML content, PDF content and address resolution. The two content kinds are drawn
 * into an in-memory Cairo image and checked pixel by pixel. `Canvas` owns the image and reads its
 * colours, and `makePdf` produces a one-page PDF in memory so no file is needed. Each test builds
 * its content, lays it out to a fixed size, and draws or queries it; the picture test also stands
 * in for the loader to control when image bytes arrive.
 */
#include "platform/web/HtmlContent.h"
#include "platform/web/PdfContent.h"
#include "platform/web/URLResolution.h"

#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <fstream>
#include <iterator>

using namespace wk::detail;

namespace {

// An RGB24 image surface painted white, so any pixel that is not white was drawn by the code under
// test.
struct Canvas {
    cairo_surface_t* surface;
    cairo_t* cairo;
    Canvas(int width, int height)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height))
        , cairo(cairo_create(surface))
    {
        cairo_set_source_rgb(cairo, 1, 1, 1);
        cairo_paint(cairo);
    }
    ~Canvas()
    {
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
    }
    // Flushes pending drawing, then reads the pixel as a 32-bit word.
    uint32_t at(int x, int y)
    {
        cairo_surface_flush(surface);
        auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        // In RGB24 the top byte of each word is unused, so it is masked off before comparing with
        // 0xRRGGBB values.
        return reinterpret_cast<uint32_t*>(row)[x] & 0xffffff;
    }
    // Pixels of the row span that are not white.
    int inkIn(int x0, int x1, int y0, int y1)
    {
        // Counts every non-white pixel in the half-open rectangle [x0, x1) x [y0, y1).
        int ink = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                ink += at(x, y) != 0xffffff;
        return ink;
    }
};

// A one-page PDF drawn by Cairo: a red square in the top-left quarter.
std::vector<uint8_t> makePdf()
{
    std::vector<uint8_t> bytes;
    // Cairo streams the PDF out in pieces; the callback appends each piece to `bytes`.
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* out = static_cast<std::vector<uint8_t>*>(closure);
            out->insert(out->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes, 200, 100);
    // The title metadata is what `title()` is expected to read back.
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Terms");
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, 1, 0, 0);
    cairo_rectangle(cairo, 0, 0, 100, 50);
    cairo_fill(cairo);
    cairo_destroy(cairo);
    // Destroying the surface finishes the PDF stream, so `bytes` is complete only after this.
    cairo_surface_destroy(surface);
    return bytes;
}

} // namespace

// Checks the title, a styled block's colour and position, and that paragraph text produces ink
// below the block.
TEST(HtmlContent, LaysOutStylesTextAndTitle)
{
    HtmlContent page(R"(<html><head><title>Policy</title>
        <style>#box { background-color: #ff0000; width: 100px; height: 40px; }</style></head>
        <body><div id="box"></div><p>Some words of text</p></body></html>)", "http://127.0.0.1/a/page.html", nullptr);
    page.layout(300, 200);
    EXPECT_EQ(page.title(), "Policy");
    EXPECT_GT(page.contentHeight(), 60);
    Canvas canvas(300, 200);
    page.draw(canvas.cairo, cg::Rect(0, 0, 300, 200));
    EXPECT_EQ(canvas.at(50, 25), 0xff0000u);   // inside the box, past the body's 8 px margin
    EXPECT_EQ(canvas.at(150, 25), 0xffffffu);  // beside it
    EXPECT_GT(canvas.inkIn(8, 200, 50, 90), 50); // the paragraph's glyphs
}

TEST(HtmlContent, LongTextWrapsToTheWidth)
{
    std::string words;
    for (int i = 0; i < 60; ++i)
        words += "word ";
    HtmlContent narrow("<p>" + words + "</p>", "", nullptr), wide("<p>" + words + "</p>", "", nullptr);
    narrow.layout(150, 100);
    wide.layout(600, 100);
    // A quarter of the width should give about four times the lines; 2.5 leaves room for margins
    // and line rounding.
    EXPECT_GT(narrow.contentHeight(), 2.5 * wide.contentHeight());
}

// The link is made a 30-high block, so (10, 10) falls on it and (10, 60) on the paragraph below.
TEST(HtmlContent, ClickOnALinkGivesItsAddress)
{
    HtmlContent page(R"(<body style="margin:0"><a href="next.html" style="display:block;height:30px">Next</a>
        <p>plain</p></body>)", "http://127.0.0.1:8000/docs/index.html", nullptr);
    page.layout(300, 200);
    auto link = page.linkAt({10, 10});
    ASSERT_TRUE(link);
    // The relative href is returned as written and only resolves against the page's directory.
    EXPECT_EQ(page.resolve(*link), "http://127.0.0.1:8000/docs/next.html");
    EXPECT_FALSE(page.linkAt({10, 60}));
}

TEST(HtmlContent, PicturesArriveThroughTheLoader)
{
    std::vector<std::string> asked;
    std::function<void(std::optional<std::vector<uint8_t>>)> deliver;
    HtmlContent page(R"(<body style="margin:0"><img style="display:block" src="/img/dot.png"></body>)", "http://127.0.0.1/x/page.html",
        [&](const std::string& url, auto done) {
            asked.push_back(url);
            deliver = done;
        });
    int changes = 0;
    page.onChange = [&] { ++changes; };
    page.layout(100, 100);
    // The root-relative source resolves against the page's host, dropping "/x/".
    ASSERT_EQ(asked, (std::vector<std::string>{"http://127.0.0.1/img/dot.png"}));

    // A 4 x 4 green PNG.
    cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    cairo_t* cr = cairo_create(png);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::vector<uint8_t> bytes;
    cairo_surface_write_to_png_stream(png, [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<uint8_t>*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    }, &bytes);
    cairo_surface_destroy(png);
    // Delivering the bytes should trigger exactly one `onChange`, after which the page is laid out
    // again and drawn.
    deliver(bytes);
    EXPECT_EQ(changes, 1);
    page.layout(100, 100);
    Canvas canvas(100, 100);
    page.draw(canvas.cairo, cg::Rect(0, 0, 100, 100));
    // With a zero margin and a block image, the green picture covers the top-left corner.
    EXPECT_EQ(canvas.at(1, 1), 0x00ff00u);
}

// A 200 x 100 page laid out at width 416 is drawn at 400 x 200, so the red square covers 8..208 by
// 8..108.
TEST(PdfContent, PagesScaledToTheWidth)
{
    auto bytes = makePdf();
    ASSERT_TRUE(PdfContent::looksLikePdf(bytes));
    std::string error;
    auto pdf = PdfContent::make(bytes, error);
    ASSERT_TRUE(pdf) << error;
    EXPECT_EQ(pdf->pageCount(), 1);
    EXPECT_EQ(pdf->title(), "Terms");
    pdf->layout(416, 300); // a page 400 wide between two 8-point gaps: twice its size
    EXPECT_DOUBLE_EQ(pdf->contentHeight(), 8 + 200 + 8);
    Canvas canvas(416, 216);
    pdf->draw(canvas.cairo, cg::Rect(0, 0, 416, 216));
    // (100, 50) lies inside the scaled square; (300, 150) lies on the page outside it.
    EXPECT_EQ(canvas.at(100, 50), 0xff0000u);   // the square, scaled
    EXPECT_EQ(canvas.at(300, 150), 0xffffffu);  // the rest of the page
    // (2, 2) lies in the gap above and left of the page, which is painted grey.
    EXPECT_NE(canvas.at(2, 2), 0xffffffu);      // the ground around the page
}

TEST(PdfContent, BytesThatAreNoPdf)
{
    std::string error;
    // The bytes carry the signature but no document, so `looksLikePdf` would accept them while
    // `make` must fail and fill in `error`.
    std::vector<uint8_t> junk = {'%', 'P', 'D', 'F', '-', '1', '.', '4', 'x'};
    EXPECT_FALSE(PdfContent::make(junk, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(PdfContent::looksLikePdf({'<', 'h'}));
}

TEST(URLResolution, LinksReadAgainstThePage)
{
    struct Case {
        const char* base;
        const char* link;
        const char* expected;
    };
    const Case cases[] = {
        {"http://h:8/a/b.html", "c.html", "http://h:8/a/c.html"},
        {"http://h:8/a/b.html", "/static/T.pdf", "http://h:8/static/T.pdf"},
        {"http://h:8/a/b.html", "../up.html?x=1", "http://h:8/up.html?x=1"},
        {"http://h:8/a/b.html", "https://other.org/", "https://other.org/"},
        {"http://h:8/a/b.html", "#part", "http://h:8/a/b.html#part"},
        {"", "c.html", "c.html"},
    };
    // Each case is checked separately, and a failure prints its base and link.
    for (const auto& c : cases)
        EXPECT_EQ(resolveURL(c.base, c.link), c.expected) << c.base << " + " << c.link;
}
