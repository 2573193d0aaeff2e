#pragma once
// Declarations of the graphics module (namespace cg): geometry, colours, images, drawing, text.

namespace cg {

struct Point;
struct Size;
struct Rect;
struct EdgeInsets;
struct AffineTransform;
struct Color;
class Bitmap;
class Image;
class Context;
class BezierPath;
class Font;
struct TextAttributes;
struct ParagraphStyle;
struct TextRange;
class AttributedString;
class TextLayout;
enum class BlendMode;
enum class ImageOrientation;
enum class TextAlignment;
enum class LineBreakMode;

}
