#pragma once
// A window onto content larger than itself: the content offset is the bounds' origin, kept
// between the content's edges widened by the adjusted content inset: the content inset plus
// the part of the scroll view that bars cover (its safe area), so content under a translucent
// bar can always be scrolled into view. A scroll view resting at an edge stays there when the
// adjustment changes, so the first row starts below the bar. Whenever the content, the inset or
// the view's size leave the offset past the far edge, it comes back to that edge. The user
// moves it by dragging (which cancels the touches of the view under the press once the drag
// begins) or with the scroll wheel (a run of wheel steps is a drag for the delegate too), or
// zooms it with Control and the wheel when the delegate names a view to zoom (the zoom scale is
// kept between its limits). Thin indicators show briefly after a scroll.
// Its drag begins only when the content can move (or a subclass takes drags anyway), so a drag
// on a scroll view whose content fits goes to the scroll view around it. Main thread only.

#include "platform/graphics/EdgeInsets.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/Press.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

namespace ns {
class Timer;
}

namespace ui {

class PanGestureRecognizer;

class ScrollView : public View, public GestureRecognizerDelegate {
public:
    static std::shared_ptr<ScrollView> make(const cg::Rect& frame = {});
    ~ScrollView() override;

    cg::Size contentSize() const { return m_contentSize; }
    void setContentSize(cg::Size size);
    cg::Point contentOffset() const { return bounds().origin; }
    void setContentOffset(cg::Point offset);
    // Animated: slides there over a short time, then tells the delegate.
    void setContentOffset(cg::Point offset, bool animated);
    const cg::EdgeInsets& contentInset() const { return m_contentInset; }
    void setContentInset(const cg::EdgeInsets& inset);
    // The content inset with the bars' cover added.
    cg::EdgeInsets adjustedContentInset() const;
    // The offsets the user can reach.
    cg::Point minimumContentOffset() const;
    cg::Point maximumContentOffset() const;

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    bool showsVerticalScrollIndicator() const { return m_showsVertical; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVertical = shows; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontal; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontal = shows; }
    bool isDragging() const { return m_dragging; }

    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double scale);
    void setZoomScale(double scale, bool animated);
    double minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(double scale) { m_minimumZoomScale = scale; }
    double maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(double scale) { m_maximumZoomScale = scale; }

    std::shared_ptr<ScrollViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return m_pan; }

    bool scrollByWheel(double dx, double dy) override;
    // The keys that scroll, as the wheel does: Page Up and Page Down a page (less a line), Home
    // and End to the top and bottom, the arrows a line. False when the content cannot move so
    // (at that edge, scrolling off, or not a key that scrolls).
    bool scrollByKey(KeyCode key);
    // The least scroll that shows `rect` (bounds coordinates) in the part no bar covers.
    void scrollRectToVisible(const cg::Rect& rect, bool animated);
    // Control with the wheel: zooms about `point` (bounds coordinates) by `factor`.
    bool zoomByWheel(cg::Point point, double factor) override;
    void draw(cg::Context& context, const cg::Rect& rect) override;
    void safeAreaInsetsMayHaveChanged() override;
    void setFrame(const cg::Rect& frame) override;
    void setBounds(const cg::Rect& bounds) override;
    // The delegate of its own pan.
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

protected:
    bool passesSafeAreaToSubviews() const override { return false; }
    explicit ScrollView(const cg::Rect& frame);
    // Every factory of a scroll view (or a subclass) calls this once the view is made.
    void installPanRecognizer();
    // Subclasses (the text view) hear of every offset change.
    virtual void contentOffsetDidChange() {}
    // A subclass may take a drag for itself instead of moving the content (a table row's swipe):
    // asked once as the drag begins, with where it began and how far it has gone (own bounds
    // coordinates); true sends the rest of that drag to the two calls after it.
    virtual bool takesDrag(cg::Point start, cg::Point translation) { return false; }
    virtual void dragMoved(cg::Point translation) {}
    virtual void dragEnded() {}
    // True for a view whose drags mean something even when its content fits (a table's pull
    // to refresh and its rows' swipes).
    virtual bool dragsWhenContentFits() const { return false; }

private:
    cg::Point clamped(cg::Point offset) const;
    void keepOffsetInsideContent();
    void pan(GestureRecognizer& recognizer);
    bool scrollBy(double dx, double dy, bool byWheel);
    // Down towards `y` as far as the content reaches, even where it grows on the way.
    bool scrollDownTo(double y);
    void wheelDragMoved();
    void flashIndicators();
    void stopAnimation();

    cg::Size m_contentSize;
    cg::EdgeInsets m_contentInset;
    cg::EdgeInsets m_safeAreaAdjustment;
    bool m_scrollEnabled = true;
    bool m_showsVertical = true;
    bool m_showsHorizontal = true;
    bool m_dragging = false;
    bool m_dragTaken = false;
    bool m_wheelDragging = false;
    unsigned m_wheelSteps = 0;
    double m_zoomScale = 1;
    double m_minimumZoomScale = 1;
    double m_maximumZoomScale = 1;
    std::weak_ptr<ScrollViewDelegate> m_delegate;
    std::shared_ptr<PanGestureRecognizer> m_pan;
    cg::Point m_panStartOffset;
    double m_indicatorsUntil = 0;
    std::shared_ptr<ns::Timer> m_animation;
};

}
