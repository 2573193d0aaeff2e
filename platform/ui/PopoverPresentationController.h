#pragma once
// Where a popover points: a rectangle of a source view, or a bar button item. The presented
// controller's view is placed next to it (below when there is room, else above), inside the
// window. Source view and item are weak. Main thread only.

#include "platform/graphics/Rect.h"

#include <memory>

namespace ui {

class BarButtonItem;
class View;

enum class PopoverArrowDirection : unsigned { Up = 1, Down = 2, Left = 4, Right = 8, Any = 15 };

class PopoverPresentationController {
public:
    std::shared_ptr<View> sourceView() const { return m_sourceView.lock(); }
    void setSourceView(const std::shared_ptr<View>& view) { m_sourceView = view; }
    const cg::Rect& sourceRect() const { return m_sourceRect; }
    void setSourceRect(const cg::Rect& rect) { m_sourceRect = rect; }
    std::shared_ptr<BarButtonItem> barButtonItem() const { return m_barButtonItem.lock(); }
    void setBarButtonItem(const std::shared_ptr<BarButtonItem>& item) { m_barButtonItem = item; }
    PopoverArrowDirection permittedArrowDirections() const { return m_arrows; }
    void setPermittedArrowDirections(PopoverArrowDirection arrows) { m_arrows = arrows; }

    // The anchor in window coordinates: the item's frame, else the source rectangle, else
    // (without any source) the window's centre.
    cg::Rect anchorInWindow(const cg::Rect& windowBounds) const;
    // Where a view of `size` goes for the anchor, kept 8 points inside the window.
    cg::Rect frameForContentSize(cg::Size size, const cg::Rect& windowBounds) const;

private:
    std::weak_ptr<View> m_sourceView;
    std::weak_ptr<BarButtonItem> m_barButtonItem;
    cg::Rect m_sourceRect;
    PopoverArrowDirection m_arrows = PopoverArrowDirection::Any;
};

}
