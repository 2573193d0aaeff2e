#include "platform/ui/backend/LayerNodeCache.h"

#include "platform/graphics/Context.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <typeinfo>
#include <cmath>
#include <utility>

namespace ui {

namespace {

// An owned reference to a render node.
class NodeRef {
public:
    NodeRef() = default;
    explicit NodeRef(GskRenderNode* node) : m_node(node) {}
    NodeRef(const NodeRef& other) : m_node(other.m_node ? gsk_render_node_ref(other.m_node) : nullptr) {}
    NodeRef(NodeRef&& other) noexcept : m_node(std::exchange(other.m_node, nullptr)) {}
    NodeRef& operator=(NodeRef other)
    {
        std::swap(m_node, other.m_node);
        return *this;
    }
    ~NodeRef()
    {
        if (m_node)
            gsk_render_node_unref(m_node);
    }
    GskRenderNode* get() const { return m_node; }
    GskRenderNode* release() { return std::exchange(m_node, nullptr); }
    explicit operator bool() const { return m_node != nullptr; }

private:
    GskRenderNode* m_node = nullptr;
};

graphene_rect_t toGraphene(const cg::Rect& r)
{
    return GRAPHENE_RECT_INIT(float(r.origin.x), float(r.origin.y), float(r.size.width), float(r.size.height));
}

GdkRGBA toRGBA(const cg::Color& c)
{
    auto clamp = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
    return {clamp(c.red), clamp(c.green), clamp(c.blue), clamp(c.alpha)};
}

GskRoundedRect rounded(const cg::Rect& r, double radius)
{
    GskRoundedRect rect;
    auto bounds = toGraphene(r);
    radius = std::max(0.0, std::min({radius, r.size.width / 2, r.size.height / 2}));
    gsk_rounded_rect_init_from_rect(&rect, &bounds, float(radius));
    return rect;
}

cg::Rect expanded(const cg::Rect& r, double dx, double dy)
{
    if (r.isNull())
        return r;
    return cg::Rect(r.origin.x - dx, r.origin.y - dy, r.size.width + 2 * dx, r.size.height + 2 * dy);
}

// `r` clamped into `bounds` edge by edge: their intersection where they meet, else the line of
// `bounds` nearest to `r`. A clipping layer that does not show yet thus hands its sublayers a
// place near what shows, and their margin reaches them as the layer's own does; a null
// intersection would hand them no margin at all, and a subtree kept for its margin would miss
// what it left out.
cg::Rect clampedInto(const cg::Rect& r, const cg::Rect& bounds)
{
    if (r.isNull() || bounds.isNull())
        return r.intersection(bounds);
    double x0 = std::clamp(r.minX(), bounds.minX(), bounds.maxX()), x1 = std::clamp(r.maxX(), bounds.minX(), bounds.maxX());
    double y0 = std::clamp(r.minY(), bounds.minY(), bounds.maxY()), y1 = std::clamp(r.maxY(), bounds.minY(), bounds.maxY());
    return cg::Rect(x0, y0, x1 - x0, y1 - y0);
}

bool within(const cg::Rect& inner, const cg::Rect& outer)
{
    return inner.isEmpty() || outer.contains(inner);
}

// Where a sublayer's bounds land in its superlayer's bounds: its position, its transform about
// the centre of its bounds, the bounds' origin (a scroll view's offset) taken off.
cg::AffineTransform placement(const Layer& layer)
{
    const cg::Rect& b = layer.bounds();
    cg::Point position = layer.presentationPosition();
    cg::AffineTransform t = layer.presentationTransform();
    double ox = -b.size.width / 2 - b.origin.x, oy = -b.size.height / 2 - b.origin.y;
    return {t.a, t.b, t.c, t.d, t.a * ox + t.c * oy + t.tx + position.x, t.b * ox + t.d * oy + t.ty + position.y};
}

NodeRef placed(const NodeRef& inner, const cg::AffineTransform& m, double opacity)
{
    NodeRef node = inner;
    if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1) {
        if (m.tx != 0 || m.ty != 0) {
            graphene_point_t offset = GRAPHENE_POINT_INIT(float(m.tx), float(m.ty));
            GskTransform* transform = gsk_transform_translate(nullptr, &offset);
            node = NodeRef(gsk_transform_node_new(node.get(), transform));
            gsk_transform_unref(transform);
        }
    } else {
        // Built from 2D steps (a matrix given whole is not known to be 2D, and cairo then draws
        // nothing of it): the linear part as a turn, a scale and a shear (its QR decomposition).
        double r11 = std::hypot(m.a, m.b);
        if (r11 == 0 || m.a * m.d - m.b * m.c == 0)
            return {}; // squashed flat: nothing shows
        double angle = std::atan2(m.b, m.a);
        double r12 = (m.a * m.c + m.b * m.d) / r11, r22 = (m.a * m.d - m.b * m.c) / r11;
        graphene_point_t offset = GRAPHENE_POINT_INIT(float(m.tx), float(m.ty));
        GskTransform* transform = gsk_transform_translate(nullptr, &offset);
        if (angle != 0)
            transform = gsk_transform_rotate(transform, float(angle * 180 / M_PI));
        if (r11 != 1 || r22 != 1)
            transform = gsk_transform_scale(transform, float(r11), float(r22));
        if (r12 != 0)
            transform = gsk_transform_skew(transform, float(std::atan(r12 / r11) * 180 / M_PI), 0);
        node = NodeRef(gsk_transform_node_new(node.get(), transform));
        gsk_transform_unref(transform);
    }
    if (opacity < 1)
        node = NodeRef(gsk_opacity_node_new(node.get(), float(opacity)));
    return node;
}

NodeRef container(const std::vector<NodeRef>& parts, bool always = false)
{
    if (parts.empty() && !always)
        return {};
    if (parts.size() == 1 && !always)
        return parts.front();
    std::vector<GskRenderNode*> nodes;
    for (auto& part : parts)
        nodes.push_back(part.get());
    return NodeRef(gsk_container_node_new(nodes.data(), guint(nodes.size())));
}

} // namespace

