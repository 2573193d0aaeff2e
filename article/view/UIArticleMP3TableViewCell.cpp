/*
 * Builds the MP3 row: the shared attachment row reading its address from the record's "mp3" key,
 * with sizes written by NSStringForSize, and built once owned by a shared_ptr.
 */
#include "article/view/UIArticleMP3TableViewCell.h"

#include "article/NSStringForSize.h"

std::shared_ptr<UIArticleMP3TableViewCell> UIArticleMP3TableViewCell::make(ui::TableViewCellStyle style,
    const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<UIArticleMP3TableViewCell>(style, reuseIdentifier);
    cell->build();
    return cell;
}

UIArticleMP3TableViewCell::UIArticleMP3TableViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : UIArticleAttachmentTableViewCell(style, reuseIdentifier, "mp3", &NSStringForSize::stringForSize)
{
}
