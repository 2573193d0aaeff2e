#pragma once
// Rows in sections, in a scroll view. Only the rows that show are laid out: the table asks its
// data source for the cells of visible rows, puts cells that scroll away into a pool by reuse
// identifier and hands them back through `dequeueReusableCellWithIdentifier`. Heights are
// fixed, from the delegate, or automatic (the cell's height constraint, measured when the row
// first shows; until then the estimate counts, or the height the row had before a reload or an
// update). Reloads and batch updates are instant; the animation values are accepted and not shown. Data source and delegate are weak.
// Main thread only.

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace ui {

class RefreshControl;
class TableRowSwipe;

enum class TableViewStyle { Plain = 0, Grouped = 1, InsetGrouped = 2 };
enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1 };
enum class TableViewRowAnimation { Fade = 0, Right, Left, Top, Bottom, None, Middle, Automatic = 100 };
enum class TableViewScrollPosition { None = 0, Top, Middle, Bottom };

class TableView : public ScrollView {
public:
    static constexpr double automaticDimension = -1;
    static std::shared_ptr<TableView> make(const cg::Rect& frame, TableViewStyle style = TableViewStyle::Plain);
    // Use make: the pan recogniser needs the shared object.
    TableView(const cg::Rect& frame, TableViewStyle style);
    ~TableView() override;

    TableViewStyle style() const { return m_style; }
    std::shared_ptr<TableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::shared_ptr<TableViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);
    double estimatedRowHeight() const { return m_estimatedRowHeight; }
    void setEstimatedRowHeight(double height);
    double sectionHeaderHeight() const { return m_headerHeight; }
    void setSectionHeaderHeight(double height) { m_headerHeight = height; }
    double sectionFooterHeight() const { return m_footerHeight; }
    void setSectionFooterHeight(double height) { m_footerHeight = height; }
    TableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style);
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    const std::shared_ptr<View>& tableHeaderView() const { return m_tableHeader; }
    void setTableHeaderView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& tableFooterView() const { return m_tableFooter; }
    void setTableFooterView(std::shared_ptr<View> view);
    const std::shared_ptr<RefreshControl>& refreshControl() const { return m_refreshControl; }
    void setRefreshControl(std::shared_ptr<RefreshControl> control);

    // Cells.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    // The cell of a visible row; none otherwise.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    std::optional<IndexPath> indexPathForRowAtPoint(cg::Point point);
    long numberOfSections();
    long numberOfRowsInSection(long section);
    cg::Rect rectForRowAtIndexPath(const IndexPath& indexPath);
    cg::Rect rectForHeaderInSection(long section);

    // Reloading.
    void reloadData();
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void reloadSections(const IndexSet& sections, TableViewRowAnimation animation);
    void beginUpdates();
    void endUpdates();
    void insertSections(const IndexSet& sections, TableViewRowAnimation animation);
    void deleteSections(const IndexSet& sections, TableViewRowAnimation animation);
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);

    // Selection and scrolling.
    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    void selectRowAtIndexPath(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);
    void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);
    // What the delegate offers as edit actions for a row (empty when it cannot be edited).
    std::vector<std::shared_ptr<TableViewRowAction>> editActionsForRowAtIndexPath(const IndexPath& indexPath);
    // Those actions as buttons uncovered by a sideways drag on the row.
    TableRowSwipe& rowSwipe() const { return *m_swipe; }

    // Counts for tests and figures: cells the data source made, and cells laid out now.
    long cellsRequested() const { return m_cellsRequested; }

    void layoutSubviews() override;
    void setFrame(const cg::Rect& frame) override;
    void draw(cg::Context& context, const cg::Rect& rect) override;
    // While a row shows its actions, a press anywhere but on them comes to the table, which
    // hides them: it reaches no control of any row.
    std::shared_ptr<View> hitTest(cg::Point point, const Event* event) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override {}
    void touchesEnded(const TouchSet& touches, const Event& event) override;

protected:
    void contentOffsetDidChange() override;
    bool takesDrag(cg::Point start, cg::Point translation) override;
    void dragMoved(cg::Point translation) override;
    void dragEnded() override;
    bool dragsWhenContentFits() const override { return true; }

private:
    struct Row {
        double top = 0;
        double height = 0;
        // False until an automatic height has been read from the row's cell.
        bool measured = true;
        // The height came from a measure, now or before a reload: kept as the row's estimate
        // until it shows again, so the rows above the shown ones keep their place.
        bool known = false;
    };
    // The first row of `rows` whose top lies below `y`.
    static std::vector<Row>::const_iterator rowBelow(const std::vector<Row>& rows, double y);
    struct Section {
        double top = 0;
        double headerHeight = 0;
        double footerHeight = 0;
        std::string headerTitle;
        std::string footerTitle;
        std::vector<Row> rows;
        double bottom = 0;
    };
    void rebuildGeometry();
    // The kept heights follow the rows that an update moves.
    void shiftKeptSections(const IndexSet& sections, bool inserted);
    // Other rows may now lie under the pointer (the window drops the rest of a multi-click).
    void rowsReplaced();
    void shiftKeptRows(const std::vector<IndexPath>& paths, bool inserted);
    // A reload of the row that shows its actions hides them.
    void closeSwipeIfReloaded(const std::function<bool(const IndexPath&)>& reloaded);
    void recomputeOffsets();
    double rowHeightFor(const IndexPath& path, bool& automatic);
    void tile();
    double rowX() const;
    double rowWidth() const;
    void enqueue(const std::shared_ptr<TableViewCell>& cell);
    void dropVisibleCells();
    double targetOffset(const IndexPath& path, TableViewScrollPosition position);

    TableViewStyle m_style;
    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_delegate;
    double m_rowHeight = 44;
    double m_estimatedRowHeight = 44;
    double m_headerHeight;
    double m_footerHeight;
    TableViewCellSeparatorStyle m_separatorStyle = TableViewCellSeparatorStyle::SingleLine;
    bool m_allowsSelection = true;
    std::shared_ptr<View> m_tableHeader;
    std::shared_ptr<View> m_tableFooter;
    std::shared_ptr<RefreshControl> m_refreshControl;
    std::vector<Section> m_sections;
    bool m_geometryValid = false;
    int m_updateDepth = 0;
    bool m_tiling = false;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> m_visible;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> m_pool;
    std::optional<IndexPath> m_selected;
    long m_cellsRequested = 0;
    double m_pullStartOffset = 0;
    std::unique_ptr<TableRowSwipe> m_swipe;
};

}
