/*
 * Holds a layer's model geometry, looks, sublayers and animations, and turns each change into
 * version bumps and a request for the window to draw. Setters take one of three paths.
 * contentChanged() gives the layer a new content version and then runs looksChanged(), which
 * stamps one fresh tree version on the layer and every ancestor. placementChanged() runs
 * looksChanged() on the superlayer. Each path ends by walking to the root and asking its window,
 * if any, to display. Animations start on the shared animator's clock and are moved on by
 * advanceAnimations(); the presentation getters read them at the last time it was given.
 */
#include "platform/ui/Layer.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Animator.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cassert>

namespace ui {

namespace {
// One count for every layer, so a version is never met again, not even by a new layer that
// takes the place of a freed one.
std::uint64_t nextVersion()
{
    static std::uint64_t counter = 0;
    return ++counter;
}
}

// Both versions start at the same fresh number, so a new layer never matches anything a backend
// kept.
Layer::Layer() : m_contentVersion(nextVersion()), m_treeVersion(m_contentVersion) {}

std::shared_ptr<Layer> Layer::make()
{
    return detail::makeShared<Layer>();
}

Layer::~Layer()
{
    // Animations still attached are finished with false, the same flag removeAnimationForKey uses.
    for (auto& [key, animation] : m_animations)
        animation->finish(false);
}

cg::Rect Layer::frame() const
{
    // The bounds are centred on the position: bounds 100×50 at position (200, 100) with no
    // transform give the frame (150, 75, 100, 50), and a 2× scale gives (100, 50, 200, 100).
    cg::Rect local(-m_bounds.size.width / 2, -m_bounds.size.height / 2, m_bounds.size.width, m_bounds.size.height);
    if (!m_transform.isIdentity())
        local = m_transform.apply(local);
    return local.offsetBy(m_position.x, m_position.y);
}

void Layer::setFrame(const cg::Rect& frame)
{
    cg::Rect f = frame.standardized();
    m_position = {f.midX(), f.midY()};
    cg::Size size = f.size;
    if (!m_transform.isIdentity()) {
        // Undo the transform's scale so the drawn frame is the one asked for.
        cg::Size scale = m_transform.apply(cg::Size(1, 1));
        if (scale.width != 0)
            size.width /= std::abs(scale.width);
        if (scale.height != 0)
            size.height /= std::abs(scale.height);
    }
    // The bounds origin is kept. A new size redraws the content; a pure move only changes how the
    // superlayer places the layer.
    bool resized = size != m_bounds.size;
    m_bounds.size = size;
    if (resized)
        contentChanged();
    else
        placementChanged();
}

void Layer::setBounds(const cg::Rect& bounds)
{
    // Unchanged bounds bump no version but still ask for a frame.
    if (bounds == m_bounds) {
        requestFrame();
        return;
    }
    m_bounds = bounds;
    contentChanged();
}

void Layer::setPosition(cg::Point position)
{
    m_position = position;
    placementChanged();
}

void Layer::setAffineTransform(const cg::AffineTransform& transform)
{
    m_transform = transform;
    placementChanged();
}

void Layer::setBackgroundColor(std::optional<cg::Color> color)
{
    m_backgroundColor = color;
    looksChanged();
}

void Layer::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    looksChanged();
}

void Layer::setBorderWidth(double width)
{
    m_borderWidth = width;
    looksChanged();
}

void Layer::setBorderColor(const cg::Color& color)
{
    m_borderColor = color;
    looksChanged();
}

void Layer::setMasksToBounds(bool masks)
{
    m_masksToBounds = masks;
    looksChanged();
}

void Layer::setOpacity(double opacity)
{
    // Opacity and hiding change only how the superlayer composites this layer, so they are
    // placement changes.
    m_opacity = opacity;
    placementChanged();
}

void Layer::setHidden(bool hidden)
{
    m_hidden = hidden;
    placementChanged();
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer)
{
    insertSublayer(layer, m_sublayers.size());
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, size_t index)
{
    UI_ASSERT_MAIN_THREAD();
    assert(layer && layer.get() != this && "a layer cannot be its own sublayer");
    auto keep = layer; // removing it from its old superlayer must not free it
    // Inside the same superlayer, erasing the old slot shifts later ones down, so a later index is
    // lowered. E.g. [A, B, C] with A moved to 2: erasing gives [B, C], the index becomes 1, and
    // the result is [B, A, C].
    if (layer->superlayer().get() == this) {
        auto it = std::find(m_sublayers.begin(), m_sublayers.end(), layer);
        size_t old = size_t(it - m_sublayers.begin());
        m_sublayers.erase(it);
        if (index > old)
            --index;
    } else {
        layer->removeFromSuperlayer();
    }
    index = std::min(index, m_sublayers.size());
    m_sublayers.insert(m_sublayers.begin() + long(index), keep);
    // The weak back-link lets the sublayer reach this layer without owning it; looksChanged() then
    // stamps this layer and its ancestors.
    keep->m_superlayer = weak_from_this();
    looksChanged();
}

void Layer::insertSublayerAbove(const std::shared_ptr<Layer>& layer, const Layer* sibling)
{
    auto it = std::find_if(m_sublayers.begin(), m_sublayers.end(), [&](auto& l) { return l.get() == sibling; });
    // The sibling's slot is read before the move, and insertSublayer lowers it if the layer sat
    // below it. A missing sibling puts the layer on top.
    insertSublayer(layer, it == m_sublayers.end() ? m_sublayers.size() : size_t(it - m_sublayers.begin()) + 1);
}

