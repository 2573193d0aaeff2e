/*
 * Implements the pull-to-refresh control. beginRefreshing and endRefreshing flip the refreshing
 * flag. When the superview is a TableView, they also set or clear a top content inset of the
 * control's height, so the control stays in view while refreshing. Drawing shows an optional
 * centred title and a ring in the tint colour.
 */
#include "platform/ui/RefreshControl.h"

#include "platform/graphics/Context.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/TableView.h"

namespace ui {

std::shared_ptr<RefreshControl> RefreshControl::make()
{
    return detail::makeShared<RefreshControl>();
}

// The control starts just above the content origin, at y = -height, 320 points wide.
RefreshControl::RefreshControl()
    : Control(cg::Rect(0, -height, 320, height))
{
    setTintColor(cg::Color(0.33, 0.33, 0.33, 1));
}

void RefreshControl::beginRefreshing()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    if (auto table = std::dynamic_pointer_cast<TableView>(superview()))
        table->setContentInset({height, 0, 0, 0});
    setNeedsDisplay();
}

void RefreshControl::endRefreshing()
{
    if (!m_refreshing)
        return;
    m_refreshing = false;
    if (auto table = std::dynamic_pointer_cast<TableView>(superview())) {
        table->setContentInset({0, 0, 0, 0});
        // Once the inset is gone, an offset still above the table's new minimum would leave the
        // control showing, so the table is moved back to that minimum; offsets further down stay.
        if (double top = table->minimumContentOffset().y; table->contentOffset().y < top)
            table->setContentOffset({table->contentOffset().x, top});
    }
    setNeedsDisplay();
}

void RefreshControl::setAttributedTitle(std::optional<cg::AttributedString> title)
{
    m_title = std::move(title);
    setNeedsDisplay();
}

void RefreshControl::draw(cg::Context& context, const cg::Rect&)
{
    if (m_title) {
        cg::Rect box = cg::boundingRectWithSize(*m_title, {bounds().width(), bounds().height()}, cg::usesLineFragmentOrigin);
        cg::drawInRect(context, *m_title, cg::Rect((bounds().width() - box.width()) / 2, 34, box.width() + 1, box.height()));
    }
    context.setStrokeColor(tintColor());
    context.setLineWidth(2);
    context.strokeEllipseInRect(cg::Rect(bounds().width() / 2 - 10, 8, 20, 20));
}

}
