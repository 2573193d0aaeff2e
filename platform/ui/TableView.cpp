/*
 * Turns the data source's sections and rows into a list of sections holding row tops and heights,
 * and shows cells only for the rows inside the bounds. rebuildGeometry asks for counts, titles and
 * heights, and recomputeOffsets stacks everything below the table header view. tile picks the
 * visible rows by binary search, returns departed cells to a pool by reuse identifier, fetches
 * cells for new rows and measures automatic heights. Insert and delete updates first shift the
 * kept heights, then drop every cell and rebuild. Drags, taps and hit tests are passed to the row
 * swipe while a row shows its actions, and draw paints the section titles.
 */
#include "platform/ui/TableView.h"

#include "platform/graphics/Context.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/Button.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableRowSwipe.h"
#include "platform/ui/TableViewRowAction.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

namespace {

// Left and right margin of every row in the InsetGrouped style only, used by rowX and rowWidth.
constexpr double insetMargin = 20;
// Least header height for a section whose data source gives a non-empty header title; the footer
// value below works the same way.
constexpr double titledHeaderHeight = 38;
constexpr double titledFooterHeight = 30;

// With a non-empty title the height is at least 38: a Plain table (header height 0) with the title
// "A" gets 38, while a Grouped table set to 50 keeps 50. With no title, or no data source, it is
// the table's section header height as set.
double headerDefault(TableView& table, long section)
{
    auto source = table.dataSource();
    if (source && !source->titleForHeaderInSection(table, section).empty())
        return std::max(table.sectionHeaderHeight(), titledHeaderHeight);
    return table.sectionHeaderHeight();
}

double footerDefault(TableView& table, long section)
{
    auto source = table.dataSource();
    if (source && !source->titleForFooterInSection(table, section).empty())
        return std::max(table.sectionFooterHeight(), titledFooterHeight);
    return table.sectionFooterHeight();
}

// Shared by header and footer titles in draw.
cg::TextAttributes sectionTitleAttributes()
{
    cg::TextAttributes attributes;
    attributes.font = cg::Font::systemFontOfSize(13);
    attributes.foregroundColor = cg::Color(0.43, 0.43, 0.45, 1);
    return attributes;
}

}

// The base delegate gives every row the table's rowHeight, so a delegate that does not override it
// gets fixed rows, or automatic ones when rowHeight is automaticDimension.
double TableViewDelegate::heightForRowAtIndexPath(TableView& tableView, const IndexPath&)
{
    return tableView.rowHeight();
}

double TableViewDelegate::heightForHeaderInSection(TableView& tableView, long section)
{
    return headerDefault(tableView, section);
}

double TableViewDelegate::heightForFooterInSection(TableView& tableView, long section)
{
    return footerDefault(tableView, section);
}

// The pan action captures a weak pointer, so the recognizer does not keep the table alive.
std::shared_ptr<TableView> TableView::make(const cg::Rect& frame, TableViewStyle style)
{
    auto table = std::make_shared<TableView>(frame, style);
    table->installPanRecognizer();
    // The scroll view stops at the top, so a pull past it is read from the pan itself.
    std::weak_ptr<TableView> weak = table;
    table->panGestureRecognizer()->addAction([weak](GestureRecognizer& recognizer) {
        auto self = weak.lock();
        // No refresh is started without a control, or while one is already running, so one long
        // pull fires ValueChanged once.
        if (!self || !self->m_refreshControl || self->m_refreshControl->isRefreshing())
            return;
        // Only while the pan changes and the content is pulled to or past its top.
        if (recognizer.state() != GestureRecognizer::State::Changed || self->contentOffset().y > self->minimumContentOffset().y)
            return;
        auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
        // The pull must reach 1.2 refresh-control heights beyond the offset recorded when the drag
        // began: with that offset at 0, the threshold is 1.2 × RefreshControl::height.
        if (pan.translationInView(self.get()).y >= RefreshControl::height * 1.2 + self->m_pullStartOffset) {
            self->m_refreshControl->beginRefreshing();
            self->m_refreshControl->sendActionsForControlEvents(ControlEvents::ValueChanged);
        }
    });
    return table;
}

