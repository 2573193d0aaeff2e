#pragma once
// UIArticleListOwnerTableViewCell: the row of the own-articles list, the article row with a
// detail button that opens the editor and a narrower text column. Main thread only.

#include "article/list/UIArticleListTableViewCell.h"

class UIArticleListOwnerTableViewCell : public UIArticleListTableViewCell {
public:
    static std::shared_ptr<UIArticleListOwnerTableViewCell> make(ui::TableViewCellStyle style,
                                                                 const std::string& reuseIdentifier);
    using UIArticleListTableViewCell::UIArticleListTableViewCell; // use make

protected:
    void setUp() override;
    double textRightMargin() const override { return 65; }
};
