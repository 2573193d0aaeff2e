/*
 * A view controller whose loadView builds a table that fills the main screen's bounds, in the
 * stored style. The controller registers itself as that table's delegate and data source. The
 * refresh-control accessors forward to the table. viewWillAppear clears the selected row. The base
 * cellForRowAtIndexPath returns a blank default-style cell.
 */
#include "platform/ui/TableViewController.h"

#include "platform/ui/RefreshControl.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace ui {

TableViewController::TableViewController(TableViewStyle style)
    : m_style(style)
{
}

void TableViewController::setTableViewStyle(TableViewStyle style)
{
    // Once the view is loaded the call is ignored, because the table already exists with its
    // style.
    if (!isViewLoaded())
        m_style = style;
}

std::shared_ptr<TableView> TableViewController::tableView()
{
    return std::static_pointer_cast<TableView>(view());
}

void TableViewController::loadView()
{
    cg::Rect frame = Screen::mainScreen().bounds(); // the key window's content
    auto table = TableView::make(frame, m_style);
    table->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
    setView(table);
    auto self = std::static_pointer_cast<TableViewController>(sharedController());
    // Weak references, so the table does not keep its controller alive.
    table->setDelegate(std::weak_ptr<TableViewDelegate>(self));
    table->setDataSource(std::weak_ptr<TableViewDataSource>(self));
}

void TableViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Returns early when the view was never loaded, so tableView() is only reached once loadView
    // has set the table.
    if (!m_clearsSelectionOnViewWillAppear || !isViewLoaded())
        return;
    auto table = tableView();
    if (auto selected = table->indexPathForSelectedRow())
        table->deselectRowAtIndexPath(*selected, animated);
}

std::shared_ptr<RefreshControl> TableViewController::refreshControl()
{
    return tableView()->refreshControl();
}

void TableViewController::setRefreshControl(std::shared_ptr<RefreshControl> control)
{
    tableView()->setRefreshControl(std::move(control));
}

std::shared_ptr<TableViewCell> TableViewController::cellForRowAtIndexPath(TableView&, const IndexPath&)
{
    // The base numberOfRowsInSection returns 0, so this runs only when a subclass reports rows
    // without supplying cells.
    return TableViewCell::make(TableViewCellStyle::Default, "");
}

}
