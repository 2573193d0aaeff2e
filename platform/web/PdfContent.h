#pragma once
// Internal: a PDF document (poppler) shown as its pages one below the other, each scaled to the
// view's width, on a grey ground. Fails in `make` for bytes that are not a readable PDF.

#include "platform/web/WebContent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _PopplerDocument PopplerDocument;

namespace wk::detail {

class PdfContent : public WebContent {
public:
    // Null, with `error` set, when the bytes are not a PDF poppler can read.
    static std::unique_ptr<PdfContent> make(const std::vector<uint8_t>& bytes, std::string& error);
    ~PdfContent() override;

    void layout(double width, double height) override;
    double contentHeight() const override { return m_height; }
    void draw(cairo_t* cairo, const cg::Rect& visible) override;
    std::optional<std::string> title() const override;
    int pageCount() const;

    static bool looksLikePdf(const std::vector<uint8_t>& bytes);

private:
    PopplerDocument* m_document = nullptr;
    std::vector<cg::Rect> m_pages; // where each page lies once laid out
    double m_height = 0;
};

} // namespace wk::detail
