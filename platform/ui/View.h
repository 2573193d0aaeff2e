#pragma once
// A rectangle of the window that draws itself and takes touches: the base of every control.
// A view is made by a factory and held by shared_ptr; its superview owns it; its window, its
// superview and its controller are weak. Geometry lives in its layer (frame, bounds, centre,
// transform). Changing its size resizes its subviews by their autoresizing masks and asks for a
// layout; layout and drawing requests are marked and carried out once, at the end of the
// current run-loop turn, by the window. Main thread only: other threads reach views through
// ns::dispatchMain.

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/graphics/Rect.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Responder.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace cg {
class Context;
}

namespace ui {

class GestureRecognizer;
class Layer;
class LayoutConstraint;
class Window;

// Which of a view's margins and sizes follow its superview's size (the platform's bits).
enum class AutoresizingMask : unsigned {
    None = 0,
    FlexibleLeftMargin = 1,
    FlexibleWidth = 2,
    FlexibleRightMargin = 4,
    FlexibleTopMargin = 8,
    FlexibleHeight = 16,
    FlexibleBottomMargin = 32,
};
constexpr AutoresizingMask operator|(AutoresizingMask a, AutoresizingMask b)
{
    return AutoresizingMask(unsigned(a) | unsigned(b));
}
constexpr bool hasFlag(AutoresizingMask set, AutoresizingMask flag)
{
    return (unsigned(set) & unsigned(flag)) != 0;
}

enum class ContentMode {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
    TopLeft = 9,
    TopRight = 10,
    BottomLeft = 11,
    BottomRight = 12,
};

class View : public Responder {
public:
    static std::shared_ptr<View> make(const cg::Rect& frame = {});
    ~View() override;

    // Geometry. `setFrame` is the one subclasses override to re-lay themselves; autoresizing
    // goes through it too.
    cg::Rect frame() const;
    virtual void setFrame(const cg::Rect& frame);
    cg::Rect bounds() const;
    virtual void setBounds(const cg::Rect& bounds);
    cg::Point center() const;
    void setCenter(cg::Point center);
    cg::AffineTransform transform() const;
    void setTransform(const cg::AffineTransform& transform);

    // Looks.
    double alpha() const;
    void setAlpha(double alpha);
    bool isHidden() const;
    void setHidden(bool hidden);
    std::optional<cg::Color> backgroundColor() const;
    virtual void setBackgroundColor(std::optional<cg::Color> color);
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    // The tint of this view, or the nearest ancestor's, or the system blue.
    cg::Color tintColor() const;
    void setTintColor(std::optional<cg::Color> color);
    // Told when the tint of this view (its own or an ancestor's) changed.
    virtual void tintColorDidChange() {}
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);
    const std::shared_ptr<Layer>& layer() const { return m_layer; }

    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    long tag() const { return m_tag; }
    void setTag(long tag) { m_tag = tag; }
    // This view or the first descendant (depth first) with the tag.
    std::shared_ptr<View> viewWithTag(long tag);

    AutoresizingMask autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(AutoresizingMask mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool resizes) { m_autoresizesSubviews = resizes; }
    // Applies this view's mask after its superview's size changed from `oldSize`.
    void resizeWithOldSuperviewSize(cg::Size oldSize);

    // The tree. Adding a view that has a superview moves it; a view cannot contain itself.
    std::shared_ptr<View> superview() const { return m_superview.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    std::shared_ptr<Window> window() const;
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, size_t index);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    bool isDescendantOfView(const View* view) const;

