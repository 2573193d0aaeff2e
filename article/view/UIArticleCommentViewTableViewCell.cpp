/*
 * Implements the comment row: build lays out a round face, name, time and comment label at fixed
 * positions and ties the row's height to the comment label's height. setCommentDictionary fills
 * the labels, places the time just after the measured width of the name, sizes the comment label
 * to its wrapped text and asks the face loader for the writer's face. build must run once before
 * any setCommentDictionary call, because the latter uses the labels and m_face that build creates.
 */
#include "article/view/UIArticleCommentViewTableViewCell.h"

#include "article/NSArticleRecord.h"
#include "article/NSStringForDate.h"
#include "article/PelkArticleResources.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/LayoutConstraint.h"
#include "server/client/NSDjangoUTCConvert.h"

#include <algorithm>
#include <limits>

namespace {

using ui::AutoresizingMask;
using Attribute = ui::LayoutConstraint::Attribute;

// The row's fixed metrics, in points; each derived value below is traced in its trailing number.
constexpr double faceLeft = 20, faceTop = 12, faceSide = 56;
constexpr double textLeft = faceLeft + faceSide + 8; // 84
constexpr double nameHeight = 18;
constexpr double commentTop = faceTop + nameHeight + 2; // 32
constexpr double minimumCommentHeight = 30;

// Measuring needs only the font, so the attributes carry nothing else.
cg::TextAttributes withFont(const cg::Font& font)
{
    cg::TextAttributes attributes;
    attributes.font = font;
    return attributes;
}

} // namespace

// build runs here, after construction, because its height constraint takes the cell from
// sharedView.
std::shared_ptr<UIArticleCommentViewTableViewCell> UIArticleCommentViewTableViewCell::make(
    ui::TableViewCellStyle style, const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<UIArticleCommentViewTableViewCell>(style, reuseIdentifier);
    cell->build();
    return cell;
}

UIArticleCommentViewTableViewCell::UIArticleCommentViewTableViewCell(ui::TableViewCellStyle style,
                                                                     const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void UIArticleCommentViewTableViewCell::build()
{
    m_myBundle = PelkArticleResources::articleBundle();
    m_pelkArticleBundle = PelkArticleResources::pelkArticleBundle();
    double width = frame().size.width;
    const auto& content = contentView();

    m_authFaceImageView = ui::ImageView::make(cg::Rect(faceLeft, faceTop, faceSide, faceSide));
    m_authFaceImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_authFaceImageView->layer()->setCornerRadius(faceSide / 2);
    m_authFaceImageView->setClipsToBounds(true);
    // The placeholder is shown at once and is what m_face is given with the image view, so a row
    // with no face loaded still shows a face.
    auto placeholder = PelkArticleResources::imageNamed(m_pelkArticleBundle, "anonymousAvatar");
    m_authFaceImageView->setImage(placeholder);
    m_face.emplace(m_authFaceImageView, placeholder, false);
    content->addSubview(m_authFaceImageView);

    // The name and comment labels run from x 84 to 10 points before the right edge, 226 points
    // wide in a 320-point cell, and stretch with the cell.
    m_authNameLabel = ui::Label::make(cg::Rect(textLeft, faceTop, width - textLeft - 10, nameHeight));
    m_authNameLabel->setFont(cg::Font::fontWithName("PingFangSC-Medium", 16));
    m_authNameLabel->setAutoresizingMask(AutoresizingMask::FlexibleWidth);
    content->addSubview(m_authNameLabel);

    m_textLabel = ui::Label::make(cg::Rect(textLeft, commentTop, width - textLeft - 10, 36));
    m_textLabel->setFont(cg::Font::fontWithName("PingFangSC-Thin", 12));
    m_textLabel->setLineBreakMode(cg::LineBreakMode::byWordWrapping);
    m_textLabel->setNumberOfLines(0);
    m_textLabel->setAutoresizingMask(AutoresizingMask::FlexibleWidth);
    content->addSubview(m_textLabel);

    // Its position is set in setCommentDictionary, once the name's width is known.
    m_timeLabel = ui::Label::make(cg::Rect(0, 0, 150, 18));
    m_timeLabel->setFont(cg::Font::fontWithName("PingFangSC-Regular", 10));
    m_timeLabel->setTextAlignment(cg::TextAlignment::left);
    m_timeLabel->setTextColor(cg::Color(0.34, 0.38, 0.45, 1));
    content->addSubview(m_timeLabel);

    // The comment label's top at creation (32) plus 5 points.
    addConstraint(ui::LayoutConstraint::constraintWithItem(sharedView(), Attribute::Height,
        ui::LayoutConstraint::Relation::Equal, m_textLabel, Attribute::Height, 1, commentTop + 5));
}

void UIArticleCommentViewTableViewCell::setCommentDictionary(const ns::Json& comment)
{
    m_commentDictionary = comment;

    m_authNameLabel->setText(NSArticleRecord::stringForKey(comment, "auth_name"));

    // The time is set only when the comment has a date; a date that does not convert shows an
    // empty time.
    if (auto date = NSArticleRecord::optionalStringForKey(comment, "date"))
        m_timeLabel->setText(NSStringForDate::date(NSDjangoUTCConvert::djangoDateString(date)).value_or(""));

    cg::Rect name = m_authNameLabel->frame();
    double nameWidth = cg::sizeWithAttributes(m_authNameLabel->text(), withFont(m_authNameLabel->font())).width;
    // The time starts 5 points after the name's drawn width, not its label's width: a 60-point
    // name at x 84 puts it at x 149, one point lower.
    m_timeLabel->setFrame(cg::Rect(name.origin.x + nameWidth + 5, name.origin.y + 1, 120, 14));

    m_textLabel->setText(NSArticleRecord::stringForKey(comment, "text"));
    cg::Rect text = m_textLabel->frame();
    // The label's width with unlimited height gives the height the wrapped text needs.
    cg::Rect measured = cg::boundingRectWithSize(m_textLabel->text(),
        cg::Size(text.size.width, std::numeric_limits<double>::infinity()),
        cg::usesLineFragmentOrigin | cg::usesFontLeading, withFont(m_textLabel->font()));
    // The height is never below 30 points, even for an empty comment.
    text.size.height = std::max(measured.size.height, minimumCommentHeight);
    m_textLabel->setFrame(text);

    // Asks the face loader for this writer's face; the image view keeps the placeholder until it
    // answers.
    m_face->show(NSArticleRecord::authorID(comment));
}
