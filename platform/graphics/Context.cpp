/*
 * Wraps a cairo_t with the platform's graphics-state model. Fill colour, stroke colour, alpha and
 * blend mode live in a stack of State beside Cairo's own save stack, while the transform, line
 * width, cap, join and clip live in Cairo; saveGState and restoreGState push and pop both stacks
 * together. Drawing calls build a Cairo path, then paintWithState or drawSourceWithState apply the
 * top State's operator, colour and alpha just before filling, stroking or painting. makeBitmap
 * owns its surface and flips y to point up, makeImage scales to device pixels with y down, and
 * wrap borrows a caller's cairo_t.
 */
#include "platform/graphics/Context.h"

#include "platform/graphics/BezierPath.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace cg {

// Values Cairo cannot keep per save level as needed: Cairo holds a single source, so fill and
// stroke colours are kept apart and applied at draw time.
struct Context::State {
    Color fill = Color::blackColor();
    Color stroke = Color::blackColor();
    double alpha = 1;
    BlendMode mode = BlendMode::normal;
};

namespace {

cairo_operator_t cairoOperator(BlendMode mode)
{
    switch (mode) {
    case BlendMode::normal: return CAIRO_OPERATOR_OVER;
    case BlendMode::multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::darken: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::lighten: return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::colorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::colorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::softLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::hardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::difference: return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::hue: return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::saturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::color: return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::luminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case BlendMode::clear: return CAIRO_OPERATOR_CLEAR;
    case BlendMode::copy: return CAIRO_OPERATOR_SOURCE;
    case BlendMode::sourceIn: return CAIRO_OPERATOR_IN;
    case BlendMode::sourceOut: return CAIRO_OPERATOR_OUT;
    case BlendMode::sourceAtop: return CAIRO_OPERATOR_ATOP;
    case BlendMode::destinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case BlendMode::destinationIn: return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::destinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::destinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case BlendMode::XOR: return CAIRO_OPERATOR_XOR;
    case BlendMode::plusDarker: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::plusLighter: return CAIRO_OPERATOR_ADD;
    }
    // Reached only for values outside the enum, such as an integer cast to BlendMode.
    return CAIRO_OPERATOR_OVER;
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

void setSource(cairo_t* cr, const Color& c, double alpha)
{
    // Colour alpha and state alpha multiply: 0.5 × 0.6 paints at 0.3.
    cairo_set_source_rgba(cr, clamp01(c.red), clamp01(c.green), clamp01(c.blue), clamp01(c.alpha) * clamp01(alpha));
}

// Cairo names the same six coefficients xx, yx, xy, yy, x0, y0, in that order.
AffineTransform fromCairo(const cairo_matrix_t& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }

cairo_matrix_t toCairo(const AffineTransform& t)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

}

// The matrix at construction becomes m_base, the origin getCTM reports against; the State stack
// starts with one default entry.
Context::Context(cairo_t* cr, cairo_surface_t* surface, Size size, double scale, bool yUp, bool opaque)
    : m_cr(cr), m_surface(surface), m_size(size), m_scale(scale), m_yUp(yUp), m_opaque(opaque)
    , m_states(std::make_unique<std::vector<State>>(1))
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    m_base = fromCairo(m);
}

