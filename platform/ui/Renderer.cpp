/*
 * Renders a layer tree with cairo. renderLayer applies a layer's position, transform and opacity
 * and may skip it. It then calls renderContents, which draws the background, the layer's own
 * drawing and the sublayers (each through renderLayer again), then the border. Each layer is drawn
 * between cairo_save and cairo_restore, so its transform and clip do not carry over to its
 * siblings. Drawn and skipped layers are counted as they go.
 */
#include "platform/ui/Renderer.h"

#include "platform/graphics/Context.h"
#include "platform/ui/Layer.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace ui {

namespace {

void setColor(cairo_t* cr, const cg::Color& c)
{
    auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
    cairo_set_source_rgba(cr, clamp(c.red), clamp(c.green), clamp(c.blue), clamp(c.alpha));
}

}

void Renderer::pathRoundedRect(double x, double y, double width, double height, double radius)
{
    // The radius is capped at half the shorter side. E.g. a 40 x 20 rectangle with radius 15 gets
    // radius 10, so the end arcs meet.
    radius = std::min({radius, width / 2, height / 2});
    // Any earlier path is dropped, so the following fill, clip or stroke uses only this shape.
    cairo_new_path(m_cr);
    if (radius <= 0) {
        cairo_rectangle(m_cr, x, y, width, height);
        return;
    }
    cairo_new_sub_path(m_cr);
    // The four quarter arcs run clockwise from the top-right corner in cairo's y-down space; cairo
    // joins each to the previous one with a straight edge.
    cairo_arc(m_cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(m_cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
    cairo_arc(m_cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(m_cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(m_cr);
}

void Renderer::renderContents(const Layer& layer)
{
    const cg::Rect& bounds = layer.bounds();
    double width = bounds.size.width, height = bounds.size.height;
    double radius = layer.presentationCornerRadius();
    if (auto& background = layer.backgroundColor(); background && background->alpha > 0) {
        pathRoundedRect(bounds.origin.x, bounds.origin.y, width, height, radius);
        setColor(m_cr, *background);
        cairo_fill(m_cr);
    }

    cairo_save(m_cr);
    if (layer.masksToBounds()) {
        pathRoundedRect(bounds.origin.x, bounds.origin.y, width, height, radius);
        cairo_clip(m_cr);
    }
    m_context.saveGState();
    // drawInContext is not const, hence the cast. Saving and restoring the graphics state around
    // it keeps state set by the layer's own drawing from carrying over to its sublayers.
    const_cast<Layer&>(layer).drawInContext(m_context);
    m_context.restoreGState();
    // The sublayer list is copied before the loop, so a sublayer that changes its parent's
    // sublayers while drawing does not disturb the iteration.
    for (auto& sublayer : std::vector(layer.sublayers()))
        renderLayer(*sublayer);
    cairo_restore(m_cr);

    // A stroke is centred on its path, so the path is inset by half the border to keep the line
    // inside the bounds. E.g. a border of 4 on a 100-wide layer strokes a 96-wide path starting 2
    // in, with the radius 2 smaller.
    if (double border = layer.borderWidth(); border > 0 && layer.borderColor().alpha > 0) {
        double inset = border / 2;
        pathRoundedRect(bounds.origin.x + inset, bounds.origin.y + inset, width - border, height - border,
            std::max(0.0, radius - inset));
        cairo_set_line_width(m_cr, border);
        setColor(m_cr, layer.borderColor());
        cairo_stroke(m_cr);
    }
}

void Renderer::renderLayer(const Layer& layer)
{
    double opacity = layer.presentationOpacity();
    if (layer.isHidden() || opacity <= 0)
        return;
    const cg::Rect& bounds = layer.bounds();
    double width = bounds.size.width, height = bounds.size.height;

    cairo_save(m_cr);
    cg::Point position = layer.presentationPosition();
    cairo_translate(m_cr, position.x, position.y);
    cg::AffineTransform t = layer.presentationTransform();
    if (!t.isIdentity()) {
        cairo_matrix_t m;
        cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
        cairo_transform(m_cr, &m);
    }
    // Together with the translations before it, this draws the centre of the bounds at the
    // presentation position, with the transform applied about that centre.
    cairo_translate(m_cr, -width / 2 - bounds.origin.x, -height / 2 - bounds.origin.y);

    // Skip what cannot show: a layer outside the clip whose sublayers cannot reach out either.
    if (layer.masksToBounds() || layer.sublayers().empty()) {
        double x1, y1, x2, y2;
        // The clip extents are given in the current user space, which is now the layer's bounds
        // coordinates, so they compare directly with the bounds.
        cairo_clip_extents(m_cr, &x1, &y1, &x2, &y2);
        if (x2 <= bounds.origin.x || x1 >= bounds.origin.x + width || y2 <= bounds.origin.y
            || y1 >= bounds.origin.y + height) {
            ++m_layersSkipped;
            cairo_restore(m_cr);
            return;
        }
    }
    ++m_layersDrawn;

    // Below full opacity the layer and its sublayers are drawn into a group and painted once at
    // that alpha, so overlapping parts inside it do not show through each other.
    bool group = opacity < 1;
    if (group)
        cairo_push_group(m_cr);
    renderContents(layer);

    if (group) {
        cairo_pop_group_to_source(m_cr);
        cairo_paint_with_alpha(m_cr, opacity);
    }
    cairo_restore(m_cr);
}

}