struct LayerNodeCache::Entry {
    const Layer* layer = nullptr;
    std::uint64_t treeVersion = 0;
    std::uint64_t contentVersion = 0;
    NodeRef inner; // the whole subtree in the layer's bounds' coordinates; none when nothing shows
    NodeRef content; // the layer's own drawing
    cg::Rect contentArea; // what the drawing covers, when only a part of a large layer was drawn
    bool contentWhole = true;
    // The visible rectangles (the layer's coordinates) for which `inner` is complete: all of them
    // unless something was left out for lying far outside the window.
    cg::Rect cover;
    bool coversAll = true;
    std::vector<Entry> children;
};

LayerNodeCache::LayerNodeCache()
{
    // GSK registers its node types on the first ask for one; without a display nothing else asks.
    g_type_ensure(GSK_TYPE_CONTAINER_NODE);
}
LayerNodeCache::~LayerNodeCache() = default;

GskRenderNode* LayerNodeCache::frame(Window& window, double scale)
{
    window.layoutIfNeeded();
    if (scale != m_scale)
        m_root.reset(); // every picture would be drawn at the old density
    m_scale = scale;
    m_viewport = window.bounds().size;
    m_subtreesBuilt = 0;
    m_contentsDrawn = 0;
    const Layer& root = *window.layer();
    if (root.isHidden() || root.presentationOpacity() <= 0) {
        m_root.reset();
        return nullptr;
    }
    // The window is drawn at its own origin, whatever its place on the screen.
    cg::AffineTransform m = placement(root);
    cg::Rect f = window.frame();
    m.tx -= f.origin.x;
    m.ty -= f.origin.y;
    cg::Rect visible = m.inverted().apply(cg::Rect(cg::Point(), m_viewport));
    auto entry = std::make_unique<Entry>(build(root, visible, m_root.get()));
    m_root = std::move(entry);
    if (!m_root->inner)
        return nullptr;
    return placed(m_root->inner, m, root.presentationOpacity()).release();
}