TableView::TableView(const cg::Rect& frame, TableViewStyle style)
    : ScrollView(frame), m_style(style), m_swipe(std::make_unique<TableRowSwipe>(*this))
{
    // Plain tables get no section spacing; Grouped and InsetGrouped get 18 above and below each
    // section.
    m_headerHeight = style == TableViewStyle::Plain ? 0 : 18;
    m_footerHeight = style == TableViewStyle::Plain ? 0 : 18;
    setBackgroundColor(style == TableViewStyle::Plain ? cg::Color::whiteColor() : cg::Color(0.95, 0.95, 0.97, 1));
    setShowsHorizontalScrollIndicator(false);
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource)
{
    m_dataSource = std::move(dataSource);
    // The visible cells came from the old source, so they go to the pool, and the next layout
    // rebuilds everything.
    dropVisibleCells();
    m_geometryValid = false;
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate)
{
    m_delegate = delegate;
    // The scroll view gets the same object as its own delegate; if the weak delegate has already
    // expired, it gets an empty one.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    m_geometryValid = false;
    setNeedsLayout();
}

void TableView::setRowHeight(double height)
{
    m_rowHeight = height;
    m_geometryValid = false;
    setNeedsLayout();
}

void TableView::setEstimatedRowHeight(double height)
{
    m_estimatedRowHeight = height;
    m_geometryValid = false;
    setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style)
{
    m_separatorStyle = style;
    // Only visible cells change now; the others take the style in tile when they show.
    for (auto& [path, cell] : m_visible)
        cell->setShowsSeparator(style == TableViewCellSeparatorStyle::SingleLine, 16);
}

void TableView::setTableHeaderView(std::shared_ptr<View> view)
{
    if (m_tableHeader)
        m_tableHeader->removeFromSuperview();
    m_tableHeader = std::move(view);
    if (m_tableHeader)
        addSubview(m_tableHeader);
    m_geometryValid = false;
    setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view)
{
    if (m_tableFooter)
        m_tableFooter->removeFromSuperview();
    m_tableFooter = std::move(view);
    if (m_tableFooter)
        addSubview(m_tableFooter);
    m_geometryValid = false;
    setNeedsLayout();
}

void TableView::setRefreshControl(std::shared_ptr<RefreshControl> control)
{
    if (m_refreshControl)
        m_refreshControl->removeFromSuperview();
    m_refreshControl = std::move(control);
    if (m_refreshControl) {
        // The control sits just above the content at negative y and goes first in the subview
        // order; tile then inserts cells at index 1 to stay above it.
        m_refreshControl->setFrame(cg::Rect(0, -RefreshControl::height, bounds().width(), RefreshControl::height));
        insertSubview(m_refreshControl, 0);
    }
}

double TableView::rowX() const
{
    return m_style == TableViewStyle::InsetGrouped ? insetMargin : 0;
}

double TableView::rowWidth() const
{
    return std::max(0.0, bounds().width() - 2 * rowX());
}

// Sets `automatic` when the height asked for is automaticDimension. Such a row starts at the
// estimate, or at 44 when the estimate is zero or negative. Without a delegate rowHeight is used,
// so it can be automatic too. Negative fixed heights become 0.
double TableView::rowHeightFor(const IndexPath& path, bool& automatic)
{
    auto d = delegate();
    double height = d ? d->heightForRowAtIndexPath(*this, path) : m_rowHeight;
    automatic = height == automaticDimension;
    if (automatic)
        return m_estimatedRowHeight > 0 ? m_estimatedRowHeight : 44;
    return std::max(0.0, height);
}

