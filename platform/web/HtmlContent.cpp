/*
 * Lays out and draws an HTML page by implementing the litehtml document container on top of Cairo
 * and Pango. The constructor parses the page into a litehtml document. layout renders it at a
 * width, and draw paints the visible part, while litehtml calls back into the create_font,
 * text_width and draw_* methods here. Font handles are heap Font records passed to litehtml as
 * integers and freed in delete_font. Images are fetched asynchronously into m_images, keyed by
 * absolute URL, and drawn once present. Clip rectangles pushed by litehtml are stacked and
 * reapplied by begin() before every drawing call.
 */
#include "platform/web/HtmlContent.h"

#include "platform/graphics/Image.h"
#include "platform/web/HtmlStyleSheet.h"
#include "platform/web/URLResolution.h"

#include <cairo.h>
#include <cmath>
#include <pango/pangocairo.h>

namespace wk::detail {

// The record behind each font handle. description is owned and freed in delete_font. decoration
// holds litehtml's underline and line-through bits. ascent and descent are whole pixels, rounded
// up.
struct HtmlContent::Font {
    PangoFontDescription* description;
    unsigned decoration;
    int ascent, descent;
};

namespace {

// One litehtml context per process, created on first use and never deleted, so it outlives every
// document. The master stylesheet is parsed once, and C++ guarantees the static initialiser runs
// only once.
litehtml::context& sharedContext()
{
    static litehtml::context* context = [] {
        auto* made = new litehtml::context;
        made->load_master_stylesheet(defaultStyleSheet);
        return made;
    }();
    return *context;
}

// Converts litehtml's 0 to 255 channels to Cairo's 0 to 1 range, e.g. 128 becomes about 0.502.
void setColor(cairo_t* cairo, const litehtml::web_color& color)
{
    cairo_set_source_rgba(cairo, color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0);
}

} // namespace

HtmlContent::HtmlContent(const std::string& html, std::string baseURL, ResourceLoader loadResource)
    : m_baseURL(std::move(baseURL))
    , m_loadResource(std::move(loadResource))
{
    // Must exist before the document is created, because parsing can already call create_font,
    // which reads m_pango.
    m_pango = pango_font_map_create_context(pango_cairo_font_map_get_default());
    m_document = litehtml::document::createFromUTF8(html.c_str(), this, &sharedContext());
}

HtmlContent::~HtmlContent()
{
    *m_alive = false;
    m_document.reset(); // its fonts come back through delete_font while the context lives
    // Null entries are loads still in flight. Every other entry holds the reference taken in
    // load_image.
    for (auto& [url, surface] : m_images)
        if (surface)
            cairo_surface_destroy(surface);
    g_object_unref(m_pango);
}

std::string HtmlContent::resolve(const std::string& relative) const { return resolveURL(m_baseURL, relative); }

// Sizes are truncated to whole pixels. Only the width drives rendering; both values feed
// get_client_rect and get_media_features.
void HtmlContent::layout(double width, double height)
{
    m_width = int(width);
    m_height = int(height);
    if (m_document)
        m_document->render(m_width);
}

double HtmlContent::contentHeight() const { return m_document ? m_document->height() : 0; }

void HtmlContent::draw(cairo_t* cairo, const cg::Rect& visible)
{
    if (!m_document)
        return;
    // Floors the origin and rounds the size up by one more pixel so partly visible pixels are
    // repainted. For example, (10.5, 20.2, 100.3, 50) becomes (10, 20, 102, 51).
    litehtml::position clip(int(std::floor(visible.minX())), int(std::floor(visible.minY())),
        int(std::ceil(visible.width())) + 1, int(std::ceil(visible.height())) + 1);
    // The Cairo context travels through litehtml as the hdc integer and is cast back in begin().
    m_document->draw(reinterpret_cast<litehtml::uint_ptr>(cairo), 0, 0, &clip);
}

// Simulates a hover, press and release at the point so that litehtml reports any anchor there
// through on_anchor_click. The redraw rectangles it collects are discarded.
std::optional<std::string> HtmlContent::linkAt(cg::Point point)
{
    if (!m_document)
        return std::nullopt;
    // Cleared so a link found by an earlier hit test is not returned for this one.
    m_clickedLink.reset();
    litehtml::position::vector redraw;
    int x = int(point.x), y = int(point.y);
    m_document->on_mouse_over(x, y, x, y, redraw);
    m_document->on_lbutton_down(x, y, x, y, redraw);
    m_document->on_lbutton_up(x, y, x, y, redraw);
    return m_clickedLink;
}

void HtmlContent::on_anchor_click(const char* url, const litehtml::element::ptr&)
{
    if (url && *url)
        m_clickedLink = url;
}

litehtml::uint_ptr HtmlContent::create_font(const char* faceName, int size, int weight, litehtml::font_style italic,
    unsigned int decoration, litehtml::font_metrics* metrics)
{
    // A null or empty face name falls back to sans-serif. The size is given in pixels, and the
    // weight uses CSS's numeric scale, which matches Pango's.
    PangoFontDescription* description = pango_font_description_from_string(faceName && *faceName ? faceName : "sans-serif");
    pango_font_description_set_absolute_size(description, double(size) * PANGO_SCALE);
    pango_font_description_set_weight(description, PangoWeight(weight));
    pango_font_description_set_style(description, italic == litehtml::fontStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    PangoFontMetrics* fontMetrics = pango_context_get_metrics(m_pango, description, nullptr);
    auto* font = new Font{description, decoration,
        PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(fontMetrics)),
        PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(fontMetrics))};
    pango_font_metrics_unref(fontMetrics);
    if (metrics) {
        metrics->ascent = font->ascent;
        metrics->descent = font->descent;
        metrics->height = font->ascent + font->descent;
        // Pango metrics give no x-height here, so half the ascent is used, e.g. 15 becomes 7.
        metrics->x_height = font->ascent / 2;
    }
    return reinterpret_cast<litehtml::uint_ptr>(font);
}

