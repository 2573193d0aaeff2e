#pragma once
// What a renderer has to draw again between two frames of render nodes, by the rules GSK
// compares frames with: a node shared by both frames costs nothing; a container, transform,
// clip or opacity node with the same parameters costs what its children cost; a colour or
// border with the same looks costs nothing; any other difference costs the bounds of both.
// GTK keeps its own comparison private, so tests and figures read it from here. Main thread.

#include "platform/graphics/Rect.h"

#include <vector>

typedef struct _GskRenderNode GskRenderNode;

namespace ui {

class RenderNodeDiff {
public:
    // The rectangles (in the frames' coordinates) that change from `before` to `after`.
    static std::vector<cg::Rect> changedRects(GskRenderNode* before, GskRenderNode* after);
    // Their union; a null rectangle when nothing changes.
    static cg::Rect changedArea(GskRenderNode* before, GskRenderNode* after);
};

}
