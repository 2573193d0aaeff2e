/*
 * Lets a table row slide left to uncover its edit actions. begin decides on the first movement
 * whether the swipe takes the drag, and open adds one button per action to the table. move and end
 * set how far the row is uncovered, and layout shares that distance among the buttons. Offset
 * changes only mark the table for layout, so the buttons move on the table's next layout pass.
 */
#include "platform/ui/TableRowSwipe.h"

#include "platform/graphics/StringDrawing.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewRowAction.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
constexpr double buttonPadding = 15;
constexpr double minimumButtonWidth = 74;
constexpr double titleSize = 15;
}

bool TableRowSwipe::begin(cg::Point start, cg::Point translation)
{
    bool sideways = std::abs(translation.x) > std::abs(translation.y);
    auto path = m_table.indexPathForRowAtPoint(start);
    // A sideways drag on the row that is already open carries on from where that row rests.
    if (sideways && path && m_path && *path == *m_path) {
        m_startOffset = m_offset;
        return true;
    }
    // Any other drag first closes an open row.
    close();
    // Only a drag to the left uncovers anything.
    if (!sideways || !path || translation.x >= 0)
        return false;
    auto actions = m_table.editActionsForRowAtIndexPath(*path);
    // A row with no actions returns false, which leaves the drag to the table's own scrolling.
    if (actions.empty())
        return false;
    open(*path, std::move(actions));
    m_startOffset = 0;
    return true;
}

void TableRowSwipe::open(const IndexPath& path, std::vector<std::shared_ptr<TableViewRowAction>> actions)
{
    m_path = path;
    m_actions = std::move(actions);
    cg::TextAttributes attributes;
    attributes.font = cg::Font::systemFontOfSize(titleSize);
    for (size_t i = 0; i < m_actions.size(); ++i) {
        auto& action = m_actions[i];
        auto button = Button::make({}, ButtonType::Custom);
        button->setTitle(action->title(), ControlState::Normal);
        button->setTitleColor(cg::Color::whiteColor(), ControlState::Normal);
        button->titleLabel()->setFont(cg::Font::systemFontOfSize(titleSize));
        button->setBackgroundColor(action->style() == TableViewRowActionStyle::Normal ? cg::Color(0.78, 0.78, 0.8, 1)
                                                                                      : cg::Color(1, 0.23, 0.19, 1));
        button->setClipsToBounds(true);
        std::weak_ptr<TableViewRowAction> weakAction = action;
        TableView* table = &m_table;
        std::weak_ptr<Responder> weakTable = m_table.weak_from_this();
        // The handler checks the weakly held table is still alive before it uses the raw pointer.
        button->addAction([table, weakTable, weakAction, path](Control&) {
            auto keep = weakTable.lock();
            auto chosen = weakAction.lock();
            if (!keep || !chosen)
                return;
            // Closing lets go of the actions and the buttons, this one included, whose
            // handler is running: both stay alive until it returns.
            auto buttons = table->rowSwipe().buttons();
            table->rowSwipe().close();
            chosen->perform(path);
        }, ControlEvents::TouchUpInside);
        // Each button is at least 74 points wide, and a wider title gets 15 points on either side.
        // A title 60.2 points wide gives ceil 61 + 30 = 91.
        double width = std::max(minimumButtonWidth, std::ceil(cg::sizeWithAttributes(action->title(), attributes).width) + 2 * buttonPadding);
        m_widths.push_back(width);
        m_table.addSubview(button);
        m_buttons.push_back(button);
    }
}

void TableRowSwipe::move(cg::Point translation)
{
    if (m_path)
        setOffset(std::clamp(m_startOffset - translation.x, 0.0, totalWidth()));
}

void TableRowSwipe::end()
{
    if (!m_path)
        return;
    // Past half way it stays open; short of it, it slides back.
    if (m_offset > totalWidth() / 2)
        setOffset(totalWidth());
    else
        close();
}

void TableRowSwipe::close()
{
    // When nothing is open, close returns early and no layout is requested.
    if (!m_path && m_buttons.empty())
        return;
    for (auto& button : m_buttons)
        button->removeFromSuperview();
    m_buttons.clear();
    m_widths.clear();
    m_actions.clear();
    m_path.reset();
    m_offset = 0;
    m_table.setNeedsLayout();
}

void TableRowSwipe::setOffset(double offset)
{
    m_offset = offset;
    m_table.setNeedsLayout();
}

void TableRowSwipe::layout(const cg::Rect& row)
{
    // The uncovered strip is shared in proportion, the first action at the right edge.
    const double total = totalWidth();
    // For example, widths 74 and 91 at offset 82.5 give a share of 0.5, so the buttons are 37 and
    // 45.5 points wide, laid out from the right edge.
    double share = total > 0 ? m_offset / total : 0;
    double right = row.maxX();
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        double width = m_widths[i] * share;
        m_buttons[i]->setFrame(cg::Rect(right - width, row.minY(), width, row.height()));
        // Zero-width buttons are hidden, so a fully closed row shows none of them.
        m_buttons[i]->setHidden(width <= 0);
        right -= width;
    }
}

}
