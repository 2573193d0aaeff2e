/*
 * Builds, composes, inverts and applies 2-D affine transforms held as six coefficients; every
 * operation returns a new value.
 */
#include "platform/graphics/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace cg {

AffineTransform AffineTransform::makeTranslation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
AffineTransform AffineTransform::makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

AffineTransform AffineTransform::makeRotation(double angle)
{
    double s = std::sin(angle), c = std::cos(angle);
    // In y-down space a positive angle turns x toward y: rotating (1,0) by π/2 gives (0,1).
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::translated(double x, double y) const
{
    // The new step goes first: points move by (x, y), and then this transform applies.
    return makeTranslation(x, y).concat(*this);
}

AffineTransform AffineTransform::scaled(double sx, double sy) const
{
    return makeScale(sx, sy).concat(*this);
}

AffineTransform AffineTransform::rotated(double angle) const
{
    return makeRotation(angle).concat(*this);
}

AffineTransform AffineTransform::concat(const AffineTransform& t) const
{
    // Row-vector product, this then t. Example: scale 2 followed by translate (3,0) gives a=2,
    // d=2, tx=3, which maps (1,0) to (5,0).
    return {a * t.a + b * t.c,
            a * t.b + b * t.d,
            c * t.a + d * t.c,
            c * t.b + d * t.d,
            tx * t.a + ty * t.c + t.tx,
            tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::inverted() const
{
    double det = a * d - b * c;
    // A determinant that is NaN or infinite also returns the input unchanged.
    if (det == 0 || !std::isfinite(det))
        return *this;
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Point AffineTransform::apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

Size AffineTransform::apply(Size s) const
{
    return {a * s.width + c * s.height, b * s.width + d * s.height};
}

Rect AffineTransform::apply(const Rect& r) const
{
    if (r.isNull())
        return r;
    // All four corners are needed because under rotation any one of them can be the extreme.
    Point corners[4] = {apply(Point(r.minX(), r.minY())), apply(Point(r.maxX(), r.minY())),
                        apply(Point(r.minX(), r.maxY())), apply(Point(r.maxX(), r.maxY()))};
    double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

}
