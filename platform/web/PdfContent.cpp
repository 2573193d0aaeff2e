/*
 * Shows a PDF document as its pages stacked top to bottom on a grey ground, each scaled to the
 * view's width. `make` parses the bytes through poppler and keeps the document, which the
 * destructor releases. `layout` must run before `draw`, because it fills the page frames that
 * `draw` walks; `draw` fetches and renders only the pages whose frames meet the visible rectangle.
 */
#include "platform/web/PdfContent.h"

#include <cairo.h>
#include <cstring>
#include <poppler.h>

namespace wk::detail {

namespace {
// Points of grey ground left and right of each page, above the first page, and below every page.
constexpr double gap = 8;
}

bool PdfContent::looksLikePdf(const std::vector<uint8_t>& bytes)
{
    // Checks only the leading signature, so junk that starts with it passes here and is rejected
    // later by `make`.
    return bytes.size() >= 5 && std::memcmp(bytes.data(), "%PDF-", 5) == 0;
}

std::unique_ptr<PdfContent> PdfContent::make(const std::vector<uint8_t>& bytes, std::string& error)
{
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GError* failure = nullptr;
    PopplerDocument* document = poppler_document_new_from_bytes(data, nullptr, &failure);
    // The document keeps its own reference to the bytes, so ours can be dropped right away.
    g_bytes_unref(data);
    if (!document) {
        // The message is copied into `error` before the GError is freed.
        error = failure ? failure->message : "not a PDF document";
        if (failure)
            g_error_free(failure);
        return nullptr;
    }
    auto content = std::unique_ptr<PdfContent>(new PdfContent);
    content->m_document = document;
    return content;
}

PdfContent::~PdfContent()
{
    if (m_document)
        g_object_unref(m_document);
}

int PdfContent::pageCount() const { return poppler_document_get_n_pages(m_document); }

std::optional<std::string> PdfContent::title() const
{
    gchar* title = poppler_document_get_title(m_document);
    if (!title)
        return std::nullopt;
    std::string result = title;
    g_free(title);
    return result;
}

void PdfContent::layout(double width, double)
{
    m_pages.clear();
    double y = gap;
    // The floor of 1 keeps a page width positive when the view is narrower than the two gaps.
    double pageWidth = std::max(1.0, width - 2 * gap);
    for (int i = 0; i < pageCount(); ++i) {
        PopplerPage* page = poppler_document_get_page(m_document, i);
        double w = 0, h = 0;
        poppler_page_get_size(page, &w, &h);
        g_object_unref(page);
        // The height follows the page's aspect. For example, a 200 x 100 page at width 416 has
        // pageWidth 400 and height 100 * 400 / 200 = 200. A page reported as zero wide gets no
        // height.
        double height = w > 0 ? h * pageWidth / w : 0;
        m_pages.emplace_back(gap, y, pageWidth, height);
        y += height + gap;
    }
    // The total includes the gap after the last page: 8 + 200 + 8 = 216 for the one-page example.
    m_height = y;
}

void PdfContent::draw(cairo_t* cairo, const cg::Rect& visible)
{
    cairo_save(cairo);
    cairo_set_source_rgb(cairo, 0.5, 0.5, 0.5);
    cairo_rectangle(cairo, visible.minX(), visible.minY(), visible.width(), visible.height());
    // The ground is painted over the whole visible rectangle first, so the gaps show grey.
    cairo_fill(cairo);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const cg::Rect& frame = m_pages[i];
        // Pages outside the visible rectangle are neither fetched nor rendered.
        if (!frame.intersects(visible))
            continue;
        PopplerPage* page = poppler_document_get_page(m_document, int(i));
        double w = 0, h = 0;
        poppler_page_get_size(page, &w, &h);
        cairo_save(cairo);
        cairo_translate(cairo, frame.minX(), frame.minY());
        cairo_rectangle(cairo, 0, 0, frame.width(), frame.height());
        cairo_set_source_rgb(cairo, 1, 1, 1);
        cairo_fill(cairo);
        // One factor on both axes keeps the page's aspect, matching the height `layout` gave the
        // frame.
        if (w > 0)
            cairo_scale(cairo, frame.width() / w, frame.width() / w);
        poppler_page_render(page, cairo);
        cairo_restore(cairo);
        g_object_unref(page);
    }
    cairo_restore(cairo);
}

} // namespace wk::detail
