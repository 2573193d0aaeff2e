#include "platform/ui/ActivityIndicatorView.h"

#include "platform/graphics/Context.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/MainThread.h"

#include <cfloat>
#include <cmath>

namespace ui {

namespace {
constexpr int spokes = 8;
constexpr const char* spinKey = "spin";

bool isLarge(ActivityIndicatorViewStyle style)
{
    return style == ActivityIndicatorViewStyle::Large || style == ActivityIndicatorViewStyle::WhiteLarge;
}

cg::Color defaultColor(ActivityIndicatorViewStyle style)
{
    bool white = style == ActivityIndicatorViewStyle::White || style == ActivityIndicatorViewStyle::WhiteLarge;
    return white ? cg::Color::whiteColor() : cg::Color::systemGrayColor();
}
}

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::make(ActivityIndicatorViewStyle style)
{
    return detail::makeShared<ActivityIndicatorView>(style);
}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(cg::Rect()), m_style(style), m_color(defaultColor(style))
{
    cg::Size size = sizeThatFits({});
    setFrame(cg::Rect({0, 0}, size));
    setHidden(true);
    setUserInteractionEnabled(false);
}

void ActivityIndicatorView::setStyle(ActivityIndicatorViewStyle style)
{
    m_style = style;
    m_color = defaultColor(style);
    cg::Point c = center();
    cg::Size size = sizeThatFits({});
    setBounds(cg::Rect({0, 0}, size));
    setCenter(c);
    setNeedsDisplay();
}

void ActivityIndicatorView::setColor(const cg::Color& color)
{
    m_color = color;
    setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    if (!m_animating)
        setHidden(hides);
}

void ActivityIndicatorView::startAnimating()
{
    UI_ASSERT_MAIN_THREAD();
    if (m_animating)
        return;
    m_animating = true;
    setHidden(false);
    auto spin = BasicAnimation::make("transform.rotation", 0, 2 * M_PI);
    spin->setDuration(1);
    spin->setRepeatCount(FLT_MAX);
    layer()->addAnimation(spin, spinKey);
}

void ActivityIndicatorView::stopAnimating()
{
    if (!m_animating)
        return;
    m_animating = false;
    layer()->removeAnimationForKey(spinKey);
    if (m_hidesWhenStopped)
        setHidden(true);
}

cg::Size ActivityIndicatorView::sizeThatFits(cg::Size) const
{
    double side = isLarge(m_style) ? 37 : 20;
    return {side, side};
}

void ActivityIndicatorView::draw(cg::Context& context, const cg::Rect&)
{
    cg::Rect b = bounds();
    double side = std::min(b.size.width, b.size.height);
    double outer = side / 2, inner = outer * 0.45;
    double width = isLarge(m_style) ? 3.5 : 2;
    context.setLineWidth(width);
    context.setLineCap(cg::LineCap::round);
    for (int i = 0; i < spokes; ++i) {
        double angle = -M_PI / 2 + 2 * M_PI * i / spokes;
        // The leading spoke is full; the ones behind it fade.
        double alpha = 0.25 + 0.75 * double(i) / (spokes - 1);
        context.setStrokeColor(m_color.colorWithAlphaComponent(m_color.alpha * alpha));
        double c = std::cos(angle), s = std::sin(angle);
        context.beginPath();
        context.moveToPoint({b.midX() + c * inner, b.midY() + s * inner});
        context.addLineToPoint({b.midX() + c * (outer - width / 2), b.midY() + s * (outer - width / 2)});
        context.strokePath();
    }
}

}
