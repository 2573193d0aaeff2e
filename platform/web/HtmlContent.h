/*
 * Declares the HTML page type used behind web content, plus its resource loader contract.
 * HtmlContent implements the public WebContent calls for layout, drawing, hit testing and the
 * title, and privately implements the litehtml container callbacks. Those callbacks share the
 * Pango context, the stacked clip rectangles, the image cache and the page size set by layout.
 */
#pragma once
// Internal: an HTML page laid out by litehtml and drawn with Cairo and Pango (the document
// container lives here). Pictures are fetched through `loadResource` and drawn once they
// arrive; stylesheets linked from the page are not fetched (styles inside it apply).
// Main thread.

#include "platform/web/WebContent.h"

#include <litehtml.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Opaque forward declarations let this header name the Cairo and Pango types without including
// their headers.
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoContext PangoContext;

namespace wk::detail {

// The container is inherited privately, so its callbacks are reachable only through litehtml and
// not by users of WebContent.
class HtmlContent : public WebContent, private litehtml::document_container {
public:
    using Bytes = std::vector<uint8_t>;
    // Fetches an absolute address and calls back on the main thread; none for a failure.
    using ResourceLoader = std::function<void(const std::string& url, std::function<void(std::optional<Bytes>)>)>;

    HtmlContent(const std::string& html, std::string baseURL, ResourceLoader loadResource);
    ~HtmlContent() override;

    void layout(double width, double height) override;
    double contentHeight() const override;
    void draw(cairo_t* cairo, const cg::Rect& visible) override;
    std::optional<std::string> linkAt(cg::Point point) override;
    std::optional<std::string> title() const override { return m_title; }

    // `relative` read against the page's address (or its <base>).
    std::string resolve(const std::string& relative) const;

private:
    // Defined in the source file; each font handle given to litehtml points at one.
    struct Font;
    // litehtml::document_container
    litehtml::uint_ptr create_font(const char* faceName, int size, int weight, litehtml::font_style italic,
        unsigned int decoration, litehtml::font_metrics* metrics) override;
    void delete_font(litehtml::uint_ptr font) override;
    int text_width(const char* text, litehtml::uint_ptr font) override;
    void draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr font, litehtml::web_color color,
        const litehtml::position& pos) override;
    // CSS uses 96 pixels per 72 points, so 12 pt becomes 16 px, with integer division.
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 16; }
    const char* get_default_font_name() const override { return "sans-serif"; }
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const char* src, const char* baseurl, bool redraw_on_ready) override;
    void get_image_size(const char* src, const char* baseurl, litehtml::size& size) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& background) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& pos, bool root) override;
    void set_caption(const char* caption) override;
    void set_base_url(const char* base_url) override;
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const char* url, const litehtml::element::ptr& element) override;
    void set_cursor(const char*) override {}
    void transform_text(litehtml::tstring& text, litehtml::text_transform transform) override;
    void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(const char*, const litehtml::string_map&,
        const std::shared_ptr<litehtml::document>&) override { return nullptr; }
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

    // Casts hdc back to Cairo and applies all stacked clips after a save, so the caller must
    // restore.
    cairo_t* begin(litehtml::uint_ptr hdc);
    // Returns null when the image is unknown or still loading.
    cairo_surface_t* imageFor(const char* src, const char* baseurl) const;

    std::string m_baseURL;
    ResourceLoader m_loadResource;
    // Owned, created in the constructor and released in the destructor. Fonts are measured and
    // text laid out against it.
    PangoContext* m_pango = nullptr;
    // Null-checked by the public calls, since parsing may produce no document.
    std::shared_ptr<litehtml::document> m_document;
    std::map<std::string, cairo_surface_t*> m_images; // by absolute address; null while loading
    // The clips pushed by set_clip and popped by del_clip, innermost last.
    std::vector<litehtml::position> m_clips;
    std::optional<std::string> m_title;
    // Set only while linkAt runs its simulated click.
    std::optional<std::string> m_clickedLink;
    int m_width = 0, m_height = 0;
    // Pending load callbacks hold this only weakly; once it is gone they return without using the
    // object.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace wk::detail
