#pragma once
// Insets from the four edges of a rectangle; plain value.

namespace cg {

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    constexpr EdgeInsets() = default;
    constexpr EdgeInsets(double top, double left, double bottom, double right)
        : top(top), left(left), bottom(bottom), right(right) {}
    constexpr bool operator==(const EdgeInsets&) const = default;
};

}
