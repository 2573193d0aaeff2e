#pragma once
// The view tree as GSK render nodes for the desktop window. Each layer keeps the nodes it was
// drawn into (its own drawing as a cairo node, its whole subtree) while neither it nor anything
// inside it changed, so consecutive frames share every unchanged node: GTK's comparison of the
// two frames redraws only what changed, and a kept picture is not rasterised or uploaded again.
// A caret that blinks or a spinner that turns changes its own small layer and nothing else.
// Main thread.

#include "platform/graphics/Rect.h"

#include <cstdint>
#include <memory>
#include <vector>

typedef struct _GskRenderNode GskRenderNode;

namespace ui {

class Layer;
class Window;

class LayerNodeCache {
public:
    LayerNodeCache();
    ~LayerNodeCache();
    LayerNodeCache(const LayerNodeCache&) = delete;
    LayerNodeCache& operator=(const LayerNodeCache&) = delete;

    // The window's tree laid out and turned into one node in the window's coordinates (a new
    // reference; none when nothing shows). `scale`: device pixels a point.
    GskRenderNode* frame(Window& window, double scale);

    // Of the last frame: layers whose subtree node was made again, and layers drawn again.
    int subtreesBuilt() const { return m_subtreesBuilt; }
    int contentsDrawn() const { return m_contentsDrawn; }

private:
    struct Entry;
    Entry build(const Layer& layer, const cg::Rect& visible, Entry* old);
    void drawContent(const Layer& layer, const cg::Rect& area, Entry& entry);
    void drawWhole(const Layer& layer, Entry& entry);

    std::unique_ptr<Entry> m_root;
    double m_scale = 0;
    cg::Size m_viewport;
    int m_subtreesBuilt = 0;
    int m_contentsDrawn = 0;
};

}
