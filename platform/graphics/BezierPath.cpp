/*
 * Records a path as a list of move, line, cubic curve, arc and close elements, and replays them
 * onto a Cairo context in appendTo. The factory functions build rectangles, ovals and rounded
 * rectangles from those elements. fill, stroke and addClip draw through the current
 * GraphicsContext and do nothing when there is none.
 */
#include "platform/graphics/BezierPath.h"

#include "platform/graphics/GraphicsContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cg {

BezierPath BezierPath::bezierPathWithRect(const Rect& rect)
{
    BezierPath p;
    // Standardizing turns a negative width or height into the same area with a positive size, so
    // the corners are listed in one fixed order.
    Rect r = rect.standardized();
    p.moveToPoint({r.minX(), r.minY()});
    p.addLineToPoint({r.maxX(), r.minY()});
    p.addLineToPoint({r.maxX(), r.maxY()});
    p.addLineToPoint({r.minX(), r.maxY()});
    p.closePath();
    return p;
}

BezierPath BezierPath::bezierPathWithOvalInRect(const Rect& rect)
{
    BezierPath p;
    Rect r = rect.standardized();
    if (r.isEmpty())
        return p;
    // Four cubic quarters; k places the control points of a circle's quarter.
    const double k = 0.5522847498;
    // Separate half sizes let the same code draw ellipses; the path starts at the rightmost point
    // and its curves go down, left, up and back.
    double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    p.moveToPoint({cx + rx, cy});
    p.addCurveToPoint({cx, cy + ry}, {cx + rx, cy + k * ry}, {cx + k * rx, cy + ry});
    p.addCurveToPoint({cx - rx, cy}, {cx - k * rx, cy + ry}, {cx - rx, cy + k * ry});
    p.addCurveToPoint({cx, cy - ry}, {cx - rx, cy - k * ry}, {cx - k * rx, cy - ry});
    p.addCurveToPoint({cx + rx, cy}, {cx + k * rx, cy - ry}, {cx + rx, cy - k * ry});
    p.closePath();
    return p;
}

BezierPath BezierPath::bezierPathWithRoundedRect(const Rect& rect, double cornerRadius)
{
    Rect r = rect.standardized();
    // The radius is limited to half the shorter side: a 40×20 rect with radius 15 uses 10, so the
    // short sides become full semicircles.
    double radius = std::clamp(cornerRadius, 0.0, std::min(r.width(), r.height()) / 2);
    // A zero or negative radius, and an empty rect, fall back to the plain rectangle.
    if (radius <= 0)
        return bezierPathWithRect(r);
    const double pi = std::numbers::pi;
    BezierPath p;
    p.moveToPoint({r.minX() + radius, r.minY()});
    // Quarter turns from -π/2 sweep top-right, bottom-right, bottom-left and top-left in y-down
    // space; Cairo joins each arc's start to the previous point with a line.
    p.addArcWithCenter({r.maxX() - radius, r.minY() + radius}, radius, -pi / 2, 0, true);
    p.addArcWithCenter({r.maxX() - radius, r.maxY() - radius}, radius, 0, pi / 2, true);
    p.addArcWithCenter({r.minX() + radius, r.maxY() - radius}, radius, pi / 2, pi, true);
    p.addArcWithCenter({r.minX() + radius, r.minY() + radius}, radius, pi, 3 * pi / 2, true);
    p.closePath();
    return p;
}

void BezierPath::moveToPoint(Point pt) { m_elements.push_back({Kind::move, {pt}}); }
void BezierPath::addLineToPoint(Point pt) { m_elements.push_back({Kind::line, {pt}}); }

void BezierPath::addCurveToPoint(Point end, Point c1, Point c2)
{
    // Stored in the order cairo_curve_to takes, with both controls first and the end last, unlike
    // this method's own argument order.
    m_elements.push_back({Kind::curve, {c1, c2, end}});
}

void BezierPath::addArcWithCenter(Point center, double radius, double start, double end, bool clockwise)
{
    Element e{Kind::arc, {center}};
    e.radius = radius;
    e.start = start;
    e.end = end;
    e.clockwise = clockwise;
    m_elements.push_back(e);
}

void BezierPath::closePath() { m_elements.push_back({Kind::close, {}}); }

void BezierPath::appendPath(const BezierPath& other)
{
    m_elements.insert(m_elements.end(), other.m_elements.begin(), other.m_elements.end());
}

Rect BezierPath::bounds() const
{
    Rect box = Rect::null();
    // Each point joins the box as a zero-size rect; control points count too, so the box can be
    // larger than the drawn curve.
    auto add = [&box](Point p) { box = box.unionWith(Rect(p.x, p.y, 0, 0)); };
    for (const Element& e : m_elements) {
        switch (e.kind) {
        case Kind::move:
        case Kind::line: add(e.p[0]); break;
        case Kind::curve: add(e.p[0]); add(e.p[1]); add(e.p[2]); break;
        case Kind::arc:
            // An arc adds the box of its whole circle, not just the swept part.
            add({e.p[0].x - e.radius, e.p[0].y - e.radius});
            add({e.p[0].x + e.radius, e.p[0].y + e.radius});
            break;
        case Kind::close: break;
        }
    }
    return box;
}

void BezierPath::appendTo(cairo_t* cr) const
{
    for (const Element& e : m_elements) {
        switch (e.kind) {
        case Kind::move: cairo_move_to(cr, e.p[0].x, e.p[0].y); break;
        case Kind::line:
            // With no current point a line starts the subpath at its point; a curve below starts
            // it at its first control point.
            if (cairo_has_current_point(cr))
                cairo_line_to(cr, e.p[0].x, e.p[0].y);
            else
                cairo_move_to(cr, e.p[0].x, e.p[0].y);
            break;
        case Kind::curve:
            if (!cairo_has_current_point(cr))
                cairo_move_to(cr, e.p[0].x, e.p[0].y);
            cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
            break;
        case Kind::arc:
            // "Clockwise" is the direction of growing angles in a y-down space, which is how
            // Cairo's positive arc runs.
            if (e.clockwise)
                cairo_arc(cr, e.p[0].x, e.p[0].y, e.radius, e.start, e.end);
            else
                cairo_arc_negative(cr, e.p[0].x, e.p[0].y, e.radius, e.start, e.end);
            break;
        case Kind::close: cairo_close_path(cr); break;
        }
    }
}

void BezierPath::fill() const
{
    if (auto ctx = currentContext()) {
        ctx->beginPath();
        ctx->addPath(*this);
        ctx->fillPath();
    }
}

void BezierPath::fillWithBlendMode(BlendMode mode, double alpha) const
{
    if (auto ctx = currentContext()) {
        ctx->saveGState();
        ctx->setBlendMode(mode);
        ctx->setAlpha(alpha);
        ctx->beginPath();
        ctx->addPath(*this);
        ctx->fillPath();
        ctx->restoreGState();
    }
}

void BezierPath::stroke() const
{
    if (auto ctx = currentContext()) {
        ctx->saveGState();
        // The line width is set inside a saved state, so it does not carry over to later drawing
        // on the context.
        ctx->setLineWidth(m_lineWidth);
        ctx->beginPath();
        ctx->addPath(*this);
        ctx->strokePath();
        ctx->restoreGState();
    }
}

void BezierPath::addClip() const
{
    if (auto ctx = currentContext()) {
        // The clip stays on the context after this call; only the caller's own state restore
        // removes it.
        ctx->beginPath();
        ctx->addPath(*this);
        ctx->clip();
    }
}

}