void HtmlContent::delete_font(litehtml::uint_ptr handle)
{
    auto* font = reinterpret_cast<Font*>(handle);
    // A null handle is ignored.
    if (!font)
        return;
    pango_font_description_free(font->description);
    delete font;
}

int HtmlContent::text_width(const char* text, litehtml::uint_ptr handle)
{
    auto* font = reinterpret_cast<Font*>(handle);
    // Measures on the plain Pango context, without a Cairo target, in whole pixels.
    PangoLayout* layout = pango_layout_new(m_pango);
    pango_layout_set_font_description(layout, font->description);
    pango_layout_set_text(layout, text, -1);
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    return width;
}

// Saves the Cairo state and intersects every stacked clip, so each caller must finish with
// cairo_restore to keep saves and restores balanced.
cairo_t* HtmlContent::begin(litehtml::uint_ptr hdc)
{
    auto* cairo = reinterpret_cast<cairo_t*>(hdc);
    cairo_save(cairo);
    for (const auto& clip : m_clips) {
        cairo_rectangle(cairo, clip.x, clip.y, clip.width, clip.height);
        cairo_clip(cairo);
    }
    return cairo;
}

void HtmlContent::draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr handle,
    litehtml::web_color color, const litehtml::position& pos)
{
    auto* font = reinterpret_cast<Font*>(handle);
    cairo_t* cairo = begin(hdc);
    PangoLayout* layout = pango_cairo_create_layout(cairo);
    pango_layout_set_font_description(layout, font->description);
    pango_layout_set_text(layout, text, -1);
    PangoAttrList* attributes = pango_attr_list_new();
    if (font->decoration & litehtml::font_decoration_underline)
        pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font->decoration & litehtml::font_decoration_linethrough)
        pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
    // The layout keeps its own reference to the attribute list, so dropping ours right after is
    // allowed.
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    // litehtml places the baseline at the box's bottom less the font's descent.
    double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
    setColor(cairo, color);
    // Pango draws from the top of the layout, so the layout's own baseline is subtracted from
    // litehtml's baseline. For a box at y 100 with height 20, descent 4 and a layout baseline of
    // 15, drawing starts at y 101.
    cairo_move_to(cairo, pos.x, pos.y + pos.height - font->descent - baseline);
    pango_cairo_show_layout(cairo, layout);
    g_object_unref(layout);
    cairo_restore(cairo);
}

