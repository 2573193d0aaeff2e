#pragma once
// How drawing combines with what is already there; the platform's numbering.

namespace cg {

enum class BlendMode {
    normal = 0, multiply, screen, overlay, darken, lighten, colorDodge, colorBurn, softLight,
    hardLight, difference, exclusion, hue, saturation, color, luminosity,
    clear = 16, copy, sourceIn, sourceOut, sourceAtop, destinationOver, destinationIn,
    destinationOut, destinationAtop, XOR, plusDarker, plusLighter,
};

}
