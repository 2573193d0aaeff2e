#pragma once
// A 2-D affine transform as the platform writes it: x' = a x + c y + tx, y' = b x + d y + ty.
// Plain value. The "translated/scaled/rotated" helpers apply the new step first and then this
// transform, as the platform's Translate/Scale/Rotate do. Rotation angles are in radians.

#include "platform/graphics/Rect.h"

namespace cg {

struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    constexpr AffineTransform() = default;
    constexpr AffineTransform(double a, double b, double c, double d, double tx, double ty)
        : a(a), b(b), c(c), d(d), tx(tx), ty(ty) {}
    constexpr bool operator==(const AffineTransform&) const = default;

    static constexpr AffineTransform identity() { return {}; }
    static AffineTransform makeTranslation(double tx, double ty);
    static AffineTransform makeScale(double sx, double sy);
    static AffineTransform makeRotation(double angle);

    bool isIdentity() const { return *this == identity(); }

    AffineTransform translated(double tx, double ty) const;
    AffineTransform scaled(double sx, double sy) const;
    AffineTransform rotated(double angle) const;
    // This transform followed by `then`.
    AffineTransform concat(const AffineTransform& then) const;
    // A transform that cannot be inverted (zero determinant) comes back unchanged.
    AffineTransform inverted() const;

    Point apply(Point p) const;
    Size apply(Size s) const;  // no translation
    Rect apply(const Rect& r) const;  // bounding box of the four transformed corners
};

}