void HtmlContent::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker)
{
    cairo_t* cairo = begin(hdc);
    setColor(cairo, marker.color);
    double x = marker.pos.x, y = marker.pos.y, w = marker.pos.width, h = marker.pos.height;
    switch (marker.marker_type) {
    case litehtml::list_style_type_none:
        break;
    case litehtml::list_style_type_circle:
        // The radius is half a pixel smaller so the 1-pixel stroke stays inside the marker box.
        cairo_arc(cairo, x + w / 2, y + h / 2, std::min(w, h) / 2 - 0.5, 0, 2 * M_PI);
        cairo_set_line_width(cairo, 1);
        cairo_stroke(cairo);
        break;
    case litehtml::list_style_type_square:
        cairo_rectangle(cairo, x, y, w, h);
        cairo_fill(cairo);
        break;
    case litehtml::list_style_type_disc:
        cairo_arc(cairo, x + w / 2, y + h / 2, std::min(w, h) / 2, 0, 2 * M_PI);
        cairo_fill(cairo);
        break;
    // Every other marker type is drawn as the decimal index followed by a dot, placed just left of
    // the marker box. Without a font, nothing is drawn.
    default:
        if (marker.font) {
            // Restored before draw_text because draw_text runs its own begin and restore pair.
            cairo_restore(cairo);
            std::string number = std::to_string(marker.index) + ".";
            litehtml::position at = marker.pos;
            at.x -= text_width(number.c_str(), marker.font);
            at.width = text_width(number.c_str(), marker.font);
            draw_text(hdc, number.c_str(), marker.font, marker.color, at);
            return;
        }
    }
    cairo_restore(cairo);
}

cairo_surface_t* HtmlContent::imageFor(const char* src, const char* baseurl) const
{
    // The element's base URL is resolved against the page first, then src against that result. An
    // image still loading or never requested gives null.
    std::string url = resolveURL(baseurl && *baseurl ? resolve(baseurl) : m_baseURL, src ? src : "");
    auto found = m_images.find(url);
    return found == m_images.end() ? nullptr : found->second;
}

void HtmlContent::load_image(const char* src, const char* baseurl, bool)
{
    if (!src || !*src || !m_loadResource)
        return;
    std::string url = resolveURL(baseurl && *baseurl ? resolve(baseurl) : m_baseURL, src);
    if (m_images.count(url))
        return;
    // The null placeholder marks the URL as requested, so it is fetched once. A failed load leaves
    // the null entry, and the URL is not fetched again.
    m_images[url] = nullptr;
    std::weak_ptr<bool> alive = m_alive;
    m_loadResource(url, [this, alive, url](std::optional<Bytes> bytes) {
        if (alive.expired() || !bytes)
            return;
        auto image = cg::Image::imageWithData(*bytes);
        if (!image)
            return;
        auto bitmap = image->uprightBitmap();
        if (!bitmap)
            return;
        // The extra reference keeps the surface alive after the bitmap goes away. It is released
        // in the destructor.
        m_images[url] = cairo_surface_reference(bitmap->surface());
        // Lets the owner lay out and redraw, since the image size can now change the page.
        if (onChange)
            onChange();
    });
}

void HtmlContent::get_image_size(const char* src, const char* baseurl, litehtml::size& size)
{
    cairo_surface_t* surface = imageFor(src, baseurl);
    // An image that is not ready counts as 0 x 0.
    size.width = surface ? cairo_image_surface_get_width(surface) : 0;
    size.height = surface ? cairo_image_surface_get_height(surface) : 0;
}