LayerNodeCache::Entry LayerNodeCache::build(const Layer& layer, const cg::Rect& visible, Entry* old)
{
    if (old && old->layer == &layer && old->treeVersion == layer.treeVersion()
        && (old->coversAll || within(visible, old->cover)))
        return std::move(*old);

    ++m_subtreesBuilt;
    Entry entry;
    entry.layer = &layer;
    entry.treeVersion = layer.treeVersion();
    entry.contentVersion = layer.contentVersion();
    const cg::Rect& bounds = layer.bounds();
    // What is decided by the window's place is decided for a margin of a window around it, so
    // scrolling within that margin finds the subtree complete.
    const cg::Rect reach = expanded(visible, m_viewport.width, m_viewport.height);
    entry.cover = reach;

    for (const auto& sublayer : layer.sublayers())
        if (dynamic_cast<const VisualEffectView*>(sublayer->view())) {
            // A blur reads the pixels under it, which a node of its own cannot: the layer
            // holding it is drawn whole into one picture.
            drawWhole(layer, entry);
            return entry;
        }

    std::vector<NodeRef> parts;
    double radius = layer.presentationCornerRadius();
    if (auto& background = layer.backgroundColor(); background && background->alpha > 0) {
        GdkRGBA rgba = toRGBA(*background);
        auto rect = toGraphene(bounds);
        NodeRef fill(gsk_color_node_new(&rgba, &rect));
        if (radius > 0) {
            GskRoundedRect clip = rounded(bounds, radius);
            fill = NodeRef(gsk_rounded_clip_node_new(fill.get(), &clip));
        }
        parts.push_back(std::move(fill));
    }

    // Only a layer far larger than the window (a long text in a scrolled row) is drawn in part.
    const cg::Rect inside = layer.masksToBounds() ? clampedInto(visible, bounds) : visible;
    bool whole = bounds.size.width <= 3 * m_viewport.width && bounds.size.height <= 3 * m_viewport.height;
    if (old && old->layer == &layer && old->contentVersion == layer.contentVersion()
        && (old->contentWhole || within(inside.intersection(bounds), old->contentArea))) {
        entry.content = std::move(old->content);
        entry.contentArea = old->contentArea;
        entry.contentWhole = old->contentWhole;
    } else {
        drawContent(layer, whole ? bounds : reach.intersection(bounds), entry);
        entry.contentWhole = whole;
    }
    if (!entry.contentWhole)
        entry.coversAll = false;

    // A layer with sublayers keeps its containers even when they hold one node or none, so a
    // sublayer that hides or shows changes a container's list, not the kind of node around it.
    std::vector<NodeRef> clipped;
    if (entry.content)
        clipped.push_back(entry.content);
    const cg::Rect childReach = layer.masksToBounds() ? reach.intersection(bounds) : reach;
    for (const auto& sublayer : layer.sublayers()) {
        double opacity = sublayer->presentationOpacity();
        if (sublayer->isHidden() || opacity <= 0)
            continue;
        cg::AffineTransform m = placement(*sublayer);
        // As the cairo renderer does: a layer that cannot reach out of its bounds is left out
        // when its bounds lie outside what can show.
        if ((sublayer->masksToBounds() || sublayer->sublayers().empty())
            && !m.apply(sublayer->bounds()).intersects(childReach)) {
            entry.coversAll = false;
            continue;
        }
        Entry* previous = nullptr;
        if (old)
            for (auto& candidate : old->children)
                if (candidate.layer == sublayer.get()) {
                    previous = &candidate;
                    break;
                }
        cg::Rect sublayerVisible = inside.isNull() ? inside : m.inverted().apply(inside);
        Entry child = build(*sublayer, sublayerVisible, previous);
        if (!child.coversAll)
            entry.coversAll = false;
        if (child.inner)
            if (NodeRef node = placed(child.inner, m, opacity))
                clipped.push_back(std::move(node));
        entry.children.push_back(std::move(child));
    }
    const bool hasSublayers = !layer.sublayers().empty();
    if (!clipped.empty() || hasSublayers) {
        NodeRef inner = container(clipped, hasSublayers);
        if (layer.masksToBounds()) {
            if (radius > 0) {
                GskRoundedRect clip = rounded(bounds, radius);
                inner = NodeRef(gsk_rounded_clip_node_new(inner.get(), &clip));
            } else {
                auto clip = toGraphene(bounds);
                inner = NodeRef(gsk_clip_node_new(inner.get(), &clip));
            }
        }
        parts.push_back(std::move(inner));
    }

    if (double border = layer.borderWidth(); border > 0 && layer.borderColor().alpha > 0) {
        GskRoundedRect outline = rounded(bounds, radius);
        float widths[4] = {float(border), float(border), float(border), float(border)};
        GdkRGBA rgba = toRGBA(layer.borderColor());
        GdkRGBA colors[4] = {rgba, rgba, rgba, rgba};
        parts.push_back(NodeRef(gsk_border_node_new(&outline, widths, colors)));
    }
    entry.inner = container(parts, hasSublayers);
    return entry;
}

