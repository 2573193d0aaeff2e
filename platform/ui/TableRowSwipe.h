#pragma once
// A table's row actions as a person at a mouse reaches them: a sideways drag on a row slides it
// to the left and shows the buttons of its edit actions in the space it leaves, the first action
// at the right edge; pressing one hides them and runs it. A drag back, a press anywhere else in
// the table (it reaches nothing else), a scroll drag, a reload of all rows, of that row or of its
// section, and an inserted or deleted row or section hide them; reloading other rows leaves them.
// The table owns one and asks it while it drags and lays out its rows. Main thread only.

#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"
#include "platform/ui/IndexPath.h"

#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace ui {

class Button;
class TableView;
class TableViewRowAction;

class TableRowSwipe {
public:
    explicit TableRowSwipe(TableView& table) : m_table(table) {}

    // A drag began at `start` (table coordinates) and has gone `translation`: true when it is a
    // sideways drag on a row that has actions (or on the open row), which then follows it.
    bool begin(cg::Point start, cg::Point translation);
    void move(cg::Point translation);
    void end();
    void close();

    // The row showing its buttons, and how far a row is slid to the left.
    std::optional<IndexPath> openRow() const { return m_path; }
    double offsetFor(const IndexPath& path) const { return m_path && *m_path == path ? m_offset : 0; }
    const std::vector<std::shared_ptr<Button>>& buttons() const { return m_buttons; }
    // Places the buttons in the part of the row that the slide uncovered.
    void layout(const cg::Rect& row);

private:
    void open(const IndexPath& path, std::vector<std::shared_ptr<TableViewRowAction>> actions);
    void setOffset(double offset);

    TableView& m_table; // the owner
    std::optional<IndexPath> m_path;
    std::vector<std::shared_ptr<TableViewRowAction>> m_actions;
    std::vector<std::shared_ptr<Button>> m_buttons;
    std::vector<double> m_widths;
    // All buttons side by side.
    double totalWidth() const { return std::accumulate(m_widths.begin(), m_widths.end(), 0.0); }
    double m_offset = 0;
    double m_startOffset = 0;
};

}
