/*
 * Places a popover's content in window coordinates. anchorInWindow picks the rectangle to point
 * at, and frameForContentSize fits the requested size below or above that anchor. The frame is
 * narrowed and shortened so it stays inside the window, less the margin on each side.
 */
#include "platform/ui/PopoverPresentationController.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace ui {

namespace {
constexpr double margin = 8;
}

cg::Rect PopoverPresentationController::anchorInWindow(const cg::Rect& windowBounds) const
{
    if (auto item = barButtonItem(); item && !item->frameInWindow().isEmpty())
        return item->frameInWindow();
    if (auto view = sourceView())
        return view->convertRectTo(m_sourceRect, nullptr);
    return cg::Rect(windowBounds.midX(), windowBounds.midY(), 0, 0);
}

cg::Rect PopoverPresentationController::frameForContentSize(cg::Size size, const cg::Rect& windowBounds) const
{
    cg::Rect anchor = anchorInWindow(windowBounds);
    double width = std::min(size.width, windowBounds.width() - 2 * margin);
    double below = windowBounds.maxY() - anchor.maxY() - margin;
    double above = anchor.minY() - windowBounds.minY() - margin;
    double height;
    double y;
    // The content goes below when it fits there, or when below has at least as much room as above.
    // E.g. a window spanning 0 to 600 with an anchor from 480 to 500 gives below = 92 and above =
    // 472, so a 200-tall view goes above with y = 280.
    if (below >= size.height || below >= above) {
        height = std::min(size.height, std::max(below, 0.0));
        y = anchor.maxY();
    } else {
        height = std::min(size.height, std::max(above, 0.0));
        y = anchor.minY() - height;
    }
    double x = anchor.midX() - width / 2;
    // std::max keeps the upper bound at or above the lower one, as std::clamp requires, even in a
    // window narrower than twice the margin.
    x = std::clamp(x, windowBounds.minX() + margin, std::max(windowBounds.minX() + margin, windowBounds.maxX() - margin - width));
    return cg::Rect(x, y, width, height);
}

}
