/*
 * Builds the file row: the shared attachment row reading its address from the record's "file" key,
 * with sizes written by NSStringForSize, and built once owned by a shared_ptr.
 */
#include "article/view/UIArticleFileTableViewCell.h"

#include "article/NSStringForSize.h"

std::shared_ptr<UIArticleFileTableViewCell> UIArticleFileTableViewCell::make(ui::TableViewCellStyle style,
    const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<UIArticleFileTableViewCell>(style, reuseIdentifier);
    cell->build();
    return cell;
}

UIArticleFileTableViewCell::UIArticleFileTableViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : UIArticleAttachmentTableViewCell(style, reuseIdentifier, "file", &NSStringForSize::stringForSize)
{
}
