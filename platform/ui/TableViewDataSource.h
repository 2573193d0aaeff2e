#pragma once
// What a table asks of its model: rows per section and the cell of a row are required; the
// rest have the defaults of a one-section table without titles. Main thread only.

#include "platform/ui/IndexPath.h"

#include <memory>
#include <string>

namespace ui {

class TableView;
class TableViewCell;

enum class TableViewCellEditingStyle { None = 0, Delete = 1, Insert = 2 };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual long numberOfRowsInSection(TableView& tableView, long section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
    virtual long numberOfSectionsInTableView(TableView& tableView) { return 1; }
    // Empty: no title.
    virtual std::string titleForHeaderInSection(TableView& tableView, long section) { return {}; }
    virtual std::string titleForFooterInSection(TableView& tableView, long section) { return {}; }
    virtual bool canEditRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) { return false; }
    virtual void commitEditingStyle(TableView& tableView, TableViewCellEditingStyle style, const IndexPath& indexPath) {}
};

}
