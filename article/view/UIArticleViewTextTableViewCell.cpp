/*
 * Builds the body row: one read-only text view with no scroll indicator, lifted 6 points by a
 * negative top inset. setText stores the body, then fits the text view's height to it at the row's
 * current width. heightForText measures text in the same shared font without a text view, for
 * callers that need a height before a row exists.
 */
#include "article/view/UIArticleViewTextTableViewCell.h"

#include "platform/graphics/StringDrawing.h"
#include "platform/ui/LayoutConstraint.h"

#include <limits>

using Attribute = ui::LayoutConstraint::Attribute;

std::shared_ptr<UIArticleViewTextTableViewCell> UIArticleViewTextTableViewCell::make(
    ui::TableViewCellStyle style, const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<UIArticleViewTextTableViewCell>(style, reuseIdentifier);
    cell->build();
    return cell;
}

UIArticleViewTextTableViewCell::UIArticleViewTextTableViewCell(ui::TableViewCellStyle style,
                                                               const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

const cg::Font& UIArticleViewTextTableViewCell::textFont()
{
    // Made on the first call and never deleted, so the returned reference stays valid for the rest
    // of the program.
    static const cg::Font* font = new cg::Font(cg::Font::fontWithName("PingFangSC-Light", 18));
    return *font;
}

void UIArticleViewTextTableViewCell::build()
{
    m_textTextView = ui::TextView::make(cg::Rect(0, 0, frame().size.width, 20));
    m_textTextView->setFont(textFont());
    m_textTextView->setShowsVerticalScrollIndicator(false);
    m_textTextView->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
    m_textTextView->setEditable(false);
    m_textTextView->setContentInset(cg::EdgeInsets{-6, 0, 0, 0});
    contentView()->addSubview(m_textTextView);
    // The text view's top at creation (0) plus 5 points.
    addConstraint(ui::LayoutConstraint::constraintWithItem(sharedView(), Attribute::Height,
        ui::LayoutConstraint::Relation::Equal, m_textTextView, Attribute::Height, 1, 5));
}

void UIArticleViewTextTableViewCell::setText(const std::string& text)
{
    m_text = text;
    m_textTextView->setText(text);
    // Leaves 5 points on each side, which matches the x of 5 below: a 375-point row gives a
    // 365-point text view.
    const double width = frame().size.width - 10;
    // Measured as the text view lays the body out (inside its container insets and line
    // padding), less the lift of its -6 top inset: a bare measure at the full width leaves the
    // last line cut off.
    double height = 0;
    // With a fitted height of 120, the frame gets 120 + (−6) = 114. Empty text gets 0.
    if (!text.empty())
        height = m_textTextView->sizeThatFits(cg::Size(width, std::numeric_limits<double>::infinity())).height +
                 m_textTextView->contentInset().top;
    // Placed 2 points down from the row's top.
    m_textTextView->setFrame(cg::Rect(5, 2, width, height));
}

double UIArticleViewTextTableViewCell::heightForText(const std::string& text)
{
    cg::TextAttributes attributes;
    attributes.font = textFont();
    return cg::sizeWithAttributes(text, attributes).height + 8;
}
