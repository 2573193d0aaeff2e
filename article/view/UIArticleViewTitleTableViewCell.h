#pragma once
// The article screen's title row: the title on one centred line, and a long press reported to
// the handler the screen gives it (at every stage the press goes through). Main thread only.

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <string>

class UIArticleViewTitleTableViewCell : public ui::TableViewCell {
public:
    using LongPressHandler = std::function<void()>;

    static std::shared_ptr<UIArticleViewTitleTableViewCell> make(ui::TableViewCellStyle style,
                                                                 const std::string& reuseIdentifier);
    UIArticleViewTitleTableViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier); // use make

    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title);
    const LongPressHandler& longPressHandler() const { return m_longPressHandler; }
    void setLongPressHandler(LongPressHandler handler) { m_longPressHandler = std::move(handler); }
    void longpress(ui::GestureRecognizer& recognizer);

    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }

private:
    void build();

    std::shared_ptr<ui::Label> m_titleLabel;
    std::string m_title;
    LongPressHandler m_longPressHandler;
};
