#pragma once
// Declarations of the graphics module (namespace cg): geometry, colours, images, drawing, text.

namespace cg {

struct Point;
struct Size;
struct Rect;
struct EdgeInsets;
struct AffineTransform;
struct Color;

}
