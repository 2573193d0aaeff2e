#pragma once
// PelkSelectOneTableViewController: a table of choices with a checkmark on the current one.
// Selecting a row reports (changed, that row's text) to the handler and closes the screen.
// Rows may carry an image and a detail text by index; details show only with a cell style that
// has a detail label. Main thread only.

#include "platform/ui/TableViewController.h"
#include "server/account/PelkStringEditHandler.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cg {
class Image;
}

class PelkSelectOneTableViewController : public ui::TableViewController {
public:
    PelkSelectOneTableViewController();

    const std::vector<std::string>& selectArray() const { return m_selectArray; }
    void setSelectArray(std::vector<std::string> choices) { m_selectArray = std::move(choices); }
    const std::optional<std::string>& defaultString() const { return m_defaultString; }
    void setDefaultString(std::optional<std::string> value) { m_defaultString = std::move(value); }
    const PelkStringEditHandler& handler() const { return m_handler; }
    void setHandler(PelkStringEditHandler handler) { m_handler = std::move(handler); }
    const std::optional<std::vector<std::shared_ptr<cg::Image>>>& selectImageArray() const { return m_selectImageArray; }
    void setSelectImageArray(std::optional<std::vector<std::shared_ptr<cg::Image>>> images) { m_selectImageArray = std::move(images); }
    const std::optional<std::vector<std::string>>& selectDetailArray() const { return m_selectDetailArray; }
    void setSelectDetailArray(std::optional<std::vector<std::string>> details) { m_selectDetailArray = std::move(details); }
    ui::TableViewCellStyle cellStyle() const { return m_cellStyle; }
    void setCellStyle(ui::TableViewCellStyle style) { m_cellStyle = style; }
    // The row last given the checkmark.
    const std::optional<ui::IndexPath>& defaultIndexPath() const { return m_defaultIndexPath; }

    long numberOfSectionsInTableView(ui::TableView& tableView) override { return 1; }
    long numberOfRowsInSection(ui::TableView& tableView, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void viewDidAppear(bool animated) override;

private:
    std::vector<std::string> m_selectArray;
    std::optional<std::string> m_defaultString;
    PelkStringEditHandler m_handler;
    std::optional<std::vector<std::shared_ptr<cg::Image>>> m_selectImageArray;
    std::optional<std::vector<std::string>> m_selectDetailArray;
    ui::TableViewCellStyle m_cellStyle = ui::TableViewCellStyle::Default;
    std::optional<ui::IndexPath> m_defaultIndexPath;
};
