/*
 * Finds the frame rectangles that differ between two render node trees. Diff::compare walks both
 * trees together and descends through container, transform, opacity and clip nodes whose
 * parameters match. Wherever nodes differ or cannot be compared, it records the bounds of both,
 * mapped into frame coordinates by the transform built up on the way down. changedRects returns
 * these rectangles as found, overlaps included, and changedArea folds them into one.
 */
#include "platform/ui/backend/RenderNodeDiff.h"

#include "platform/graphics/AffineTransform.h"

#include <gtk/gtk.h>

#include <cstring>

namespace ui {

namespace {

class Diff {
public:
    std::vector<cg::Rect> rects;

    // `toFrame` maps the coordinates of `a` and `b` into the top frame. It starts as the identity
    // and grows at each matching transform node.
    void compare(GskRenderNode* a, GskRenderNode* b, const cg::AffineTransform& toFrame)
    {
        // The same node in both frames, including both null, costs nothing, whatever it holds.
        if (a == b)
            return;
        // A node on one side only, or two nodes of different kinds, costs both bounds; whole skips
        // the null side.
        if (!a || !b || gsk_render_node_get_node_type(a) != gsk_render_node_get_node_type(b)) {
            whole(a, toFrame);
            whole(b, toFrame);
            return;
        }
        switch (gsk_render_node_get_node_type(a)) {
        case GSK_CONTAINER_NODE:
            children(a, b, toFrame);
            return;
        case GSK_TRANSFORM_NODE: {
            GskTransform* ta = gsk_transform_node_get_transform(a);
            GskTransform* tb = gsk_transform_node_get_transform(b);
            float xx, yx, xy, yy, dx, dy;
            // Unequal transforms, or ones below the 2D category, cannot be descended with one
            // affine matrix. Both nodes then cost their bounds in the outer coordinates.
            if (!gsk_transform_equal(ta, tb) || gsk_transform_get_category(ta) < GSK_TRANSFORM_CATEGORY_2D)
                break;
            gsk_transform_to_2d(ta, &xx, &yx, &xy, &yy, &dx, &dy);
            // The node's 2D matrix is combined with `toFrame`, so the children's bounds land in
            // frame coordinates.
            compare(gsk_transform_node_get_child(a), gsk_transform_node_get_child(b),
                cg::AffineTransform(xx, yx, xy, yy, dx, dy).concat(toFrame));
            return;
        }
        case GSK_OPACITY_NODE:
            // A changed opacity alters every pixel of the child, so the whole of both nodes is
            // recorded.
            if (gsk_opacity_node_get_opacity(a) != gsk_opacity_node_get_opacity(b))
                break;
            compare(gsk_opacity_node_get_child(a), gsk_opacity_node_get_child(b), toFrame);
            return;
        case GSK_CLIP_NODE:
            if (!graphene_rect_equal(gsk_clip_node_get_clip(a), gsk_clip_node_get_clip(b)))
                break;
            compare(gsk_clip_node_get_child(a), gsk_clip_node_get_child(b), toFrame);
            return;
        case GSK_ROUNDED_CLIP_NODE:
            // The rounded rectangles are compared byte for byte, bounds and all four corner sizes
            // together.
            if (std::memcmp(gsk_rounded_clip_node_get_clip(a), gsk_rounded_clip_node_get_clip(b), sizeof(GskRoundedRect)) != 0)
                break;
            compare(gsk_rounded_clip_node_get_child(a), gsk_rounded_clip_node_get_child(b), toFrame);
            return;
        case GSK_COLOR_NODE:
            if (sameBounds(a, b) && gdk_rgba_equal(gsk_color_node_get_color(a), gsk_color_node_get_color(b)))
                return;
            break;
        case GSK_BORDER_NODE:
            if (std::memcmp(gsk_border_node_get_outline(a), gsk_border_node_get_outline(b), sizeof(GskRoundedRect)) == 0
                && std::memcmp(gsk_border_node_get_widths(a), gsk_border_node_get_widths(b), 4 * sizeof(float)) == 0
                && std::memcmp(gsk_border_node_get_colors(a), gsk_border_node_get_colors(b), 4 * sizeof(GdkRGBA)) == 0)
                return;
            break;
        case GSK_TEXTURE_NODE:
            // Textures match only as the same object in the same bounds; equal pixels in a new
            // texture still cost both bounds.
            if (sameBounds(a, b) && gsk_texture_node_get_texture(a) == gsk_texture_node_get_texture(b))
                return;
            break;
        default:
            break; // a picture drawn anew (cairo) differs wherever it lies
        }
        // Every case that breaks out of the switch lands here.
        whole(a, toFrame);
        whole(b, toFrame);
    }

private:
    static bool sameBounds(GskRenderNode* a, GskRenderNode* b)
    {
        graphene_rect_t ra, rb;
        gsk_render_node_get_bounds(a, &ra);
        gsk_render_node_get_bounds(b, &rb);
        return graphene_rect_equal(&ra, &rb);
    }