Context::~Context()
{
    // Drops this context's reference to the cairo_t; only surfaces made here are owned and
    // destroyed.
    cairo_destroy(m_cr);
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

std::shared_ptr<Context> Context::makeBitmap(int w, int h, bool opaque)
{
    // Negative sizes become 0.
    w = std::max(w, 0);
    h = std::max(h, 0);
    cairo_surface_t* s = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    // Translating by h and then flipping puts user (0, 0) at device (0, h), the bottom-left
    // corner, so y grows upward.
    cairo_translate(cr, 0, h);
    cairo_scale(cr, 1, -1);
    return std::shared_ptr<Context>(new Context(cr, s, Size(w, h), 1, true, opaque));
}

std::shared_ptr<Context> Context::makeImage(Size size, bool opaque, double scale)
{
    if (scale <= 0)
        scale = 1;
    // The epsilon stops float error from adding a pixel: 33.333333333333336 × 3 is
    // 100.00000000000001, which still gives 100.
    int w = std::max(0, int(std::ceil(size.width * scale - 1e-9)));
    int h = std::max(0, int(std::ceil(size.height * scale - 1e-9)));
    cairo_surface_t* s = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    // m_size keeps the size in points, not pixels.
    return std::shared_ptr<Context>(new Context(cr, s, size, scale, false, opaque));
}

std::shared_ptr<Context> Context::wrap(cairo_t* cr, double scale)
{
    // The extra reference balances the cairo_destroy in the destructor, so the caller keeps its
    // own.
    cairo_reference(cr);
    return std::shared_ptr<Context>(new Context(cr, nullptr, Size(), scale, false, false));
}

void Context::saveGState()
{
    cairo_save(m_cr);
    // Copies the top State, so changes made after the save are undone by the matching restore.
    m_states->push_back(m_states->back());
}

void Context::restoreGState()
{
    // The bottom entry is never popped, and Cairo is not restored either, so both stacks stay
    // paired.
    if (m_states->size() <= 1)
        return;  // unbalanced restore: ignored, as the platform does
    cairo_restore(m_cr);
    m_states->pop_back();
}

void Context::translateCTM(double tx, double ty) { cairo_translate(m_cr, tx, ty); }
void Context::scaleCTM(double sx, double sy) { cairo_scale(m_cr, sx, sy); }
void Context::rotateCTM(double angle) { cairo_rotate(m_cr, angle); }

void Context::concatCTM(const AffineTransform& t)
{
    cairo_matrix_t m = toCairo(t);
    cairo_transform(m_cr, &m);
}

AffineTransform Context::getCTM() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    // Combines the current matrix with the inverse of m_base, so a new context reports the
    // identity and a makeBitmap context hides its flip.
    return fromCairo(m).concat(m_base.inverted());
}

void Context::setFillColor(const Color& c) { m_states->back().fill = c; }
void Context::setStrokeColor(const Color& c) { m_states->back().stroke = c; }
// Negative widths are clamped to 0.
void Context::setLineWidth(double w) { cairo_set_line_width(m_cr, std::max(0.0, w)); }
// The enum's integer value is passed straight through as Cairo's cap value.
void Context::setLineCap(LineCap cap) { cairo_set_line_cap(m_cr, cairo_line_cap_t(int(cap))); }
void Context::setLineJoin(LineJoin join) { cairo_set_line_join(m_cr, cairo_line_join_t(int(join))); }
// Alpha is clamped when set, whereas colours are clamped only when drawn.
void Context::setAlpha(double a) { m_states->back().alpha = clamp01(a); }
void Context::setBlendMode(BlendMode mode) { m_states->back().mode = mode; }
BlendMode Context::blendMode() const { return m_states->back().mode; }
const Color& Context::fillColor() const { return m_states->back().fill; }
const Color& Context::strokeColor() const { return m_states->back().stroke; }
double Context::alpha() const { return m_states->back().alpha; }