void HtmlContent::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& background)
{
    cairo_t* cairo = begin(hdc);
    const auto& box = background.clip_box;
    cairo_rectangle(cairo, box.x, box.y, box.width, box.height);
    cairo_clip(cairo);
    // A fully transparent colour is skipped.
    if (background.color.alpha) {
        setColor(cairo, background.color);
        cairo_paint(cairo);
    }
    if (cairo_surface_t* surface = background.image.empty() ? nullptr : imageFor(background.image.c_str(), background.baseurl.c_str())) {
        double width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
        double x = background.position_x, y = background.position_y;
        // A zero or negative requested size means the image's natural size. For a 50 x 20 image
        // with image_size 100 x 0, the scale is 2 x 1. The image is painted once, with no tiling.
        double w = background.image_size.width > 0 ? background.image_size.width : width;
        double h = background.image_size.height > 0 ? background.image_size.height : height;
        cairo_translate(cairo, x, y);
        cairo_scale(cairo, w / width, h / height);
        cairo_set_source_surface(cairo, surface, 0, 0);
        cairo_paint(cairo);
    }
    cairo_restore(cairo);
}

void HtmlContent::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& pos, bool)
{
    cairo_t* cairo = begin(hdc);
    // Each side is filled as a solid rectangle inside pos, so corners are covered by both
    // adjoining sides. Only the none and hidden styles are skipped.
    auto side = [&](const litehtml::border& border, double x, double y, double w, double h) {
        if (border.width <= 0 || border.style == litehtml::border_style_none || border.style == litehtml::border_style_hidden)
            return;
        setColor(cairo, border.color);
        cairo_rectangle(cairo, x, y, w, h);
        cairo_fill(cairo);
    };
    side(borders.top, pos.x, pos.y, pos.width, borders.top.width);
    // E.g. pos (0, 0, 100, 50) with a 2-pixel bottom gives the rectangle (0, 48, 100, 2).
    side(borders.bottom, pos.x, pos.y + pos.height - borders.bottom.width, pos.width, borders.bottom.width);
    side(borders.left, pos.x, pos.y, borders.left.width, pos.height);
    side(borders.right, pos.x + pos.width - borders.right.width, pos.y, borders.right.width, pos.height);
    cairo_restore(cairo);
}

void HtmlContent::set_caption(const char* caption)
{
    // A null caption keeps the current title.
    if (caption)
        m_title = caption;
}

void HtmlContent::set_base_url(const char* base_url)
{
    // A relative <base> is resolved against the current base URL.
    if (base_url && *base_url)
        m_baseURL = resolve(base_url);
}

void HtmlContent::transform_text(litehtml::tstring& text, litehtml::text_transform transform)
{
    gchar* changed = nullptr;
    if (transform == litehtml::text_transform_uppercase)
        changed = g_utf8_strup(text.c_str(), -1);
    else if (transform == litehtml::text_transform_lowercase)
        changed = g_utf8_strdown(text.c_str(), -1);
    else if (transform == litehtml::text_transform_capitalize && !text.empty()) {
        // Capitalize upper-cases only the first UTF-8 character of the whole string, measured in
        // bytes with g_utf8_next_char, e.g. "élan" becomes "Élan".
        gchar* first = g_utf8_strup(text.c_str(), g_utf8_next_char(text.c_str()) - text.c_str());
        text = std::string(first) + g_utf8_next_char(text.c_str());
        g_free(first);
    }
    if (changed) {
        text = changed;
        g_free(changed);
    }
}

// Clips form a stack that begin() reapplies. Corner radii and the remaining flags are ignored.
void HtmlContent::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool)
{
    m_clips.push_back(pos);
}

void HtmlContent::del_clip()
{
    // An unmatched pop on an empty stack is ignored.
    if (!m_clips.empty())
        m_clips.pop_back();
}

void HtmlContent::get_client_rect(litehtml::position& client) const
{
    client = litehtml::position(0, 0, m_width, m_height);
}

void HtmlContent::get_media_features(litehtml::media_features& media) const
{
    // Reports a 96-dpi colour screen whose device size equals the last layout size.
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = m_width;
    media.height = media.device_height = m_height;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
}

void HtmlContent::get_language(litehtml::tstring& language, litehtml::tstring& culture) const
{
    language = "en";
    culture = "";
}

} // namespace wk::detail
