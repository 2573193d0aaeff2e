/*
 * Lists the choices in one inset-grouped section and puts a checkmark on each row whose text
 * equals the default. A tapped row goes to the handler, and then the screen closes.
 * cellForRowAtIndexPath records the checked row as it draws it, and viewDidAppear scrolls to the
 * recorded row.
 */
#include "server/account/PelkSelectOneTableViewController.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "server/account/PelkEditorClose.h"

namespace {
const char* const cellIdentifier = "Cell_Idenrifier_PelkSelectOneTableViewController";
}

PelkSelectOneTableViewController::PelkSelectOneTableViewController()
    : ui::TableViewController(ui::TableViewStyle::InsetGrouped)
{
}

long PelkSelectOneTableViewController::numberOfRowsInSection(ui::TableView&, long)
{
    // The choices alone set the row count; the image and detail lists may be shorter or unset.
    return long(m_selectArray.size());
}

std::shared_ptr<ui::TableViewCell> PelkSelectOneTableViewController::cellForRowAtIndexPath(ui::TableView& tableView,
    const ui::IndexPath& indexPath)
{
    auto cell = tableView.dequeueReusableCellWithIdentifier(cellIdentifier);
    if (!cell)
        cell = ui::TableViewCell::make(m_cellStyle, cellIdentifier);
    const size_t row = size_t(indexPath.row);
    const std::string& text = m_selectArray.at(row);
    cell->textLabel()->setText(text);
    // A list shorter than the choices leaves the later rows without image or detail.
    std::shared_ptr<cg::Image> image;
    if (m_selectImageArray && row < m_selectImageArray->size())
        image = (*m_selectImageArray)[row];
    cell->imageView()->setImage(image);
    if (auto detail = cell->detailTextLabel()) {
        if (m_selectDetailArray && row < m_selectDetailArray->size())
            detail->setText((*m_selectDetailArray)[row]);
        else
            detail->setText("");
    }
    // Every row whose text equals the default gets the checkmark, and the index kept is the last
    // one drawn; an unset default checks none.
    if (m_defaultString == text) {
        cell->setAccessoryType(ui::TableViewCellAccessoryType::Checkmark);
        m_defaultIndexPath = indexPath;
    } else {
        cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    }
    return cell;
}

void PelkSelectOneTableViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // Once it is closing a second confirmation (a repeated key, a second click) is ignored.
    if (!isVisible())
        return;
    auto keep = sharedController();
    if (m_handler) {
        const std::string text = m_selectArray.at(size_t(indexPath.row));
        // changed is false only for the row equal to the default; with no default, every choice
        // reports true.
        m_handler(text != m_defaultString, text);
    }
    PelkEditorClose(*this);
}

void PelkSelectOneTableViewController::viewDidAppear(bool)
{
    // Set only when a checked row was drawn before the screen appeared; the row is scrolled to the
    // middle, animated.
    if (m_defaultIndexPath)
        tableView()->scrollToRowAtIndexPath(*m_defaultIndexPath, ui::TableViewScrollPosition::Middle, true);
}
