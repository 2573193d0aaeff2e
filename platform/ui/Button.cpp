/*
 * A button made of an image view and a title label, with titles, title colours, images and
 * background images kept per control state. Every state change or setter calls refresh, which
 * resolves the current values through lookup and pushes them into the subviews, then asks for
 * layout and drawing. layoutSubviews places the image and the title side by side in the content
 * rectangle, following the alignments and insets. System buttons fade or grey their tint when
 * pressed or disabled, while custom buttons darken their image and background instead.
 */
#include "platform/ui/Button.h"

#include "platform/graphics/BlendMode.h"
#include "platform/graphics/Context.h"
#include "platform/ui/MainThread.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// How a pressed system button fades its title, and how a pressed custom button darkens.
constexpr double systemHighlightAlpha = 0.25;
// Serves both as the image view's alpha reduction (alpha 0.7) and as the opacity of the black
// overlay on the background.
constexpr double customHighlightShade = 0.3;
// Doubled where used, so a disabled system title is gray at alpha 0.7.
constexpr double disabledSystemAlpha = 0.35;
}

std::shared_ptr<Button> Button::buttonWithType(ButtonType type)
{
    return make({}, type);
}

std::shared_ptr<Button> Button::make(const cg::Rect& frame, ButtonType type)
{
    // The image view is added before the label, so the label comes later in the subview order;
    // refresh then fills both from the empty state tables.
    auto button = detail::makeShared<Button>(frame, type);
    button->addSubview(button->m_imageView);
    button->addSubview(button->m_titleLabel);
    button->refresh();
    return button;
}

Button::Button(const cg::Rect& frame, ButtonType type)
    : Control(frame), m_type(type), m_titleLabel(Label::make()), m_imageView(ImageView::make())
{
    // Middle truncation keeps both ends of a long title visible.
    m_titleLabel->setFont(cg::Font::systemFontOfSize(15));
    m_titleLabel->setTextAlignment(cg::TextAlignment::center);
    m_titleLabel->setLineBreakMode(cg::LineBreakMode::byTruncatingMiddle);
    m_imageView->setContentMode(ContentMode::ScaleAspectFit);
}

// The search order is the exact state, then Disabled, Highlighted or Selected alone when part of
// the state, then Normal (key 0). For example, Highlighted|Selected with only a Selected and a
// Normal title yields the Selected one.
template <class T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& values, ControlState state)
{
    // Focused is masked off, so focus never picks a different value.
    unsigned bits = unsigned(state) & ~unsigned(ControlState::Focused);
    if (auto it = values.find(bits); it != values.end())
        return it->second;
    // A combined state falls back to its single parts, the more telling first.
    for (ControlState part : {ControlState::Disabled, ControlState::Highlighted, ControlState::Selected})
        if (bits & unsigned(part))
            if (auto it = values.find(unsigned(part)); it != values.end())
                return it->second;
    // With no Normal value either, the result is empty.
    if (auto it = values.find(0); it != values.end())
        return it->second;
    return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, ControlState state)
{
    // nullopt removes the entry, so that state falls back through lookup again.
    if (title)
        m_titles[unsigned(state)] = std::move(*title);
    else
        m_titles.erase(unsigned(state));
    refresh();
}

void Button::setTitleColor(std::optional<cg::Color> color, ControlState state)
{
    if (color)
        m_titleColors[unsigned(state)] = *color;
    else
        m_titleColors.erase(unsigned(state));
    refresh();
}

void Button::setImage(std::shared_ptr<cg::Image> image, ControlState state)
{
    if (image)
        m_images[unsigned(state)] = std::move(image);
    else
        m_images.erase(unsigned(state));
    refresh();
}

void Button::setBackgroundImage(std::shared_ptr<cg::Image> image, ControlState state)
{
    if (image)
        m_backgroundImages[unsigned(state)] = std::move(image);
    else
        m_backgroundImages.erase(unsigned(state));
    refresh();
}

std::optional<std::string> Button::titleForState(ControlState state) const
{
    return lookup(m_titles, state);
}

std::optional<cg::Color> Button::titleColorForState(ControlState state) const
{
    return lookup(m_titleColors, state);
}

std::shared_ptr<cg::Image> Button::imageForState(ControlState state) const
{
    // An absent image comes back as null.
    return lookup(m_images, state).value_or(nullptr);
}

