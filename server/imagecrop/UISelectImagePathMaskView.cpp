/*
 * Builds and draws the crop overlay. `setTarget_aspect_ratio` works out the hole's rectangle from
 * the main screen's size, turns it into an outline (a rectangle or a rounded one), drops the
 * cached overlay and asks for a redraw. `draw` renders a dimmed image with that outline cleared
 * out, caches it, and paints it over the view. A change to the rounded flag shows only after the
 * next ratio change, because the outline is built there.
 */
#include "server/imagecrop/UISelectImagePathMaskView.h"

#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<UISelectImagePathMaskView> UISelectImagePathMaskView::make(const cg::Rect& frame)
{
    return std::shared_ptr<UISelectImagePathMaskView>(new UISelectImagePathMaskView(frame));
}

UISelectImagePathMaskView::UISelectImagePathMaskView(const cg::Rect& frame)
    : ui::View(frame)
{
    setUserInteractionEnabled(false);
    setBackgroundColor(cg::Color::clearColor());
}

void UISelectImagePathMaskView::setTarget_aspect_ratio(double ratio)
{
    // The outline comes from the new rectangle, so the rectangle is set first. The reset makes the
    // next `draw` rebuild the image even when the dirty rect, bounds and scale are unchanged.
    m_maskRect = maskRectFor(ratio);
    m_keepPath = makePathFor(m_maskRect);
    m_drawn.reset();
    setNeedsDisplay();
}

cg::Rect UISelectImagePathMaskView::maskRectFor(double ratio)
{
    const cg::Size screen = ui::Screen::mainScreen().bounds().size;
    // No ratio (0, the selector's default) or a meaningless one is a square.
    if (!(ratio > 0) || !std::isfinite(ratio))
        ratio = 1;
    // Example on a 390 x 844 screen with ratio 0.3: w = 330 and h = 1100, which is over the 704
    // limit. Four shrinks give about 216.5 x 721.7, and a fifth gives 194.9 x 649.5. The ratio is
    // kept, and x becomes about 97.6.
    double w = screen.width - 60;
    double h = w / ratio;
    double x = 30;
    while (h > screen.height - 140) {
        const double shrunkW = w * 0.9, shrunkH = h * 0.9;
        // A screen too low for any hole: it stops at the last size it reached.
        if (shrunkW == w && shrunkH == h)
            break;
        w = shrunkW;
        h = shrunkH;
        x = (screen.width - w) / 2;
    }
    return cg::Rect(x, 90, w, h);
}

cg::BezierPath UISelectImagePathMaskView::makePathFor(const cg::Rect& rect) const
{
    if (m_roundedMask)
        return cg::BezierPath::bezierPathWithRoundedRect(rect, rect.width() / 2);
    cg::BezierPath path;
    path.moveToPoint({rect.minX(), rect.minY()});
    path.addLineToPoint({rect.minX(), rect.maxY()});
    path.addLineToPoint({rect.maxX(), rect.maxY()});
    path.addLineToPoint({rect.maxX(), rect.minY()});
    path.addLineToPoint({rect.minX(), rect.minY()});
    path.closePath();
    return path;
}

void UISelectImagePathMaskView::draw(cg::Context& context, const cg::Rect& rect)
{
    const cg::Rect area = bounds();
    const double scale = context.scale();
    // The image is reused only while the dirty rect, the bounds and the context scale all match
    // the ones it was drawn for.
    if (!m_drawn || m_drawnRect != rect || m_drawnBounds != area || m_drawnScale != scale) {
        auto overlay = cg::Context::makeImage(area.size, false, scale);
        // Shifts view coordinates so that `bounds()`' origin lands on the image's origin, where
        // the dimmed rect and the outline must fall.
        overlay->translateCTM(-area.minX(), -area.minY());
        overlay->setFillColor(cg::Color(0, 0, 0, 0.8));
        overlay->fillRect(rect);
        // With the clear mode, filling the outline makes its pixels fully transparent instead of
        // painting over the dim.
        overlay->setBlendMode(cg::BlendMode::clear);
        overlay->beginPath();
        overlay->addPath(m_keepPath);
        overlay->fillPath();
        m_drawn = cg::Image::imageWithCGImage(overlay->makeImage(), scale);
        m_drawnRect = rect;
        m_drawnBounds = area;
        m_drawnScale = scale;
    }
    // The whole cached image is drawn over the bounds, whatever part `rect` asked for.
    m_drawn->drawInRect(context, area, cg::BlendMode::normal, 1);
}
