/*
 * Draws a frosted backdrop: it copies the pixels already drawn beneath the view's bounds, blurs
 * them, paints them back, then fills the bounds with a per-style tint. The blur is separable, with
 * three box passes along rows and three more along columns. Columns are handled by transposing
 * into a tight buffer, blurring its rows and copying back. The content view is a plain subview
 * laid over everything, so whatever it holds draws after the blur and stays sharp.
 */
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

// Regular and Prominent have no case of their own and fall through to the shared default tint.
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
    // Each row is copied before it is overwritten, so every output pixel averages the original
    // values and not ones this pass already blurred.
    std::vector<uint8_t> row(size_t(width) * 4);
    int window = 2 * radius + 1;
    for (int y = 0; y < height; ++y) {
        uint8_t* line = data + size_t(y) * size_t(stride);
        std::copy(line, line + size_t(width) * 4, row.begin());
        for (int channel = 0; channel < 4; ++channel) {
            int sum = 0;
            // Indices past either edge clamp to the edge pixel. With radius 2 the first window sum
            // is row[0] three times plus row[1] plus row[2].
            for (int i = -radius; i <= radius; ++i)
                sum += row[size_t(std::clamp(i, 0, width - 1)) * 4 + size_t(channel)];
            for (int x = 0; x < width; ++x) {
                line[size_t(x) * 4 + size_t(channel)] = uint8_t(sum / window);
                // The running sum slides right by adding the pixel entering at x+radius+1 and
                // dropping the one at x-radius, so each pixel costs the same at any radius. The
                // clamps repeat the edge pixels.
                int out = std::clamp(x - radius, 0, width - 1), in = std::clamp(x + radius + 1, 0, width - 1);
                sum += row[size_t(in) * 4 + size_t(channel)] - row[size_t(out) * 4 + size_t(channel)];
            }
        }
    }
}

// Three box passes each way come close to a Gaussian blur.
void blur(cairo_surface_t* surface, int radius)
{
    // Cairo needs pending drawing flushed before the raw data is read, and mark_dirty at the end
    // tells it the pixels were changed outside its API.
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
    // The content view is created in the constructor but sized, set to follow resizes and added as
    // a subview only here, once the view is held by a shared pointer.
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
    // The group target is used so that inside a pushed group the blur reads the group's own
    // surface and not the final one.
    cairo_surface_t* target = cairo_get_group_target(cr);
    cg::Rect b = bounds();
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE && !b.isEmpty()) {
        // The part of the target under the view, in device pixels.
        double xs[4] = {b.origin.x, b.maxX(), b.origin.x, b.maxX()}, ys[4] = {b.origin.y, b.origin.y, b.maxY(), b.maxY()};
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        // All four corners are mapped and their bounding box is taken, so a rotated or flipped
        // transform still covers the whole view.
        for (int i = 0; i < 4; ++i) {
            double x = xs[i], y = ys[i];
            cairo_user_to_device(cr, &x, &y);
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
        double offsetX = 0, offsetY = 0, scaleX = 1, scaleY = 1;
        cairo_surface_get_device_offset(target, &offsetX, &offsetY);
        cairo_surface_get_device_scale(target, &scaleX, &scaleY);
        // Device space is in points; the surface's pixels are scaled and offset from it.
        int left = std::max(0, int(std::floor(x0 * scaleX + offsetX)));
        int top = std::max(0, int(std::floor(y0 * scaleY + offsetY)));
        int right = std::min(cairo_image_surface_get_width(target), int(std::ceil(x1 * scaleX + offsetX)));
        int bottom = std::min(cairo_image_surface_get_height(target), int(std::ceil(y1 * scaleY + offsetY)));
        // Only ARGB32 image surfaces are read directly. For any other target, or an empty or
        // off-surface area, the blur is skipped and only the tint is drawn.
        if (right > left && bottom > top && cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32) {
            cairo_surface_flush(target);
            cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, right - left, bottom - top);
            const uint8_t* from = cairo_image_surface_get_data(target);
            uint8_t* to = cairo_image_surface_get_data(copy);
            int fromStride = cairo_image_surface_get_stride(target), toStride = cairo_image_surface_get_stride(copy);
            for (int y = top; y < bottom; ++y)
                std::copy_n(from + size_t(y) * size_t(fromStride) + size_t(left) * 4, size_t(right - left) * 4,
                    to + size_t(y - top) * size_t(toStride));
            cairo_surface_mark_dirty(copy);
            // The radius is converted to pixels and halved, with a floor of one. A 10-point radius
            // at scale 2 gives a box radius of 10 pixels.
            blur(copy, std::max(1, int(blurRadius() * scaleX / 2)));
            cairo_save(cr);
            // The clip is set while the view's transform still applies, so it stays on the bounds
            // after the matrix is reset.
            context.clipToRect(b);
            cairo_identity_matrix(cr);
            // After the reset, one user unit is one surface pixel, so the copy lines up with the
            // spot it was taken from.
            cairo_scale(cr, 1 / scaleX, 1 / scaleY);
            cairo_set_source_surface(cr, copy, left - offsetX, top - offsetY);
            // SOURCE replaces the backdrop inside the clip instead of blending the blurred copy
            // over the sharp original.
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_surface_destroy(copy);
        }
    }
    // The tint is drawn even when the blur was skipped.
    context.setFillColor(tintFor(m_style));
    context.fillRect(b);
}

}
