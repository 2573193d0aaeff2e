#pragma once
// Draws a layer tree into a cairo_t whose user space is the root's superlayer coordinates:
// background with rounded corners, the layer's own content, its sublayers in order (clipped to
// the rounded bounds when the layer masks), then the border on top, all at the layer's
// presentation opacity and transform. Layers wholly outside the clip are skipped. Main thread.

#include <memory>

typedef struct _cairo cairo_t;

namespace cg {
class Context;
}

namespace ui {

class Layer;

class Renderer {
public:
    // `context` wraps `cr`; views draw their content through it.
    Renderer(cairo_t* cr, cg::Context& context) : m_cr(cr), m_context(context) {}
    void renderLayer(const Layer& layer);
    // The layer in its own bounds' coordinates, without its placement and opacity.
    void renderContents(const Layer& layer);

    // Counts of the last pass, for tests and figures.
    int layersDrawn() const { return m_layersDrawn; }
    int layersSkipped() const { return m_layersSkipped; }

private:
    void pathRoundedRect(double x, double y, double width, double height, double radius);
    cairo_t* m_cr;
    cg::Context& m_context;
    int m_layersDrawn = 0;
    int m_layersSkipped = 0;
};

}
