#pragma once
// What a table tells and asks of its controller beyond the model: heights (the table's own
// settings unless answered; `TableView::automaticDimension` asks the cell's constraints),
// header and footer views, selection, edit actions and the detail button; and, as a scroll
// view's delegate, scrolling and dragging. Main thread only.

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollViewDelegate.h"

#include <memory>
#include <vector>

namespace ui {

class TableView;
class TableViewRowAction;
class View;

class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual double heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath);
    virtual double heightForHeaderInSection(TableView& tableView, long section);
    virtual double heightForFooterInSection(TableView& tableView, long section);
    virtual std::shared_ptr<View> viewForHeaderInSection(TableView& tableView, long section) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooterInSection(TableView& tableView, long section) { return nullptr; }
    virtual void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {}
    virtual void didDeselectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {}
    virtual std::vector<std::shared_ptr<TableViewRowAction>> editActionsForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) { return {}; }
    virtual void accessoryButtonTappedForRowWithIndexPath(TableView& tableView, const IndexPath& indexPath) {}
};

}
