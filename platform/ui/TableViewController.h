#pragma once
// A screen whose view is a table that it feeds and answers itself (data source and delegate);
// subclasses override the table calls they need. Without overrides the table is empty. When
// its view appears again (back from a pushed or presented screen) the selected row is
// deselected, unless `clearsSelectionOnViewWillAppear` is turned off.
// Main thread only.

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace ui {

class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    explicit TableViewController(TableViewStyle style = TableViewStyle::Plain);

    TableViewStyle tableViewStyle() const { return m_style; }
    // Before the view loads, a new style replaces the one given at creation.
    void setTableViewStyle(TableViewStyle style);
    std::shared_ptr<TableView> tableView();
    std::shared_ptr<RefreshControl> refreshControl();
    void setRefreshControl(std::shared_ptr<RefreshControl> control);

    bool clearsSelectionOnViewWillAppear() const { return m_clearsSelectionOnViewWillAppear; }
    void setClearsSelectionOnViewWillAppear(bool clears) { m_clearsSelectionOnViewWillAppear = clears; }

    void loadView() override;
    // Subclasses that override it call it.
    void viewWillAppear(bool animated) override;
    long numberOfRowsInSection(TableView& tableView, long section) override { return 0; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;

private:
    TableViewStyle m_style;
    bool m_clearsSelectionOnViewWillAppear = true;
};

}