// The old sections are moved aside so that known measured heights can be carried over by the same
// section and row index.
void TableView::rebuildGeometry()
{
    auto source = dataSource();
    auto d = delegate();
    const std::vector<Section> before = std::move(m_sections);
    m_sections.clear();
    // Negative section and row counts from the data source are treated as 0.
    long count = source ? std::max(0L, source->numberOfSectionsInTableView(*this)) : 0;
    m_sections.resize(size_t(count));
    for (long s = 0; s < count; ++s) {
        auto& section = m_sections[size_t(s)];
        section.headerTitle = source->titleForHeaderInSection(*this, s);
        section.footerTitle = source->titleForFooterInSection(*this, s);
        section.headerHeight = std::max(0.0, d ? d->heightForHeaderInSection(*this, s) : headerDefault(*this, s));
        section.footerHeight = std::max(0.0, d ? d->heightForFooterInSection(*this, s) : footerDefault(*this, s));
        long rows = std::max(0L, source->numberOfRowsInSection(*this, s));
        section.rows.assign(size_t(rows), Row());
        // Matching is by index only, which is why shiftKeptSections and shiftKeptRows must align
        // the old list before a rebuild.
        const Section* kept = size_t(s) < before.size() ? &before[size_t(s)] : nullptr;
        for (long r = 0; r < rows; ++r) {
            auto& row = section.rows[size_t(r)];
            bool automatic = false;
            row.height = rowHeightFor({s, r}, automatic);
            // Only automatic rows start unmeasured; tile measures them when they show.
            row.measured = !automatic;
            // A row measured before keeps that height until it shows and is measured again:
            // the estimate would move every row below it (the shown ones jumped at each page).
            if (automatic && kept && size_t(r) < kept->rows.size() && kept->rows[size_t(r)].known) {
                row.height = kept->rows[size_t(r)].height;
                row.known = true;
            }
        }
    }
    m_geometryValid = true;
    recomputeOffsets();
}

// Example: a 50-tall header view, a section header and footer of 18, two 44 rows. The section top
// is 50, the rows start at 68 and 112, and the bottom is 174. The table footer view follows the
// last section, and the content height is the total.
void TableView::recomputeOffsets()
{
    double y = m_tableHeader ? m_tableHeader->frame().height() : 0;
    for (auto& section : m_sections) {
        section.top = y;
        y += section.headerHeight;
        for (auto& row : section.rows) {
            row.top = y;
            y += row.height;
        }
        y += section.footerHeight;
        section.bottom = y;
    }
    if (m_tableHeader)
        m_tableHeader->setFrame(cg::Rect(0, 0, bounds().width(), m_tableHeader->frame().height()));
    if (m_tableFooter) {
        m_tableFooter->setFrame(cg::Rect(0, y, bounds().width(), m_tableFooter->frame().height()));
        y += m_tableFooter->frame().height();
    }
    setContentSize({bounds().width(), y});
}

// Tops never decrease because heights are at least 0, so upper_bound works. The row holding `y` is
// the one before the result; begin means `y` is above the first row (in the header).
std::vector<TableView::Row>::const_iterator TableView::rowBelow(const std::vector<Row>& rows, double y)
{
    return std::upper_bound(rows.begin(), rows.end(), y, [](double at, const Row& row) { return at < row.top; });
}

// Geometry is rebuilt lazily on the first question after it was invalidated.
long TableView::numberOfSections()
{
    if (!m_geometryValid)
        rebuildGeometry();
    return long(m_sections.size());
}

long TableView::numberOfRowsInSection(long section)
{
    if (!m_geometryValid)
        rebuildGeometry();
    if (section < 0 || section >= long(m_sections.size()))
        return 0;
    return long(m_sections[size_t(section)].rows.size());
}

cg::Rect TableView::rectForRowAtIndexPath(const IndexPath& path)
{
    // numberOfRowsInSection rebuilds if needed and gives 0 for a bad section, so any bad path
    // yields an empty rect before the index below.
    if (path.row < 0 || path.row >= numberOfRowsInSection(path.section))
        return {};
    auto& row = m_sections[size_t(path.section)].rows[size_t(path.row)];
    return cg::Rect(rowX(), row.top, rowWidth(), row.height);
}

cg::Rect TableView::rectForHeaderInSection(long s)
{
    if (s < 0 || s >= numberOfSections())
        return {};
    auto& section = m_sections[size_t(s)];
    return cg::Rect(0, section.top, bounds().width(), section.headerHeight);
}