std::shared_ptr<cg::Image> Button::backgroundImageForState(ControlState state) const
{
    return lookup(m_backgroundImages, state).value_or(nullptr);
}

cg::Color Button::currentTitleColor() const
{
    ControlState s = state();
    if (auto color = titleColorForState(s)) {
        // A system button fades a colour it has no pressed variant of.
        bool own = m_titleColors.count(unsigned(s) & ~unsigned(ControlState::Focused)) > 0;
        if (m_type == ButtonType::System && isHighlighted() && !own)
            return color->colorWithAlphaComponent(color->alpha * systemHighlightAlpha);
        return *color;
    }
    // With no colour at all, a custom button's title is white in every state.
    if (m_type == ButtonType::Custom)
        return cg::Color::whiteColor();
    // For system buttons, Disabled is checked before Highlighted.
    if (!isEnabled())
        return cg::Color::systemGrayColor().colorWithAlphaComponent(disabledSystemAlpha * 2);
    cg::Color tint = tintColor();
    return isHighlighted() ? tint.colorWithAlphaComponent(tint.alpha * systemHighlightAlpha) : tint;
}

void Button::refresh()
{
    m_titleLabel->setText(currentTitle().value_or(""));
    m_titleLabel->setTextColor(currentTitleColor());
    m_imageView->setImage(currentImage());
    // A custom button's image dims to alpha 0.7 while pressed, unless adjusting is off or the
    // button has a Highlighted image of its own.
    bool shade = m_type == ButtonType::Custom && isHighlighted() && m_adjustsImageWhenHighlighted
        && !m_images.count(unsigned(ControlState::Highlighted));
    m_imageView->setAlpha(shade ? 1 - customHighlightShade : 1);
    // Title or image size may have changed, so layout is requested as well as display.
    setNeedsLayout();
    setNeedsDisplay();
}

void Button::setHighlighted(bool highlighted)
{
    // The state is stored first so refresh reads the new state.
    Control::setHighlighted(highlighted);
    refresh();
}

void Button::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    refresh();
}

void Button::setSelected(bool selected)
{
    Control::setSelected(selected);
    refresh();
}

void Button::tintColorDidChange()
{
    refresh();
}

