#pragma once
// A width and a height; plain value. Negative sizes are kept as given, as the platform does.

namespace cg {

struct Size {
    double width = 0;
    double height = 0;

    constexpr Size() = default;
    constexpr Size(double width, double height) : width(width), height(height) {}
    constexpr bool operator==(const Size&) const = default;
};

}