void Layer::insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling)
{
    auto it = std::find_if(m_sublayers.begin(), m_sublayers.end(), [&](auto& l) { return l.get() == sibling; });
    // A missing sibling puts the layer at the bottom.
    insertSublayer(layer, it == m_sublayers.end() ? 0 : size_t(it - m_sublayers.begin()));
}

void Layer::removeFromSuperlayer()
{
    UI_ASSERT_MAIN_THREAD();
    auto super = superlayer();
    if (!super)
        return;
    // The superlayer is marked while it still holds this layer. self keeps this layer alive after
    // the list drops what may be its last owner.
    super->looksChanged();
    auto self = shared_from_this();
    auto& list = super->m_sublayers;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    m_superlayer.reset();
}

void Layer::drawInContext(cg::Context& context)
{
    if (m_view)
        m_view->draw(context, m_bounds);
}

void Layer::setNeedsDisplay()
{
    contentChanged();
}

void Layer::setNeedsPresentationUpdate()
{
    // An animation may move the layer, turn it, fade it or round its corners.
    looksChanged();
    placementChanged();
}

void Layer::contentChanged()
{
    m_contentVersion = nextVersion();
    looksChanged();
}

void Layer::looksChanged()
{
    std::uint64_t version = nextVersion();
    // One number covers the whole chain, so a backend can skip any subtree whose tree version
    // matches what it kept.
    for (Layer* layer = this; layer; layer = layer->m_superlayer.lock().get())
        layer->m_treeVersion = version;
    requestFrame();
}

void Layer::placementChanged()
{
    if (auto super = m_superlayer.lock())
        super->looksChanged();
    else
        requestFrame();
}

void Layer::requestFrame()
{
    const Layer* top = this;
    while (auto super = top->m_superlayer.lock())
        top = super.get();
    // Only a tree rooted at a Window's layer asks for drawing; a detached tree asks for nothing.
    if (top->m_view)
        if (auto* window = dynamic_cast<Window*>(top->m_view))
            window->setNeedsDisplayOfWindow();
}

void Layer::addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key)
{
    UI_ASSERT_MAIN_THREAD();
    // Any animation under the same key is finished first. The clock is read once, so the start
    // time and the presentation time agree.
    removeAnimationForKey(key);
    double now = Animator::shared().now();
    animation->start(now);
    m_animationTime = now;
    m_animations.emplace_back(key, animation);
    Animator::shared().track(shared_from_this());
    setNeedsPresentationUpdate();
}

void Layer::removeAnimationForKey(const std::string& key)
{
    auto it = std::find_if(m_animations.begin(), m_animations.end(), [&](auto& entry) { return entry.first == key; });
    if (it == m_animations.end())
        return;
    auto animation = it->second;
    m_animations.erase(it);
    animation->finish(false);
    setNeedsPresentationUpdate();
}

void Layer::removeAllAnimations()
{
    // The list is moved out before finishing, so anything finish() does to this layer's animations
    // cannot disturb the loop; clear() leaves the moved-from vector empty.
    auto animations = std::move(m_animations);
    m_animations.clear();
    for (auto& [key, animation] : animations)
        animation->finish(false);
    setNeedsPresentationUpdate();
}

std::shared_ptr<Animation> Layer::animationForKey(const std::string& key) const
{
    for (auto& [k, animation] : m_animations)
        if (k == key)
            return animation;
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const
{
    std::vector<std::string> keys;
    for (auto& entry : m_animations)
        keys.push_back(entry.first);
    return keys;
}

bool Layer::advanceAnimations(double time)
{
    m_animationTime = time;
    std::vector<std::shared_ptr<Animation>> finished;
    for (auto it = m_animations.begin(); it != m_animations.end();) {
        auto& animation = it->second;
        // Finished animations are collected and finished only after the loop, once the list is
        // settled. One that is not removed on completion stays in the list and holds its value.
        if (animation->isFinishedAtElapsed(time - animation->beginTime())) {
            finished.push_back(animation);
            if (animation->isRemovedOnCompletion()) {
                it = m_animations.erase(it);
                continue;
            }
        }
        ++it;
    }
    for (auto& animation : finished)
        animation->finish(true);
    // A held (filled) animation no longer changes, so it needs no more ticks.
    return std::any_of(m_animations.begin(), m_animations.end(), [&](auto& entry) {
        return !entry.second->isFinishedAtElapsed(time - entry.second->beginTime());
    });
}

std::optional<double> Layer::animatedValue(const std::string& keyPath) const
{
    std::optional<double> value;
    for (auto& [key, animation] : m_animations) {
        const auto& path = animation->keyPath();
        // A request for transform.rotation also takes animations on transform.rotation.z. Elapsed
        // time counts from the last advanced time, so values change only when advanceAnimations()
        // runs.
        if (path == keyPath || (keyPath == "transform.rotation" && path == "transform.rotation.z"))
            if (auto v = animation->valueAtElapsed(m_animationTime - animation->beginTime()))
                value = v; // the last added wins
    }
    return value;
}

double Layer::presentationOpacity() const
{
    return animatedValue("opacity").value_or(m_opacity);
}

double Layer::presentationCornerRadius() const
{
    return animatedValue("cornerRadius").value_or(m_cornerRadius);
}

cg::Point Layer::presentationPosition() const
{
    return {animatedValue("position.x").value_or(m_position.x), animatedValue("position.y").value_or(m_position.y)};
}

cg::AffineTransform Layer::presentationTransform() const
{
    cg::AffineTransform transform = m_transform;
    // Scale is applied before rotation, both on top of the model transform.
    if (auto scale = animatedValue("transform.scale"))
        transform = transform.scaled(*scale, *scale);
    if (auto angle = animatedValue("transform.rotation"))
        transform = transform.rotated(*angle);
    return transform;
}

}
