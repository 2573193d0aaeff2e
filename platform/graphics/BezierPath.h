#pragma once
// A path of lines, curves and arcs with its line width; a value, drawn into the current context
// (see GraphicsContext.h) or added to any context. Main thread when it draws.

#include "platform/graphics/BlendMode.h"
#include "platform/graphics/Rect.h"

#include <vector>

typedef struct _cairo cairo_t;

namespace cg {

class BezierPath {
public:
    static BezierPath bezierPath() { return {}; }
    static BezierPath bezierPathWithRect(const Rect& rect);
    static BezierPath bezierPathWithOvalInRect(const Rect& rect);
    // Corner radius kept to at most half the shorter side.
    static BezierPath bezierPathWithRoundedRect(const Rect& rect, double cornerRadius);

    void moveToPoint(Point p);
    void addLineToPoint(Point p);
    void addCurveToPoint(Point end, Point control1, Point control2);
    // Angles in radians from the x axis, towards the y axis when clockwise.
    void addArcWithCenter(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void closePath();
    void appendPath(const BezierPath& other);
    void removeAllPoints() { m_elements.clear(); }

    bool isEmpty() const { return m_elements.empty(); }
    Rect bounds() const;  // control-point box; null when empty
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }

    // In the current context.
    void fill() const;
    void fillWithBlendMode(BlendMode mode, double alpha) const;
    void stroke() const;
    void addClip() const;

    void appendTo(cairo_t* cr) const;

private:
    enum class Kind { move, line, curve, arc, close };
    struct Element {
        Kind kind;
        Point p[3];
        double radius = 0, start = 0, end = 0;
        bool clockwise = true;
    };
    std::vector<Element> m_elements;
    double m_lineWidth = 1;
};

}
