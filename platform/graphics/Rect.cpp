/*
 * Implements the rectangle helpers by the platform's rules. Edges are read as if the rectangle
 * were standardised, so a negative size counts as flipped. The null rectangle, an infinite origin
 * with zero size, is what an empty intersection gives. Most operations pass it through unchanged;
 * union treats it as nothing, and intersection makes any result with it null.
 */
#include "platform/graphics/Rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cg {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
// The platform's infinite rectangle: huge but finite, so arithmetic on it stays defined.
constexpr double kHuge = 8.98846567431158e307;
}

// isNull tests only the origin, so any rectangle with an infinite x or y counts as null, whatever
// its size.
Rect Rect::null() { return Rect(kInf, kInf, 0, 0); }
// Origin -kHuge with size 2 * kHuge keeps maxX at kHuge, which is still finite. isInfinite matches
// exactly this value.
Rect Rect::infinite() { return Rect(-kHuge, -kHuge, 2 * kHuge, 2 * kHuge); }

// With a negative size the origin is the far edge: origin.x 10 and width -4 give minX 6 and maxX
// 10.
double Rect::minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
double Rect::maxX() const { return size.width < 0 ? origin.x : origin.x + size.width; }
// The raw size is used here, and its sign does not matter: 10 + (-4 / 2) gives 8, the middle of 6
// to 10.
double Rect::midX() const { return origin.x + size.width / 2; }
double Rect::minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }
double Rect::maxY() const { return size.height < 0 ? origin.y : origin.y + size.height; }
double Rect::midY() const { return origin.y + size.height / 2; }
double Rect::width() const { return std::fabs(size.width); }
double Rect::height() const { return std::fabs(size.height); }

bool Rect::isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }
bool Rect::isInfinite() const { return *this == infinite(); }

Rect Rect::standardized() const
{
    if (isNull())
        return *this;
    return Rect(minX(), minY(), width(), height());
}

Rect Rect::integral() const
{
    if (isNull())
        return *this;
    Rect r = standardized();
    // Example: (0.5, 1.2, 2, 1) gives x0 0, x1 ceil(2.5) = 3, y0 1, y1 ceil(2.2) = 3, so the
    // result is (0, 1, 3, 2).
    double x0 = std::floor(r.minX()), y0 = std::floor(r.minY());
    double x1 = std::ceil(r.maxX()), y1 = std::ceil(r.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::insetBy(double dx, double dy) const
{
    if (isNull())
        return *this;
    Rect r = standardized();
    // A positive dx shrinks both sides. Width 10 with dx 6 leaves -2, which gives null rather than
    // a negative size.
    Rect out(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy);
    if (out.size.width < 0 || out.size.height < 0)
        return null();
    return out;
}

Rect Rect::insetBy(const EdgeInsets& e) const
{
    // Edge insets do not standardise: a rectangle made too small keeps its negative size.
    return Rect(origin.x + e.left, origin.y + e.top, size.width - e.left - e.right,
                size.height - e.top - e.bottom);
}

Rect Rect::offsetBy(double dx, double dy) const
{
    if (isNull())
        return *this;
    Rect r = standardized();
    return Rect(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}

Rect Rect::intersection(const Rect& other) const
{
    if (isNull() || other.isNull())
        return null();
    double x0 = std::max(minX(), other.minX()), y0 = std::max(minY(), other.minY());
    double x1 = std::min(maxX(), other.maxX()), y1 = std::min(maxY(), other.maxY());
    // Rectangles that only touch (x1 == x0) still give a zero-width rectangle, not null;
    // intersects then reports false because that rectangle is empty.
    if (x1 < x0 || y1 < y0)
        return null();
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::unionWith(const Rect& other) const
{
    if (isNull())
        return other.standardized();
    if (other.isNull())
        return standardized();
    double x0 = std::min(minX(), other.minX()), y0 = std::min(minY(), other.minY());
    double x1 = std::max(maxX(), other.maxX()), y1 = std::max(maxY(), other.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool Rect::intersects(const Rect& other) const
{
    Rect r = intersection(other);
    return !r.isNull() && !r.isEmpty();
}

bool Rect::contains(Point p) const
{
    if (isNull())
        return false;
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& other) const
{
    if (isNull() || other.isNull())
        return false;
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY()
        && other.maxY() <= maxY();
}

}