// Sections follow one another without overlap, so the first section containing y decides the
// answer. A point in its header or footer yields no row.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(cg::Point point)
{
    long count = numberOfSections();
    for (long s = 0; s < count; ++s) {
        auto& section = m_sections[size_t(s)];
        if (point.y < section.top || point.y >= section.bottom || section.rows.empty())
            continue;
        auto it = rowBelow(section.rows, point.y);
        if (it == section.rows.begin())
            return std::nullopt;
        size_t r = size_t(it - section.rows.begin()) - 1;
        if (point.y < section.rows[r].top + section.rows[r].height)
            return IndexPath{s, long(r)};
        return std::nullopt;
    }
    return std::nullopt;
}

// Returns nullptr when the pool for that identifier is empty, so the data source must then make a
// cell. Pooled cells come back last in, first out, already prepared for reuse.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    auto it = m_pool.find(identifier);
    if (it == m_pool.end() || it->second.empty())
        return nullptr;
    auto cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& path) const
{
    auto it = m_visible.find(path);
    return it == m_visible.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const
{
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (auto& [path, cell] : m_visible)
        cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const
{
    std::vector<IndexPath> paths;
    for (auto& [path, cell] : m_visible)
        paths.push_back(path);
    return paths;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const
{
    for (auto& [path, shown] : m_visible)
        if (shown.get() == cell)
            return path;
    return std::nullopt;
}

// Cells with an empty reuse identifier, such as the fallback cell in tile, are not pooled and are
// released here.
void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell)
{
    cell->removeFromSuperview();
    cell->setSelected(false, false);
    if (!cell->reuseIdentifier().empty())
        m_pool[cell->reuseIdentifier()].push_back(cell);
}

// Every visible cell goes to the pool and m_visible ends empty.
void TableView::dropVisibleCells()
{
    auto visible = std::move(m_visible);
    m_visible.clear();
    for (auto& [path, cell] : visible)
        enqueue(cell);
}

// A nested call while tiling, or any call inside beginUpdates/endUpdates, returns at once.
// endUpdates tiles when the outermost update ends. Without a data source every cell is dropped.
void TableView::tile()
{
    if (m_tiling || m_updateDepth > 0)
        return;
    auto source = dataSource();
    if (!source) {
        dropVisibleCells();
        return;
    }
    m_tiling = true;
    if (!m_geometryValid)
        rebuildGeometry();
    // A measured row can move those below it, so the pass repeats until nothing changes.
    for (int pass = 0; pass < 8; ++pass) {
        cg::Rect shown = bounds();
        std::vector<IndexPath> wanted;
        for (long s = 0; s < long(m_sections.size()); ++s) {
            auto& section = m_sections[size_t(s)];
            if (section.bottom <= shown.minY() || section.top >= shown.maxY() || section.rows.empty())
                continue;
            // Starts at the row holding the top edge. With rows at 0, 44 and 88 and minY 50,
            // upper_bound gives index 2, so r is 1.
            auto first = rowBelow(section.rows, shown.minY());
            size_t r = first == section.rows.begin() ? 0 : size_t(first - section.rows.begin()) - 1;
            for (; r < section.rows.size() && section.rows[r].top < shown.maxY(); ++r)
                if (section.rows[r].top + section.rows[r].height > shown.minY() || section.rows[r].height == 0)
                    wanted.push_back({s, long(r)});
        }
        // Cells that left go to the pool first, so the rows arriving can reuse them.
        for (auto it = m_visible.begin(); it != m_visible.end();) {
            if (!std::binary_search(wanted.begin(), wanted.end(), it->first)) {
                enqueue(it->second);
                it = m_visible.erase(it);
            } else {
                ++it;
            }
        }
        bool moved = false;
        for (auto& path : wanted) {
            auto& section = m_sections[size_t(path.section)];
            // operator[] adds an empty entry for a new row, which is filled just below.
            auto& cell = m_visible[path];
            if (!cell) {
                cell = source->cellForRowAtIndexPath(*this, path);
                ++m_cellsRequested;
                if (!cell)
                    cell = TableViewCell::make(TableViewCellStyle::Default, "");
            }
            cg::Rect frame = rectForRowAtIndexPath(path);
            auto& row = section.rows[size_t(path.row)];
            // The frame is set before measuring so constraints resolve at the row's width. The
            // cell's own height comes first, then its content view's. With neither, `known` stays
            // false and the estimate remains.
            if (!row.measured) {
                cell->setFrame(frame);
                cell->layoutIfNeeded();
                auto height = cell->heightFromConstraints();
                if (!height)
                    height = cell->contentView()->heightFromConstraints();
                row.measured = true;
                row.known = bool(height);
                // A changed height moves every row below, so offsets are recomputed and the pass
                // repeats with the new visible set.
                if (height && *height != row.height) {
                    row.height = *height;
                    moved = true;
                }
            }
            if (cell->superview().get() != this)
                insertSubview(cell, m_refreshControl ? 1 : 0);
            cell->setShowsSeparator(m_separatorStyle == TableViewCellSeparatorStyle::SingleLine, 16);
            cell->setSelected(m_selected && *m_selected == path, false);
        }
        if (moved) {
            recomputeOffsets();
            continue;
        }
        for (auto& [path, cell] : m_visible)
            cell->setFrame(rectForRowAtIndexPath(path).offsetBy(-m_swipe->offsetFor(path), 0));
        break;
    }
    if (auto open = m_swipe->openRow())
        m_swipe->layout(rectForRowAtIndexPath(*open));
    m_tiling = false;
    setNeedsDisplay();
}

void TableView::layoutSubviews()
{
    if (m_refreshControl)
        m_refreshControl->setFrame(cg::Rect(0, -RefreshControl::height, bounds().width(), RefreshControl::height));
    tile();
}

void TableView::setFrame(const cg::Rect& frame)
{
    // Automatic heights and row widths depend on the width, so only a width change forces a
    // rebuild.
    bool widthChanged = frame.width() != this->frame().width();
    ScrollView::setFrame(frame);
    if (widthChanged) {
        m_geometryValid = false;
        setNeedsLayout();
    }
}

void TableView::contentOffsetDidChange()
{
    tile();
    if (!isDragging())
        m_pullStartOffset = contentOffset().y;
}

TableView::~TableView() = default;

void TableView::reloadData()
{
    // Rows come back unselected, as they do on the platform.
    m_selected.reset();
    m_swipe->close();
    dropVisibleCells();
    rowsReplaced();
    m_geometryValid = false;
    // Inside an update block the rebuild waits for endUpdates.
    if (m_updateDepth == 0) {
        rebuildGeometry();
        tile();
    }
}

void TableView::closeSwipeIfReloaded(const std::function<bool(const IndexPath&)>& reloaded)
{
    if (auto open = m_swipe->openRow(); open && reloaded(*open))
        m_swipe->close();
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation)
{
    // Only the listed rows lose their cells and selection; the other visible cells are kept and
    // tile asks the data source again for the dropped ones.
    closeSwipeIfReloaded([&](const IndexPath& open) { return std::find(paths.begin(), paths.end(), open) != paths.end(); });
    for (auto& path : paths) {
        if (m_selected && *m_selected == path)
            m_selected.reset();
        auto it = m_visible.find(path);
        if (it != m_visible.end()) {
            enqueue(it->second);
            m_visible.erase(it);
        }
    }
    // Heights may change with the content: everything is asked again, visible cells kept.
    m_geometryValid = false;
    tile();
}

void TableView::reloadSections(const IndexSet& sections, TableViewRowAnimation)
{
    // Closes the open row when its section is listed, and drops the visible cells of the listed
    // sections.
    closeSwipeIfReloaded([&](const IndexPath& open) { return sections.count(open.section) > 0; });
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (sections.count(it->first.section)) {
            enqueue(it->second);
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
    m_geometryValid = false;
    tile();
}

void TableView::beginUpdates()
{
    ++m_updateDepth;
}

void TableView::endUpdates()
{
    // Only the outermost endUpdates rebuilds; an endUpdates without a matching begin does nothing.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    m_geometryValid = false;
    tile();
}

// Inserted sections get empty placeholders, so later old sections keep their known heights at
// their new indices. Deletions run from the highest index down: deleting {1, 3} from 5 erases 3,
// then 1, leaving old sections 0, 2 and 4. Indices out of range are skipped.
void TableView::shiftKeptSections(const IndexSet& sections, bool inserted)
{
    if (inserted) {
        for (long s : sections)
            if (s >= 0 && size_t(s) <= m_sections.size())
                m_sections.insert(m_sections.begin() + s, Section());
        return;
    }
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
        if (*it >= 0 && size_t(*it) < m_sections.size())
            m_sections.erase(m_sections.begin() + *it);
}

void TableView::shiftKeptRows(const std::vector<IndexPath>& paths, bool inserted)
{
    std::vector<IndexPath> sorted = paths;
    // Ascending for inserts, so each lands at its final index; descending for deletes, so an erase
    // never moves a row still to be erased.
    std::sort(sorted.begin(), sorted.end());
    if (!inserted)
        std::reverse(sorted.begin(), sorted.end());
    for (auto& path : sorted) {
        if (path.section < 0 || size_t(path.section) >= m_sections.size() || path.row < 0)
            continue;
        auto& section = m_sections[size_t(path.section)];
        const size_t r = size_t(path.row);
        // Only what the next geometry keeps from this one: the heights and whether each is known.
        if (inserted && r <= section.rows.size())
            section.rows.insert(section.rows.begin() + long(r), Row {0, 0, true, false});
        else if (!inserted && r < section.rows.size())
            section.rows.erase(section.rows.begin() + long(r));
    }
}

// Also the shared finish of the other three updates, called with an empty set: close the swipe,
// drop all cells, and rebuild.
void TableView::insertSections(const IndexSet& sections, TableViewRowAnimation)
{
    shiftKeptSections(sections, true);
    // Paths below the change move, so visible cells are handed out again.
    m_swipe->close();
    dropVisibleCells();
    rowsReplaced();
    m_geometryValid = false;
    tile();
}

void TableView::rowsReplaced()
{
    if (auto shown = window())
        shown->contentDidChange();
}

void TableView::deleteSections(const IndexSet& sections, TableViewRowAnimation animation)
{
    shiftKeptSections(sections, false);
    // The sections are already removed, so only the reset steps are needed.
    insertSections({}, animation);
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation)
{
    shiftKeptRows(paths, true);
    insertSections({}, animation);
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation)
{
    shiftKeptRows(paths, false);
    insertSections({}, animation);
}

void TableView::selectRowAtIndexPath(std::optional<IndexPath> path, bool animated, TableViewScrollPosition position)
{
    // The selection is stored even when the row is not visible; tile applies it when the row's
    // cell shows.
    if (m_selected)
        if (auto cell = cellForRowAtIndexPath(*m_selected))
            cell->setSelected(false, animated);
    m_selected = path;
    if (!path)
        return;
    if (auto cell = cellForRowAtIndexPath(*path))
        cell->setSelected(true, animated);
    if (position != TableViewScrollPosition::None)
        scrollToRowAtIndexPath(*path, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& path, bool animated)
{
    if (!m_selected || *m_selected != path)
        return;
    m_selected.reset();
    if (auto cell = cellForRowAtIndexPath(path))
        cell->setSelected(false, animated);
}

// Example: a top inset of 64 and a bounds height of 600 give h = 536. For a row at 1000, Top gives
// 936. None scrolls only when the row sticks out, and only by the least amount. The upper bound is
// never below the lower one, as std::clamp requires.
double TableView::targetOffset(const IndexPath& path, TableViewScrollPosition position)
{
    cg::Rect row = rectForRowAtIndexPath(path);
    // Aim at the part between the insets (below a translucent bar, say).
    const cg::EdgeInsets inset = adjustedContentInset();
    double top = inset.top, h = std::max(0.0, bounds().height() - inset.top - inset.bottom);
    double y = contentOffset().y;
    switch (position) {
    case TableViewScrollPosition::Top: y = row.minY() - top; break;
    case TableViewScrollPosition::Middle: y = row.midY() - h / 2 - top; break;
    case TableViewScrollPosition::Bottom: y = row.maxY() - h - top; break;
    case TableViewScrollPosition::None:
        if (row.minY() < y + top)
            y = row.minY() - top;
        else if (row.maxY() > y + top + h)
            y = row.maxY() - h - top;
        break;
    }
    return std::clamp(y, minimumContentOffset().y, std::max(minimumContentOffset().y, maximumContentOffset().y));
}

void TableView::scrollToRowAtIndexPath(const IndexPath& path, TableViewScrollPosition position, bool animated)
{
    if (path.row < 0 || path.row >= numberOfRowsInSection(path.section))
        return;
    if (animated) {
        setContentOffset({contentOffset().x, targetOffset(path, position)}, true);
        return;
    }
    // Rows measured on the way in move the target; aim again once they are known.
    for (int attempt = 0; attempt < 4; ++attempt) {
        double y = targetOffset(path, position);
        if (y == contentOffset().y)
            break;
        setContentOffset({contentOffset().x, y});
    }
}

// Actions need a data source and delegate, and a data source that allows editing the row.
std::vector<std::shared_ptr<TableViewRowAction>> TableView::editActionsForRowAtIndexPath(const IndexPath& path)
{
    auto source = dataSource();
    auto d = delegate();
    if (!source || !d || !source->canEditRowAtIndexPath(*this, path))
        return {};
    return d->editActionsForRowAtIndexPath(*this, path);
}

bool TableView::takesDrag(cg::Point start, cg::Point translation)
{
    // True hands the drag to the row swipe instead of scrolling.
    return m_swipe->begin(start, translation);
}

void TableView::dragMoved(cg::Point translation)
{
    m_swipe->move(translation);
}

void TableView::dragEnded()
{
    m_swipe->end();
}

std::shared_ptr<View> TableView::hitTest(cg::Point point, const Event* event)
{
    auto hit = ScrollView::hitTest(point, event);
    // While a row is open, any hit outside its buttons is taken by the table, so touchesEnded can
    // close the row.
    if (!hit || !m_swipe->openRow())
        return hit;
    for (auto& button : m_swipe->buttons())
        if (hit == button || hit->isDescendantOfView(button.get()))
            return hit;
    return sharedView();
}

void TableView::touchesEnded(const TouchSet& touches, const Event&)
{
    if (touches.empty())
        return;
    if (m_swipe->openRow()) {
        // A tap beside the open row's buttons only hides them.
        m_swipe->close();
        return;
    }
    cg::Point at = touches.front()->locationInView(this);
    auto path = indexPathForRowAtPoint(at);
    if (!path)
        return;
    // Holds the table alive through the delegate calls below.
    auto keep = std::static_pointer_cast<TableView>(sharedView());
    auto cell = cellForRowAtIndexPath(*path);
    auto d = delegate();
    // The accessory button is handled first and skips selection, even when selection is off.
    if (cell && cell->accessoryButtonFrame().contains(cell->convertPointFrom(at, this))) {
        if (d)
            d->accessoryButtonTappedForRowWithIndexPath(*this, *path);
        return;
    }
    if (!m_allowsSelection)
        return;
    // Tapping the already selected row skips the deselect, yet didSelect is sent again.
    if (m_selected && *m_selected != *path) {
        auto previous = *m_selected;
        deselectRowAtIndexPath(previous, false);
        if (d)
            d->didDeselectRowAtIndexPath(*this, previous);
    }
    selectRowAtIndexPath(*path, false, TableViewScrollPosition::None);
    if (d)
        d->didSelectRowAtIndexPath(*this, *path);
}

// Titles are drawn by the table itself, only for sections within the bounds. A header title sits
// 22 above the header's bottom; a footer title starts 6 below the footer's top.
void TableView::draw(cg::Context& context, const cg::Rect& rect)
{
    ScrollView::draw(context, rect);
    auto attributes = sectionTitleAttributes();
    cg::Rect shown = bounds();
    for (auto& section : m_sections) {
        if (section.bottom <= shown.minY() || section.top >= shown.maxY())
            continue;
        if (!section.headerTitle.empty() && section.headerHeight > 0)
            cg::drawInRect(context, section.headerTitle,
                cg::Rect(rowX() + 16, section.top + section.headerHeight - 22, rowWidth() - 32, 18), attributes);
        double footerTop = section.bottom - section.footerHeight;
        if (!section.footerTitle.empty() && section.footerHeight > 0)
            cg::drawInRect(context, section.footerTitle,
                cg::Rect(rowX() + 16, footerTop + 6, rowWidth() - 32, section.footerHeight - 6), attributes);
    }
}

}