    void whole(GskRenderNode* node, const cg::AffineTransform& toFrame)
    {
        if (!node)
            return;
        graphene_rect_t r;
        gsk_render_node_get_bounds(node, &r);
        rects.push_back(toFrame.apply(cg::Rect(r.origin.x, r.origin.y, r.size.width, r.size.height)));
    }

    // Children kept in both frames cost nothing; the others are compared in order with the
    // unmatched ones of the same kind, and what is left over on either side costs its bounds.
    void children(GskRenderNode* a, GskRenderNode* b, const cg::AffineTransform& toFrame)
    {
        guint na = gsk_container_node_get_n_children(a), nb = gsk_container_node_get_n_children(b);
        std::vector<GskRenderNode*> before, after;
        for (guint i = 0; i < na; ++i)
            before.push_back(gsk_container_node_get_child(a, i));
        for (guint i = 0; i < nb; ++i)
            after.push_back(gsk_container_node_get_child(b, i));
        std::vector<bool> keptBefore(na), keptAfter(nb);
        // The first pass pairs each old child with the first unpaired identical pointer among the
        // new ones. For before [A, B, C] and after [A, C2, B], A and B are kept and only C is left
        // to compare.
        for (guint i = 0; i < na; ++i)
            for (guint j = 0; j < nb; ++j)
                if (!keptAfter[j] && before[i] == after[j]) {
                    keptBefore[i] = keptAfter[j] = true;
                    break;
                }
        guint j = 0;
        for (guint i = 0; i < na; ++i) {
            if (keptBefore[i])
                continue;
            // `j` only moves forward past kept new children, so unmatched children are paired in
            // order. In the example, C meets C2 at index 1 and is compared with it when both are
            // the same kind.
            while (j < nb && keptAfter[j])
                ++j;
            if (j < nb && gsk_render_node_get_node_type(before[i]) == gsk_render_node_get_node_type(after[j])) {
                compare(before[i], after[j], toFrame);
                keptAfter[j] = true;
            } else {
                // On a kind mismatch `j` stays put, so the next unmatched old child may still pair
                // with after[j].
                whole(before[i], toFrame);
            }
        }
        // New children left unpaired cost their bounds.
        for (guint k = 0; k < nb; ++k)
            if (!keptAfter[k])
                whole(after[k], toFrame);
    }
};

}

std::vector<cg::Rect> RenderNodeDiff::changedRects(GskRenderNode* before, GskRenderNode* after)
{
    Diff diff;
    diff.compare(before, after, cg::AffineTransform());
    return diff.rects;
}

cg::Rect RenderNodeDiff::changedArea(GskRenderNode* before, GskRenderNode* after)
{
    // Starting from a null rectangle, the first change replaces it and later ones are unioned in.
    // With no change the result stays null.
    cg::Rect area = cg::Rect::null();
    for (auto& rect : changedRects(before, after))
        area = area.isNull() ? rect : area.unionWith(rect);
    return area;
}

}
