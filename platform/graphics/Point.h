#pragma once
// A point in a plane of doubles; plain value.

namespace cg {

struct Point {
    double x = 0;
    double y = 0;

    constexpr Point() = default;
    constexpr Point(double x, double y) : x(x), y(y) {}
    constexpr bool operator==(const Point&) const = default;
};

}