void LayerNodeCache::drawContent(const Layer& layer, const cg::Rect& area, Entry& entry)
{
    entry.content = NodeRef();
    entry.contentArea = area;
    if (area.isEmpty())
        return;
    if (!layer.view() && typeid(layer) == typeid(Layer))
        return; // a plain layer has no drawing of its own
    // Recorded first, so that a layer that draws nothing gets no node and one that draws a little
    // (a scroll indicator over a whole table) gets a node, and later a texture, of that little.
    cairo_rectangle_t extents {area.origin.x, area.origin.y, area.size.width, area.size.height};
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    cairo_t* cr = cairo_create(recording);
    {
        auto context = cg::Context::wrap(cr, m_scale);
        cg::pushContext(context);
        context->saveGState();
        const_cast<Layer&>(layer).drawInContext(*context);
        context->restoreGState();
        cg::popContext();
    }
    cairo_destroy(cr);
    double x = 0, y = 0, width = 0, height = 0;
    cairo_recording_surface_ink_extents(recording, &x, &y, &width, &height);
    if (width > 0 && height > 0) {
        cg::Rect ink = cg::Rect(std::floor(x), std::floor(y), std::ceil(x + width) - std::floor(x),
            std::ceil(y + height) - std::floor(y)).intersection(area);
        if (!ink.isEmpty()) {
            auto rect = toGraphene(ink);
            GskRenderNode* node = gsk_cairo_node_new(&rect);
            cairo_t* target = gsk_cairo_node_get_draw_context(node);
            cairo_set_source_surface(target, recording, 0, 0);
            cairo_paint(target);
            cairo_destroy(target);
            entry.content = NodeRef(node);
            ++m_contentsDrawn;
        }
    }
    cairo_surface_destroy(recording);
}

void LayerNodeCache::drawWhole(const Layer& layer, Entry& entry)
{
    const cg::Rect& bounds = layer.bounds();
    int width = int(std::ceil(bounds.size.width * m_scale)), height = int(std::ceil(bounds.size.height * m_scale));
    if (width <= 0 || height <= 0)
        return;
    ++m_contentsDrawn;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_set_device_scale(surface, m_scale, m_scale);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, -bounds.origin.x, -bounds.origin.y);
    {
        auto context = cg::Context::wrap(cr, m_scale);
        cg::pushContext(context);
        Renderer renderer(cr, *context);
        renderer.renderContents(layer);
        cg::popContext();
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    GBytes* bytes = g_bytes_new(cairo_image_surface_get_data(surface),
        size_t(cairo_image_surface_get_stride(surface)) * size_t(height));
    GdkTexture* texture = gdk_memory_texture_new(width, height, GDK_MEMORY_DEFAULT, bytes,
        size_t(cairo_image_surface_get_stride(surface)));
    g_bytes_unref(bytes);
    cairo_surface_destroy(surface);
    auto rect = toGraphene(bounds);
    entry.inner = NodeRef(gsk_texture_node_new(texture, &rect));
    g_object_unref(texture);
}

}
