/*
 * Builds a table row whose content view, labels and image view are each created on first access.
 * Each is added under the content view, and each creation asks for a layout. layoutSubviews
 * narrows the content view by the accessory strip and places the image and labels according to the
 * style. draw paints the bottom separator and the accessory glyph in that strip. Selection only
 * swaps the background color.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/graphics/Context.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui {

namespace {
// The strip at the right edge that layout keeps free whenever an accessory is set. draw centers
// the glyph in it, and accessoryButtonFrame reports it.
constexpr double accessoryWidth = 36;
constexpr double sideMargin = 16;
}

std::shared_ptr<TableViewCell> TableViewCell::make(TableViewCellStyle style, std::string reuseIdentifier)
{
    return std::make_shared<TableViewCell>(style, std::move(reuseIdentifier));
}

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(cg::Rect(0, 0, 320, 44)), m_style(style), m_reuseIdentifier(std::move(reuseIdentifier))
{
    setBackgroundColor(cg::Color::whiteColor());
    // Clipping keeps a long label or the image from drawing outside the cell's bounds.
    setClipsToBounds(true);
}

const std::shared_ptr<View>& TableViewCell::contentView()
{
    // Made on first use: a view cannot take subviews while it is being constructed.
    if (!m_contentView) {
        // Sized to the bounds at first use; layoutSubviews sets its frame again on each pass.
        m_contentView = View::make(bounds());
        m_contentView->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
        // Index 0 puts it behind any other subview of the cell.
        insertSubview(m_contentView, 0);
    }
    return m_contentView;
}

const std::shared_ptr<Label>& TableViewCell::textLabel()
{
    if (!m_textLabel) {
        m_textLabel = Label::make();
        // Subtitle stacks a 16-point title over a 12-point detail; the other styles use 17 points.
        m_textLabel->setFont(cg::Font::systemFontOfSize(m_style == TableViewCellStyle::Subtitle ? 16 : 17));
        contentView()->addSubview(m_textLabel);
        setNeedsLayout();
    }
    return m_textLabel;
}

const std::shared_ptr<Label>& TableViewCell::detailTextLabel()
{
    // The default style never creates a detail label, so the returned pointer stays empty and
    // callers must check it.
    if (!m_detailLabel && m_style != TableViewCellStyle::Default) {
        m_detailLabel = Label::make();
        m_detailLabel->setFont(cg::Font::systemFontOfSize(m_style == TableViewCellStyle::Subtitle ? 12 : 17));
        m_detailLabel->setTextColor(cg::Color(0.45, 0.45, 0.47, 1));
        // Value1 right-aligns its detail, which sits in the right 45% column; Value2 keeps the
        // label's own alignment.
        if (m_style == TableViewCellStyle::Value1)
            m_detailLabel->setTextAlignment(cg::TextAlignment::right);
        contentView()->addSubview(m_detailLabel);
        setNeedsLayout();
    }
    return m_detailLabel;
}

const std::shared_ptr<ImageView>& TableViewCell::imageView()
{
    if (!m_imageView) {
        m_imageView = ImageView::make();
        m_imageView->setContentMode(ContentMode::ScaleAspectFit);
        contentView()->addSubview(m_imageView);
        setNeedsLayout();
    }
    return m_imageView;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type)
{
    m_accessory = type;
    // Layout is needed because the content view's width depends on whether an accessory is set.
    // Display is needed because draw paints the glyph.
    setNeedsLayout();
    setNeedsDisplay();
}

// The animated flag is ignored and the change is immediate. With selection style None the state is
// stored but the cell stays white.
void TableViewCell::setSelected(bool selected, bool)
{
    m_selected = selected;
    bool shows = selected && m_selectionStyle != TableViewCellSelectionStyle::None;
    setBackgroundColor(shows ? cg::Color(0.85, 0.85, 0.87, 1) : cg::Color::whiteColor());
}

void TableViewCell::setShowsSeparator(bool shows, double inset)
{
    m_showsSeparator = shows;
    m_separatorInset = inset;
    setNeedsDisplay();
}

cg::Rect TableViewCell::accessoryButtonFrame() const
{
    // Only the two detail-button accessories have a frame. On a 320-wide cell it is x 284 to 320,
    // at full height.
    if (m_accessory != TableViewCellAccessoryType::DetailDisclosureButton && m_accessory != TableViewCellAccessoryType::DetailButton)
        return {};
    return cg::Rect(bounds().width() - accessoryWidth, 0, accessoryWidth, bounds().height());
}

void TableViewCell::setFrame(const cg::Rect& frame)
{
    View::setFrame(frame);
    // A new size must re-place the labels and the image.
    setNeedsLayout();
}

void TableViewCell::layoutSubviews()
{
    // For example, width 320 with any accessory gives a 284-wide content view.
    double width = bounds().width() - (m_accessory == TableViewCellAccessoryType::None ? 0 : accessoryWidth);
    double height = bounds().height();
    contentView()->setFrame(cg::Rect(0, 0, width, height));
    double x = sideMargin;
    // The image takes room only when it holds an image. Its square side is min(height - 8, 40),
    // centered vertically: 36 in a 44-high cell. Text then starts at 16 + 36 + 12 = 64.
    if (m_imageView && m_imageView->image()) {
        double side = std::min(height - 8, 40.0);
        m_imageView->setFrame(cg::Rect(x, (height - side) / 2, side, side));
        x += side + 12;
    }
    // Clamped at zero so a narrow cell never gets a negative width. For example, 284 - 64 - 16 =
    // 204.
    double textWidth = std::max(0.0, width - x - sideMargin);
    bool hasDetail = m_detailLabel && !m_detailLabel->text().empty();
    switch (m_style) {
    case TableViewCellStyle::Subtitle:
        if (m_textLabel)
            m_textLabel->setFrame(cg::Rect(x, hasDetail ? height / 2 - 20 : 0, textWidth, hasDetail ? 20 : height));
        if (m_detailLabel)
            m_detailLabel->setFrame(cg::Rect(x, height / 2 + 1, textWidth, 16));
        break;
    case TableViewCellStyle::Value1:
    case TableViewCellStyle::Value2:
        if (m_textLabel)
            m_textLabel->setFrame(cg::Rect(x, 0, textWidth * 0.55, height));
        if (m_detailLabel)
            m_detailLabel->setFrame(cg::Rect(x + textWidth * 0.55, 0, textWidth * 0.45, height));
        break;
    default:
        if (m_textLabel)
            m_textLabel->setFrame(cg::Rect(x, 0, textWidth, height));
    }
}

void TableViewCell::draw(cg::Context& context, const cg::Rect&)
{
    double w = bounds().width();
    double h = bounds().height();
    if (m_showsSeparator) {
        context.setFillColor(cg::Color(0.78, 0.78, 0.8, 1));
        // A half-point line along the bottom edge, running from the inset to the right edge.
        context.fillRect(cg::Rect(m_separatorInset, h - 0.5, w - m_separatorInset, 0.5));
    }
    // The checkmark uses the tint color and the chevron uses gray; the detail buttons set their
    // own color below.
    context.setStrokeColor(m_accessory == TableViewCellAccessoryType::Checkmark ? tintColor() : cg::Color(0.7, 0.7, 0.72, 1));
    context.setLineWidth(2);
    // The glyph's center is the middle of the accessory strip, for example x 302 on a 320-wide
    // cell.
    double cx = w - accessoryWidth / 2;
    double cy = h / 2;
    switch (m_accessory) {
    case TableViewCellAccessoryType::DisclosureIndicator:
        context.beginPath();
        context.moveToPoint({cx - 3, cy - 6});
        context.addLineToPoint({cx + 3, cy});
        context.addLineToPoint({cx - 3, cy + 6});
        context.strokePath();
        break;
    case TableViewCellAccessoryType::Checkmark:
        context.beginPath();
        context.moveToPoint({cx - 6, cy});
        context.addLineToPoint({cx - 2, cy + 5});
        context.addLineToPoint({cx + 6, cy - 6});
        context.strokePath();
        break;
    case TableViewCellAccessoryType::DetailButton:
    // DetailDisclosureButton draws the same ring as DetailButton, without a chevron.
    case TableViewCellAccessoryType::DetailDisclosureButton:
        context.setStrokeColor(tintColor());
        context.setLineWidth(1.5);
        context.strokeEllipseInRect(cg::Rect(cx - 9, cy - 9, 18, 18));
        // The "i" in the ring: a dot over a stem.
        context.setFillColor(tintColor());
        context.fillEllipseInRect(cg::Rect(cx - 1.25, cy - 5.5, 2.5, 2.5));
        context.fillRect(cg::Rect(cx - 1, cy - 1.5, 2, 6.5));
        break;
    default:
        break;
    }
}

}
