#pragma once
// A rectangle: origin and size, with the platform's helpers. Plain value.
// The edge helpers read the standardised rectangle (negative sizes flipped); the null rectangle
// (what an empty intersection gives) has an infinite origin and reports isNull().

#include "platform/graphics/EdgeInsets.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Size.h"

namespace cg {

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point origin, Size size) : origin(origin), size(size) {}
    constexpr Rect(double x, double y, double width, double height)
        : origin(x, y), size(width, height) {}
    constexpr bool operator==(const Rect&) const = default;

    static Rect zero() { return {}; }
    static Rect null();
    static Rect infinite();

    double minX() const;
    double midX() const;
    double maxX() const;
    double minY() const;
    double midY() const;
    double maxY() const;
    double width() const;   // absolute width
    double height() const;  // absolute height

    bool isNull() const;
    bool isEmpty() const;  // null, or no area
    bool isInfinite() const;

    Rect standardized() const;
    Rect integral() const;  // smallest rectangle of whole numbers that holds this one
    Rect insetBy(double dx, double dy) const;
    Rect insetBy(const EdgeInsets& insets) const;
    Rect offsetBy(double dx, double dy) const;
    Rect intersection(const Rect& other) const;
    Rect unionWith(const Rect& other) const;
    bool intersects(const Rect& other) const;
    // Half-open: a point on the max edges lies outside.
    bool contains(Point point) const;
    bool contains(const Rect& other) const;
    Point center() const { return {midX(), midY()}; }
};

}