// Operator and source are set on every draw, since other calls such as drawImage leave a different
// source in Cairo. cairo_fill and cairo_stroke consume the path.
void Context::paintWithState(bool fill, bool evenOdd)
{
    const State& s = m_states->back();
    cairo_set_operator(m_cr, cairoOperator(s.mode));
    setSource(m_cr, fill ? s.fill : s.stroke, s.alpha);
    if (fill) {
        cairo_set_fill_rule(m_cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_fill(m_cr);
    } else {
        cairo_stroke(m_cr);
    }
}

void Context::fillRect(const Rect& r)
{
    // Discards any path already built, so only the rectangle is filled.
    cairo_new_path(m_cr);
    addRect(r);
    paintWithState(true, false);
}

void Context::strokeRect(const Rect& r)
{
    cairo_new_path(m_cr);
    addRect(r);
    paintWithState(false, false);
}

void Context::clearRect(const Rect& r)
{
    // save and restore keep the CLEAR operator local; the State's mode and alpha do not apply, but
    // the clip does.
    cairo_save(m_cr);
    cairo_new_path(m_cr);
    addRect(r);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void Context::fillEllipseInRect(const Rect& r)
{
    cairo_new_path(m_cr);
    addPath(BezierPath::bezierPathWithOvalInRect(r));
    paintWithState(true, false);
}

void Context::strokeEllipseInRect(const Rect& r)
{
    cairo_new_path(m_cr);
    addPath(BezierPath::bezierPathWithOvalInRect(r));
    paintWithState(false, false);
}

void Context::beginPath() { cairo_new_path(m_cr); }
void Context::addPath(const BezierPath& path) { path.appendTo(m_cr); }

void Context::addRect(const Rect& r)
{
    // A null rect adds nothing; standardized turns negative width or height positive first.
    if (r.isNull())
        return;
    Rect s = r.standardized();
    cairo_rectangle(m_cr, s.origin.x, s.origin.y, s.size.width, s.size.height);
}

void Context::moveToPoint(Point p) { cairo_move_to(m_cr, p.x, p.y); }

void Context::addLineToPoint(Point p)
{
    // With no current point, a line starts a new subpath instead.
    if (cairo_has_current_point(m_cr))
        cairo_line_to(m_cr, p.x, p.y);
    else
        cairo_move_to(m_cr, p.x, p.y);
}

void Context::closePath() { cairo_close_path(m_cr); }
void Context::fillPath(bool evenOdd) { paintWithState(true, evenOdd); }
void Context::strokePath() { paintWithState(false, false); }

// cairo_clip uses the fill rule and consumes the path.
void Context::clip(bool evenOdd)
{
    cairo_set_fill_rule(m_cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(m_cr);
}

void Context::clipToRect(const Rect& r)
{
    cairo_new_path(m_cr);
    // A null rect leaves all later drawing clipped away.
    addRect(r.isNull() ? Rect() : r);
    cairo_clip(m_cr);
}

void Context::drawImage(const Rect& rect, const std::shared_ptr<Bitmap>& bitmap)
{
    if (!bitmap || rect.isEmpty())
        return;
    Rect r = rect.standardized();
    cairo_save(m_cr);
    // Flips the bitmap vertically into the rect: rect (10, 20, 100, 50) with a 200 × 100 bitmap
    // maps bitmap (0, 0) to (10, 70) and (200, 100) to (110, 20).
    cairo_translate(m_cr, r.origin.x, r.origin.y + r.size.height);
    cairo_scale(m_cr, r.size.width / bitmap->width(), -r.size.height / bitmap->height());
    cairo_rectangle(m_cr, 0, 0, bitmap->width(), bitmap->height());
    // The clip keeps the padded source from painting outside the bitmap's area.
    cairo_clip(m_cr);
    cairo_set_source_surface(m_cr, bitmap->surface(), 0, 0);
    // Padding keeps the edges sharp when the bitmap is stretched.
    cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_GOOD);
    drawSourceWithState();
    cairo_restore(m_cr);
}

void Context::drawSourceWithState(double alpha)
{
    const State& s = m_states->back();
    cairo_set_operator(m_cr, cairoOperator(s.mode));
    // The State's alpha times the given alpha, clamped.
    cairo_paint_with_alpha(m_cr, s.alpha * clamp01(alpha));
}

std::shared_ptr<Bitmap> Context::makeImage() const
{
    if (!m_surface || cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    // Flushed so pending drawing reaches memory before the copy.
    cairo_surface_flush(m_surface);
    int w = cairo_image_surface_get_width(m_surface), h = cairo_image_surface_get_height(m_surface);
    if (w <= 0 || h <= 0)
        return nullptr;
    // A separate surface of the same format, so later drawing does not change the returned bitmap;
    // SOURCE copies pixels and alpha exactly rather than blending them.
    cairo_surface_t* copy = cairo_image_surface_create(cairo_image_surface_get_format(m_surface), w, h);
    cairo_t* cr = cairo_create(copy);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, m_surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // An opaque context yields a bitmap without alpha.
    return Bitmap::adoptSurface(copy, !m_opaque);
}

}
