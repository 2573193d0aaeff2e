/*
 * Keeps a label's text and style, and turns them into a cached text layout for drawing. Every
 * setter ends in changed(), which drops the cached layout and fitted font, marks the view for
 * redrawing and asks the superview to lay out again. textLayout() rebuilds the layout only when
 * the bounds size differs from the one it was made for. It takes its font from effectiveFont(),
 * which shrinks a single line to the width when asked. draw() draws that layout in textRect(),
 * while sizeThatFits() measures with the unshrunk font and keeps nothing.
 */
#include "platform/ui/Label.h"

#include "platform/ui/MainThread.h"

#include <cmath>

namespace ui {

namespace {
// Shrinking stops here even with no minimum scale.
constexpr double smallestShrunkSize = 4;
}

std::shared_ptr<Label> Label::make(const cg::Rect& frame)
{
    return detail::makeShared<Label>(frame);
}

Label::Label(const cg::Rect& frame)
    : View(frame), m_font(cg::Font::systemFontOfSize(17))
{
    setUserInteractionEnabled(false);
    setContentMode(ContentMode::Redraw);
}

void Label::changed()
{
    m_layout.reset();
    m_fittedFont.reset();
    setNeedsDisplay();
    if (auto super = superview())
        super->setNeedsLayout();
}

void Label::setText(std::string text)
{
    // Only a plain text equal to the current one with no attributed text set is a no-op; the same
    // string still clears an attributed text.
    if (text == m_text && !m_attributedText)
        return;
    m_text = std::move(text);
    m_attributedText.reset();
    changed();
}

void Label::setAttributedText(std::optional<cg::AttributedString> text)
{
    m_attributedText = std::move(text);
    // The plain text mirrors the attributed string, or is emptied when that is cleared, so text()
    // and the emptiness check in draw() stay right.
    m_text = m_attributedText ? m_attributedText->string() : std::string();
    changed();
}

void Label::setFont(const cg::Font& font)
{
    m_font = font;
    changed();
}

void Label::setTextColor(const cg::Color& color)
{
    m_textColor = color;
    changed();
}

void Label::setTextAlignment(cg::TextAlignment alignment)
{
    m_alignment = alignment;
    changed();
}

void Label::setNumberOfLines(int lines)
{
    m_numberOfLines = lines;
    changed();
}

void Label::setLineBreakMode(cg::LineBreakMode mode)
{
    m_lineBreakMode = mode;
    changed();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    m_adjustsFontSize = adjusts;
    changed();
}

void Label::setMinimumScaleFactor(double factor)
{
    m_minimumScaleFactor = factor;
    changed();
}

void Label::setEnabled(bool enabled)
{
    m_enabled = enabled;
    changed();
}

void Label::setFrame(const cg::Rect& frame)
{
    View::setFrame(frame);
    // Only the fitted font is dropped here; textLayout() notices the new size itself by comparing
    // against m_layoutSize.
    if (m_layoutSize != bounds().size)
        m_fittedFont.reset();
}

void Label::setBounds(const cg::Rect& bounds)
{
    View::setBounds(bounds);
    if (m_layoutSize != this->bounds().size)
        m_fittedFont.reset();
}

cg::AttributedString Label::shownText(const cg::Font& font) const
{
    // A disabled label scales its colour's alpha by 0.45, e.g. alpha 1 becomes 0.45.
    cg::Color color = m_enabled ? m_textColor : m_textColor.colorWithAlphaComponent(m_textColor.alpha * 0.45);
    cg::TextAttributes base{.font = font, .foregroundColor = color,
        .paragraphStyle = cg::ParagraphStyle{.alignment = m_alignment, .lineBreakMode = m_lineBreakMode}};
    if (!m_attributedText)
        return cg::AttributedString(m_text, base);
    // The text's own attributes win over the label's.
    cg::AttributedString shown(m_attributedText->string(), base);
    for (const auto& run : m_attributedText->runs())
        shown.addAttributes(run.attributes, run.range);
    return shown;
}

std::shared_ptr<const cg::TextLayout> Label::layoutFor(double width, const cg::Font& font, double maxHeight) const
{
    cg::TextLayoutOptions options;
    options.width = width;
    options.maxHeight = maxHeight;
    options.numberOfLines = m_numberOfLines;
    options.alignment = m_alignment;
    options.lineBreakMode = m_lineBreakMode;
    return cg::TextLayout::make(shownText(font), options);
}

cg::Font Label::effectiveFont() const
{
    if (!m_adjustsFontSize || m_numberOfLines != 1)
        return m_font;
    // m_layoutSize is shared with textLayout(), so whichever writes it last marks both caches as
    // made for that size.
    if (m_fittedFont && m_layoutSize == bounds().size)
        return *m_fittedFont;
    double width = bounds().size.width;
    double size = m_font.pointSize();
    // E.g. 17 points with a scale of 0.5 stops at 8.5; with the default scale of 0 it stops at 4.
    double floor = std::max(smallestShrunkSize, m_font.pointSize() * m_minimumScaleFactor);
    cg::Font font = m_font;
    // One line without a width limit tells how wide the text wants to be.
    auto natural = [&](const cg::Font& f) { return layoutFor(0, f, 0)->size().width; };
    double wanted = natural(font);
    if (width > 0 && wanted > width) {
        // The first guess scales by width over wanted and rounds down to half a point: 17 points
        // wanting 136 in 100 gives 12.5. The loop then steps down 0.5 at a time until the text
        // fits or reaches the floor.
        size = std::max(floor, std::floor(size * width / wanted * 2) / 2);
        font = m_font.fontWithSize(size);
        while (size > floor && natural(font) > width) {
            size = std::max(floor, size - 0.5);
            font = m_font.fontWithSize(size);
        }
    }
    m_fittedFont = font;
    m_layoutSize = bounds().size;
    return font;
}

std::shared_ptr<const cg::TextLayout> Label::textLayout() const
{
    cg::Size size = bounds().size;
    if (m_layout && m_layoutSize == size)
        return m_layout;
    cg::Font font = effectiveFont();
    // Multi-line text is capped at the bounds height; one line passes 0, as the natural measure
    // does.
    m_layout = layoutFor(size.width, font, m_numberOfLines == 1 ? 0 : size.height);
    m_layoutSize = size;
    return m_layout;
}

cg::Rect Label::textRect() const
{
    cg::Rect b = bounds();
    auto layout = textLayout();
    double height = std::min(layout->size().height, b.size.height);
    // Centres the text vertically and clips it to the bounds: a 20-high layout in 40-high bounds
    // starts 10 below the top.
    return cg::Rect(b.origin.x, b.origin.y + (b.size.height - height) / 2, b.size.width, height);
}

cg::Size Label::sizeThatFits(cg::Size size) const
{
    // A single line is measured with no width limit; the result is rounded up to whole points.
    double width = m_numberOfLines == 1 ? 0 : size.width;
    auto layout = layoutFor(width, m_font, 0);
    return {std::ceil(layout->size().width), std::ceil(layout->size().height)};
}

void Label::draw(cg::Context& context, const cg::Rect&)
{
    if (m_text.empty())
        return;
    textLayout()->drawInRect(context, textRect());
}

}
