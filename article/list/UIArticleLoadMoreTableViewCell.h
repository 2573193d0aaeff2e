#pragma once
// UIArticleLoadMoreTableViewCell: the last row of the article list while the server names a
// further page. It reads "Load more articles" and, while that page loads, shows a spinner and
// "Loading..." instead. Main thread only.

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class ActivityIndicatorView;
class Label;
}

class UIArticleLoadMoreTableViewCell : public ui::TableViewCell {
public:
    static std::shared_ptr<UIArticleLoadMoreTableViewCell> make(ui::TableViewCellStyle style,
                                                                const std::string& reuseIdentifier);
    using ui::TableViewCell::TableViewCell; // use make

    void start();
    void stop();

    const std::shared_ptr<ui::ActivityIndicatorView>& actView() const { return m_actView; }
    const std::shared_ptr<ui::Label>& label() const { return m_label; }

private:
    void setUp();
    std::shared_ptr<ui::ActivityIndicatorView> m_actView;
    std::shared_ptr<ui::Label> m_label;
};
