#include "platform/ui/VisualEffectView.h"

#include "platform/graphics/Context.h"
#include "platform/ui/MainThread.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ui {

namespace {

cg::Color tintFor(BlurEffectStyle style)
{
    switch (style) {
    case BlurEffectStyle::ExtraLight:
        return {0.97, 0.97, 0.97, 0.6};
    case BlurEffectStyle::Light:
        return {1, 1, 1, 0.3};
    case BlurEffectStyle::Dark:
        return {0.11, 0.11, 0.11, 0.73};
    case BlurEffectStyle::Regular:
    case BlurEffectStyle::Prominent:
        break;
    }
    return {1, 1, 1, 0.45};
}

// One horizontal box-blur pass over premultiplied ARGB pixels, rows of `stride` bytes.
void boxBlurRows(uint8_t* data, int width, int height, int stride, int radius)
{
    std::vector<uint8_t> row(size_t(width) * 4);
    int window = 2 * radius + 1;
    for (int y = 0; y < height; ++y) {
        uint8_t* line = data + size_t(y) * size_t(stride);
        std::copy(line, line + size_t(width) * 4, row.begin());
        for (int channel = 0; channel < 4; ++channel) {
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += row[size_t(std::clamp(i, 0, width - 1)) * 4 + size_t(channel)];
            for (int x = 0; x < width; ++x) {
                line[size_t(x) * 4 + size_t(channel)] = uint8_t(sum / window);
                int out = std::clamp(x - radius, 0, width - 1), in = std::clamp(x + radius + 1, 0, width - 1);
                sum += row[size_t(in) * 4 + size_t(channel)] - row[size_t(out) * 4 + size_t(channel)];
            }
        }
    }
}

// Three box passes each way come close to a Gaussian blur.
void blur(cairo_surface_t* surface, int radius)
{
    cairo_surface_flush(surface);
    int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    uint8_t* data = cairo_image_surface_get_data(surface);
    std::vector<uint8_t> turned(size_t(height) * size_t(width) * 4);
    for (int pass = 0; pass < 3; ++pass)
        boxBlurRows(data, width, height, stride, radius);
    // Columns: blur the transposed picture's rows.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy_n(data + size_t(y) * size_t(stride) + size_t(x) * 4, 4, turned.data() + (size_t(x) * size_t(height) + size_t(y)) * 4);
    for (int pass = 0; pass < 3; ++pass)
        boxBlurRows(turned.data(), height, width, height * 4, radius);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy_n(turned.data() + (size_t(x) * size_t(height) + size_t(y)) * 4, 4, data + size_t(y) * size_t(stride) + size_t(x) * 4);
    cairo_surface_mark_dirty(surface);
}

}

std::shared_ptr<VisualEffectView> VisualEffectView::make(BlurEffectStyle style, const cg::Rect& frame)
{
    auto view = detail::makeShared<VisualEffectView>(style, frame);
    view->m_contentView->setFrame(view->bounds());
    view->m_contentView->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
    view->addSubview(view->m_contentView);
    return view;
}

VisualEffectView::VisualEffectView(BlurEffectStyle style, const cg::Rect& frame)
    : View(frame), m_style(style), m_contentView(View::make())
{
}

double VisualEffectView::blurRadius() const
{
    return 10;
}

void VisualEffectView::draw(cg::Context& context, const cg::Rect&)
{
    cairo_t* cr = context.cairo();
    cairo_surface_t* target = cairo_get_group_target(cr);
    cg::Rect b = bounds();
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE && !b.isEmpty()) {
        // The part of the target under the view, in device pixels.
        double xs[4] = {b.origin.x, b.maxX(), b.origin.x, b.maxX()}, ys[4] = {b.origin.y, b.origin.y, b.maxY(), b.maxY()};
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (int i = 0; i < 4; ++i) {
            double x = xs[i], y = ys[i];
            cairo_user_to_device(cr, &x, &y);
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
        double offsetX = 0, offsetY = 0;
        cairo_surface_get_device_offset(target, &offsetX, &offsetY);
        int left = std::max(0, int(std::floor(x0 + offsetX))), top = std::max(0, int(std::floor(y0 + offsetY)));
        int right = std::min(cairo_image_surface_get_width(target), int(std::ceil(x1 + offsetX)));
        int bottom = std::min(cairo_image_surface_get_height(target), int(std::ceil(y1 + offsetY)));
        if (right > left && bottom > top) {
            double scaleX = 1, scaleY = 1;
            cairo_surface_get_device_scale(target, &scaleX, &scaleY);
            cairo_surface_flush(target);
            cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, right - left, bottom - top);
            cairo_t* copier = cairo_create(copy);
            cairo_set_source_surface(copier, target, -left, -top);
            // The source's device scale must not shrink the copy: read raw pixels.
            cairo_pattern_t* pattern = cairo_get_source(copier);
            cairo_matrix_t m;
            cairo_matrix_init_translate(&m, left, top);
            cairo_pattern_set_matrix(pattern, &m);
            cairo_set_operator(copier, CAIRO_OPERATOR_SOURCE);
            cairo_paint(copier);
            cairo_destroy(copier);
            blur(copy, std::max(1, int(blurRadius() * scaleX / 2)));
            cairo_save(cr);
            context.clipToRect(b);
            cairo_identity_matrix(cr);
            cairo_scale(cr, 1 / scaleX, 1 / scaleY);
            cairo_set_source_surface(cr, copy, left - offsetX, top - offsetY);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_surface_destroy(copy);
        }
    }
    context.setFillColor(tintFor(m_style));
    context.fillRect(b);
}

}