    // Hooks around moves in the tree, for subclasses.
    virtual void willMoveToSuperview(View* newSuperview) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* newWindow) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* subview) {}
    virtual void willRemoveSubview(View* subview) {}

    // Layout.
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    // Lays out this view (when marked) and then its subviews.
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    // The size that suits the view within `size`; the current size unless a subclass knows.
    virtual cg::Size sizeThatFits(cg::Size size) const;
    void sizeToFit();

    // The safe area: how far in from each edge the bars of the containers around this view
    // (a navigation bar, a tab bar) cover it. A view inherits the part of its superview's
    // safe area that overlaps it, and adds its own (a container's bars); the content of a
    // scroll view inherits none, because the scroll view adjusts its content inset instead.
    cg::EdgeInsets safeAreaInsets() const;
    // The edges this view's own bars cover (containers set them as their bars come and go).
    const cg::EdgeInsets& ownSafeAreaInsets() const { return m_ownSafeAreaInsets; }
    void setOwnSafeAreaInsets(const cg::EdgeInsets& insets);
    // Told when the safe area of this view or an ancestor may have changed; by default it
    // passes the word on to the subviews.
    virtual void safeAreaInsetsMayHaveChanged();

    // The height constraints held by this view (automatic row heights read them).
    void addConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    void removeConstraint(const LayoutConstraint* constraint);
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return m_constraints; }
    // The height the active constraints ask for this view, after a layout; none without any.
    std::optional<double> heightFromConstraints();
    // `target` with the height the constraints give, or this view's fitting height.
    cg::Size systemLayoutSizeFittingSize(cg::Size target);

    // Drawing. `draw` paints the view's own content in bounds coordinates, above its background
    // and below its subviews; the context is clipped to `rect`.
    virtual void draw(cg::Context& context, const cg::Rect& rect) {}
    void setNeedsDisplay();

    // Events.
    virtual std::shared_ptr<View> hitTest(cg::Point point, const Event* event);
    virtual bool pointInside(cg::Point point, const Event* event) const;
    // Between this view's bounds and `view`'s; a null `view` is the window's coordinates.
    cg::Point convertPointTo(cg::Point point, const View* view) const;
    cg::Point convertPointFrom(cg::Point point, const View* view) const;
    cg::Rect convertRectTo(const cg::Rect& rect, const View* view) const;
    cg::Rect convertRectFrom(const cg::Rect& rect, const View* view) const;

    // A scroll wheel turned over this view: true when it used it, else the superview is asked.
    virtual bool scrollByWheel(double dx, double dy) { return false; }
    // The wheel with Control held: zoom about `point` (bounds coordinates) by `factor`.
    virtual bool zoomByWheel(cg::Point point, double factor) { return false; }

    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return m_gestureRecognizers; }

    // The responder chain: the controller that owns this view as its root, else the superview.
    std::shared_ptr<Responder> nextResponder() const override;
    std::shared_ptr<Window> responderWindow() const override { return window(); }
    void setOwningController(std::weak_ptr<Responder> controller) { m_controller = std::move(controller); }

    // Runs `animations` at once; alpha changes made inside fade over `duration` seconds.
    // `completion` runs on the main queue once the duration has passed.
    static void animate(double duration, const std::function<void()>& animations,
        std::function<void(bool finished)> completion = {});

protected:
    explicit View(const cg::Rect& frame);
    // Whether subviews inherit this view's safe area (a scroll view's content does not).
    virtual bool passesSafeAreaToSubviews() const { return true; }
    // Told when the view was hidden or shown.
    virtual void hiddenDidChange() {}
    std::shared_ptr<View> sharedView() { return std::static_pointer_cast<View>(shared_from_this()); }

private:
    friend class Window;
    void sizeChanged(cg::Size oldSize);
    void moveToWindow(Window* window);
    void detachFromSuperview();
    cg::Point pointToSuperview(cg::Point point) const;
    cg::Point pointFromSuperview(cg::Point point) const;

    std::shared_ptr<Layer> m_layer;
    std::weak_ptr<View> m_superview;
    std::vector<std::shared_ptr<View>> m_subviews;
    Window* m_window = nullptr;
    std::weak_ptr<Responder> m_controller;
    std::vector<std::shared_ptr<LayoutConstraint>> m_constraints;
    std::vector<std::shared_ptr<GestureRecognizer>> m_gestureRecognizers;
    std::optional<cg::Color> m_tintColor;
    cg::EdgeInsets m_ownSafeAreaInsets;
    cg::EdgeInsets m_passedSafeArea; // what the subviews were last told of
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    AutoresizingMask m_autoresizingMask = AutoresizingMask::None;
    long m_tag = 0;
    bool m_userInteractionEnabled = true;
    bool m_autoresizesSubviews = true;
    bool m_needsLayout = true;
};

}
