#pragma once
// A drawing context over Cairo: a bitmap of its own or a cairo_t lent by the view layer.
// One thread at a time (the one that made it). Drawing never fails loudly: a context whose
// bitmap could not be made draws nothing and yields no image.
//
// Coordinates: a bitmap context (makeBitmap) has its origin at the bottom left with y up, one
// unit a pixel; an image context (makeImage) and a lent cairo_t have their origin at the top left
// with y down, in points. drawImage() places a bitmap's top row at the rectangle's maxY, so it
// shows upright in a bitmap context and upside down in a top-left one, as on the platform;
// Image::drawInRect() is the upright way in top-left contexts.

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BlendMode.h"
#include "platform/graphics/Color.h"

#include <memory>

typedef struct _cairo cairo_t;

namespace cg {

class BezierPath;

enum class LineCap { butt = 0, round = 1, square = 2 };
enum class LineJoin { miter = 0, round = 1, bevel = 2 };

class Context {
public:
    static std::shared_ptr<Context> makeBitmap(int pixelsWide, int pixelsHigh, bool opaque = false);
    // scale 0 means the main screen's scale (1 here).
    static std::shared_ptr<Context> makeImage(Size size, bool opaque, double scale);
    // Draws into `cr` from its current state; the caller keeps ownership, `scale` is the
    // device pixels per point the caller's surface has (for crisp lines and text).
    static std::shared_ptr<Context> wrap(cairo_t* cr, double scale = 1);

    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    cairo_t* cairo() const { return m_cr; }
    double scale() const { return m_scale; }
    Size size() const { return m_size; }  // points; zero for a lent cairo_t
    bool flipped() const { return m_yUp; }  // true for bitmap contexts

    void saveGState();
    void restoreGState();

    void translateCTM(double tx, double ty);
    void scaleCTM(double sx, double sy);
    void rotateCTM(double angle);
    void concatCTM(const AffineTransform& t);
    AffineTransform getCTM() const;  // user space to the context's base space

    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    void setLineWidth(double width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setAlpha(double alpha);
    void setBlendMode(BlendMode mode);
    BlendMode blendMode() const;

    void fillRect(const Rect& rect);
    void strokeRect(const Rect& rect);
    void clearRect(const Rect& rect);  // fully transparent, whatever the blend mode
    void fillEllipseInRect(const Rect& rect);
    void strokeEllipseInRect(const Rect& rect);

    // The current path is a BezierPath added with addPath() or built by the path calls below.
    void beginPath();
    void addPath(const BezierPath& path);
    void addRect(const Rect& rect);
    void moveToPoint(Point p);
    void addLineToPoint(Point p);
    void closePath();
    void fillPath(bool evenOdd = false);
    void strokePath();
    void clip(bool evenOdd = false);
    void clipToRect(const Rect& rect);

    // The whole bitmap stretched over `rect`.
    void drawImage(const Rect& rect, const std::shared_ptr<Bitmap>& bitmap);

    // Paints the cairo_t's current source through the clip with this state's blend mode and
    // alpha times `alpha`; for drawing code of the module (pictures, text) that sets a source.
    void drawSourceWithState(double alpha = 1);

    // A copy of the pixels drawn so far (bitmap and image contexts only).
    std::shared_ptr<Bitmap> makeImage() const;

    // Fill and stroke colours travel with the graphics state, like Cairo's source.
    const Color& fillColor() const;
    const Color& strokeColor() const;
    double alpha() const;

private:
    Context(cairo_t* cr, cairo_surface_t* surface, Size size, double scale, bool yUp, bool opaque);
    void paintWithState(bool fill, bool evenOdd);
    struct State;
    cairo_t* m_cr;
    cairo_surface_t* m_surface;
    Size m_size;
    double m_scale;
    bool m_yUp;
    bool m_opaque;
    AffineTransform m_base;
    std::unique_ptr<std::vector<State>> m_states;
};

}
