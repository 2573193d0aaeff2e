/*
 * Builds the title row: a 30-point label that stretches with the row and shows one centred line in
 * a 24-point font. A long-press recognizer on the row forwards to whatever handler the screen has
 * set, and does nothing while none is set.
 */
#include "article/view/UIArticleViewTitleTableViewCell.h"

#include "platform/ui/LongPressGestureRecognizer.h"

std::shared_ptr<UIArticleViewTitleTableViewCell> UIArticleViewTitleTableViewCell::make(
    ui::TableViewCellStyle style, const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<UIArticleViewTitleTableViewCell>(style, reuseIdentifier);
    cell->build();
    return cell;
}

UIArticleViewTitleTableViewCell::UIArticleViewTitleTableViewCell(ui::TableViewCellStyle style,
                                                                 const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void UIArticleViewTitleTableViewCell::build()
{
    m_titleLabel = ui::Label::make(cg::Rect(0, 0, frame().size.width, 30));
    m_titleLabel->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
    m_titleLabel->setFont(cg::Font::fontWithName("PingFangSC-Regular", 24));
    m_titleLabel->setTextAlignment(cg::TextAlignment::center);
    m_titleLabel->setNumberOfLines(1);
    contentView()->addSubview(m_titleLabel);

    // Needs the row already owned by a shared_ptr, which is why only make calls build.
    auto self = std::static_pointer_cast<UIArticleViewTitleTableViewCell>(shared_from_this());
    addGestureRecognizer(ui::LongPressGestureRecognizer::make(self, &UIArticleViewTitleTableViewCell::longpress));
}

void UIArticleViewTitleTableViewCell::setTitle(const std::string& title)
{
    m_title = title;
    m_titleLabel->setText(title);
}

void UIArticleViewTitleTableViewCell::longpress(ui::GestureRecognizer&)
{
    // Every reported stage calls the handler; the screen's alert refuses a second showing.
    if (m_longPressHandler)
        m_longPressHandler();
}