void Button::setContentEdgeInsets(const cg::EdgeInsets& insets)
{
    // Insets only move subviews, so only layout is requested.
    m_contentInsets = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(const cg::EdgeInsets& insets)
{
    m_titleInsets = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(const cg::EdgeInsets& insets)
{
    m_imageInsets = insets;
    setNeedsLayout();
}

void Button::setAdjustsImageWhenHighlighted(bool adjusts)
{
    m_adjustsImageWhenHighlighted = adjusts;
    refresh();
}

cg::Size Button::titleSize() const
{
    // An empty title takes no room, so an image-only button aligns just its image.
    if (m_titleLabel->text().empty())
        return {};
    return m_titleLabel->sizeThatFits({0, 0});
}

cg::Size Button::imageSize() const
{
    auto image = currentImage();
    return image ? image->size() : cg::Size();
}

cg::Rect Button::contentRectForBounds(const cg::Rect& bounds) const
{
    return bounds.insetBy(m_contentInsets);
}

namespace {

// Places the row of image and title (total width `total`) in the content rectangle.
double rowStart(ContentHorizontalAlignment alignment, const cg::Rect& content, double total)
{
    // Leading is treated as Left and Trailing as Right; Fill also starts at the left edge.
    switch (alignment) {
    case ContentHorizontalAlignment::Left:
    case ContentHorizontalAlignment::Leading:
    case ContentHorizontalAlignment::Fill:
        return content.origin.x;
    case ContentHorizontalAlignment::Right:
    case ContentHorizontalAlignment::Trailing:
        return content.maxX() - total;
    case ContentHorizontalAlignment::Center:
        break;
    }
    // Example: content x 10, width 100, row width 60 gives a start of 30.
    return content.origin.x + (content.size.width - total) / 2;
}

double columnStart(ContentVerticalAlignment alignment, const cg::Rect& content, double height)
{
    switch (alignment) {
    case ContentVerticalAlignment::Top:
    case ContentVerticalAlignment::Fill:
        return content.origin.y;
    case ContentVerticalAlignment::Bottom:
        return content.maxY() - height;
    case ContentVerticalAlignment::Center:
        break;
    }
    return content.origin.y + (content.size.height - height) / 2;
}

}

cg::Rect Button::imageRectForContentRect(const cg::Rect& content) const
{
    cg::Size image = imageSize();
    // Without an image the rect is empty at the content origin.
    if (image.width <= 0)
        return cg::Rect(content.origin, {0, 0});
    cg::Size title = titleSize();
    double titleWidth = title.width + m_titleInsets.left + m_titleInsets.right;
    double imageWidth = std::min(image.width, content.size.width);
    double imageHeight = std::min(image.height, content.size.height);
    // The row counts the title with its insets, capped at the content width, so image and title
    // align as one unit. Example: image 20, title 50, no insets, centred in width 100: the row is
    // 70 and starts at 15, so the title starts at 35.
    double total = std::min(content.size.width, imageWidth + titleWidth);
    double x = rowStart(contentHorizontalAlignment(), content, total);
    double y = columnStart(contentVerticalAlignment(), content, imageHeight);
    // The start was computed from the clamped height, so with vertical Fill the image stays at the
    // top and stretches to the full height.
    if (contentVerticalAlignment() == ContentVerticalAlignment::Fill)
        imageHeight = content.size.height;
    // Image insets shift the rect without resizing it: left and top push it right and down, right
    // and bottom push it back.
    return cg::Rect(x + m_imageInsets.left - m_imageInsets.right, y + m_imageInsets.top - m_imageInsets.bottom,
        imageWidth, imageHeight);
}

cg::Rect Button::titleRectForContentRect(const cg::Rect& content) const
{
    cg::Size title = titleSize();
    cg::Size image = imageSize();
    double imageWidth = std::min(image.width, content.size.width);
    // The title shrinks to what is left beside the image and its insets, never below zero.
    double titleWidth = std::min(title.width, std::max(0.0, content.size.width - imageWidth - m_titleInsets.left - m_titleInsets.right));
    double total = imageWidth + titleWidth + m_titleInsets.left + m_titleInsets.right;
    double x = rowStart(contentHorizontalAlignment(), content, std::min(total, content.size.width)) + imageWidth;
    // Fill then stretches the title over all the remaining width, after x was taken from the
    // natural row.
    if (contentHorizontalAlignment() == ContentHorizontalAlignment::Fill)
        titleWidth = std::max(0.0, content.size.width - imageWidth - m_titleInsets.left - m_titleInsets.right);
    double height = std::min(title.height, content.size.height);
    double y = columnStart(contentVerticalAlignment(), content, height);
    // Only the left title inset moves x; the right one is only part of the reserved width.
    return cg::Rect(x + m_titleInsets.left, y + m_titleInsets.top - m_titleInsets.bottom, titleWidth, height);
}

void Button::layoutSubviews()
{
    cg::Rect content = contentRectForBounds(bounds());
    m_imageView->setFrame(imageRectForContentRect(content));
    m_titleLabel->setFrame(titleRectForContentRect(content));
}

cg::Size Button::sizeThatFits(cg::Size) const
{
    // Ignores the proposed size and the image insets. Example: title 40×18, image 16×16, content
    // insets 4 on every side give 64×26, rounded up.
    cg::Size title = titleSize(), image = imageSize();
    double width = title.width + image.width + m_contentInsets.left + m_contentInsets.right + m_titleInsets.left
        + m_titleInsets.right;
    double height = std::max(title.height, image.height) + m_contentInsets.top + m_contentInsets.bottom;
    return {std::ceil(width), std::ceil(height)};
}

void Button::draw(cg::Context& context, const cg::Rect&)
{
    auto background = currentBackgroundImage();
    // Without a background image nothing is drawn here; the image and title are subviews.
    if (!background)
        return;
    // Stretched over the whole button.
    background->drawInRect(context, bounds(), cg::BlendMode::normal, 1);
    bool shade = m_type == ButtonType::Custom && isHighlighted() && m_adjustsImageWhenHighlighted
        && !m_backgroundImages.count(unsigned(ControlState::Highlighted));
    // The black overlay covers the whole bounds; saving and restoring the state keeps its fill
    // colour out of later drawing.
    if (shade) {
        context.saveGState();
        context.setFillColor(cg::Color(0, 0, 0, customHighlightShade));
        context.fillRect(bounds());
        context.restoreGState();
    }
}

}
