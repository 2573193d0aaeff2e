/*
 * Makes the own-articles row. make runs setUp, which first builds the whole article row through
 * the base setUp and then swaps its disclosure indicator for a detail disclosure button; reversing
 * that order would leave the plain arrow.
 */
#include "article/list/UIArticleListOwnerTableViewCell.h"

std::shared_ptr<UIArticleListOwnerTableViewCell> UIArticleListOwnerTableViewCell::make(ui::TableViewCellStyle style,
                                                                                      const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<UIArticleListOwnerTableViewCell>(style, reuseIdentifier);
    cell->setUp();
    return cell;
}

void UIArticleListOwnerTableViewCell::setUp()
{
    UIArticleListTableViewCell::setUp();
    setAccessoryType(ui::TableViewCellAccessoryType::DetailDisclosureButton);
}
