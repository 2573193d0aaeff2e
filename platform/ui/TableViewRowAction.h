/*
 * Holds a style, a title and an optional handler for one edit action of a row. The private
 * constructor makes rowActionWithStyle the only way to create one. perform passes the action
 * itself and the row's index path to the handler.
 */
#pragma once
// A button shown on a row's edit actions ("Edit", "Delete"); the handler gets the row.
// Main thread only.

#include "platform/ui/IndexPath.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

// Default and Destructive share the value 0 and compare equal; only Normal differs.
enum class TableViewRowActionStyle { Default = 0, Destructive = 0, Normal = 1 };

class TableViewRowAction {
public:
    using Handler = std::function<void(TableViewRowAction& action, const IndexPath& indexPath)>;
    static std::shared_ptr<TableViewRowAction> rowActionWithStyle(TableViewRowActionStyle style, std::string title, Handler handler)
    {
        // Uses new directly because std::make_shared cannot reach the private constructor.
        auto action = std::shared_ptr<TableViewRowAction>(new TableViewRowAction);
        action->m_style = style;
        action->m_title = std::move(title);
        action->m_handler = std::move(handler);
        return action;
    }
    TableViewRowActionStyle style() const { return m_style; }
    const std::string& title() const { return m_title; }
    void perform(const IndexPath& indexPath)
    {
        // Without a handler, perform does nothing.
        if (m_handler)
            m_handler(*this, indexPath);
    }

private:
    TableViewRowAction() = default;
    TableViewRowActionStyle m_style = TableViewRowActionStyle::Default;
    std::string m_title;
    Handler m_handler;
};

}
