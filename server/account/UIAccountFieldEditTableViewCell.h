#pragma once
// UIAccountFieldEditTableViewCell: the row of the account details screen, a plain table cell
// of its own class. Main thread only.

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class UIAccountFieldEditTableViewCell : public ui::TableViewCell {
public:
    static std::shared_ptr<UIAccountFieldEditTableViewCell> make(ui::TableViewCellStyle style, std::string reuseIdentifier)
    {
        return std::make_shared<UIAccountFieldEditTableViewCell>(style, std::move(reuseIdentifier));
    }
    using ui::TableViewCell::TableViewCell;
};
