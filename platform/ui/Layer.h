#pragma once
// A rectangle of the drawn tree: its geometry in its superlayer, its looks (background, rounded
// corners, border, masking, opacity) and its sublayers, drawn in order above its own content.
// Every view is backed by one layer and a subview's layer is a sublayer of its superview's, so
// plain layers (a player layer) can sit between subviews. A superlayer owns its sublayers.
// Animations added to a layer change only what is drawn (the presentation), never the model
// values, and are driven by the main run loop. Main thread only.

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Rect.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cg {
class Context;
}

namespace ui {

class Animation;
class View;

class Layer : public std::enable_shared_from_this<Layer> {
public:
    static std::shared_ptr<Layer> make();
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // Geometry. The frame is derived from position, bounds and transform (the transform turns
    // the bounds about the position); setting it keeps the transform.
    cg::Rect frame() const;
    void setFrame(const cg::Rect& frame);
    const cg::Rect& bounds() const { return m_bounds; }
    void setBounds(const cg::Rect& bounds);
    cg::Point position() const { return m_position; }
    void setPosition(cg::Point position);
    const cg::AffineTransform& affineTransform() const { return m_transform; }
    void setAffineTransform(const cg::AffineTransform& transform);

    // Looks.
    const std::optional<cg::Color>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<cg::Color> color);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    const cg::Color& borderColor() const { return m_borderColor; }
    void setBorderColor(const cg::Color& color);
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks);
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);

    // The tree.
    std::shared_ptr<Layer> superlayer() const { return m_superlayer.lock(); }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return m_sublayers; }
    void addSublayer(const std::shared_ptr<Layer>& layer);
    // `index` past the end appends.
    void insertSublayer(const std::shared_ptr<Layer>& layer, size_t index);
    void insertSublayerAbove(const std::shared_ptr<Layer>& layer, const Layer* sibling);
    void insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling);
    void removeFromSuperlayer();
    // The view this layer backs, if any.
    View* view() const { return m_view; }

    // Content: a plain layer draws nothing of its own; a view's layer asks its view.
    virtual void drawInContext(cg::Context& context);
    // Asks the window the layer is shown in to draw again at the end of this run-loop turn; the
    // layer's own content is drawn anew.
    void setNeedsDisplay();
    // An animation moved what is drawn: the frame is drawn again, the content is kept.
    void setNeedsPresentationUpdate();

    // Change counts for backends that keep what they drew of a layer: `contentVersion` moves when
    // the layer's own drawing may differ, `treeVersion` when anything drawn inside its bounds
    // (looks, sublayers and their placement, any descendant) may differ. Both only grow.
    std::uint64_t contentVersion() const { return m_contentVersion; }
    std::uint64_t treeVersion() const { return m_treeVersion; }

    // Animations, by key; adding under a key in use replaces the one there.
    void addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key);
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    std::shared_ptr<Animation> animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    // What is drawn now: the model values with the running animations applied.
    double presentationOpacity() const;
    cg::AffineTransform presentationTransform() const;
    double presentationCornerRadius() const;
    cg::Point presentationPosition() const;
    // Advances the animations to `time` (the animator's clock); false once none is left.
    bool advanceAnimations(double time);

protected:
    Layer();

private:
    friend class View;
    std::optional<double> animatedValue(const std::string& keyPath) const;
    // What a change touches: the layer's drawing, its looks inside its bounds, or only where and
    // how its superlayer places it. Each asks the window for a frame.
    void contentChanged();
    void looksChanged();
    void placementChanged();
    void requestFrame();

    cg::Point m_position;
    cg::Rect m_bounds;
    cg::AffineTransform m_transform;
    std::optional<cg::Color> m_backgroundColor;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    cg::Color m_borderColor = cg::Color::blackColor();
    bool m_masksToBounds = false;
    double m_opacity = 1;
    bool m_hidden = false;

    std::weak_ptr<Layer> m_superlayer;
    std::vector<std::shared_ptr<Layer>> m_sublayers;
    View* m_view = nullptr; // set by the view that owns this layer, cleared when it goes

    std::uint64_t m_contentVersion;
    std::uint64_t m_treeVersion;

    std::vector<std::pair<std::string, std::shared_ptr<Animation>>> m_animations;
    double m_animationTime = 0;
};

}
