/*
 * Places and draws one picture inside the view's bounds. imageRect is a pure function of the
 * content mode, the picture's size and the bounds, and draw uses it at each redraw. Replacing the
 * picture marks the view for display.
 */
#include "platform/ui/ImageView.h"

#include "platform/graphics/BlendMode.h"
#include "platform/ui/MainThread.h"

#include <algorithm>

namespace ui {

std::shared_ptr<ImageView> ImageView::make(const cg::Rect& frame)
{
    return detail::makeShared<ImageView>(frame);
}

std::shared_ptr<ImageView> ImageView::make(std::shared_ptr<cg::Image> image)
{
    // A null picture gives a zero-sized view at the origin.
    cg::Size size = image ? image->size() : cg::Size();
    auto view = make(cg::Rect({0, 0}, size));
    view->setImage(std::move(image));
    return view;
}

ImageView::ImageView(const cg::Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

void ImageView::setImage(std::shared_ptr<cg::Image> image)
{
    // Setting the same picture again does not trigger a redraw.
    if (image == m_image)
        return;
    m_image = std::move(image);
    setNeedsDisplay();
}

cg::Rect ImageView::imageRect(ContentMode mode, cg::Size image, const cg::Rect& b)
{
    // A picture with no area gives an empty rect, which draw then skips.
    if (image.width <= 0 || image.height <= 0)
        return {};
    double w = b.size.width, h = b.size.height;
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // A 200×100 picture in 100×100 bounds at the origin gives sx 0.5 and sy 1. Fit uses 0.5,
        // giving 100×50 at (0, 25); fill uses 1, giving 200×100 at (-50, 0).
        double sx = w / image.width, sy = h / image.height;
        double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        double iw = image.width * s, ih = image.height * s;
        return cg::Rect(b.origin.x + (w - iw) / 2, b.origin.y + (h - ih) / 2, iw, ih);
    }
    default:
        break;
    }
    // Pinned modes keep the picture's own size.
    double x = b.origin.x + (w - image.width) / 2, y = b.origin.y + (h - image.height) / 2;
    switch (mode) {
    case ContentMode::Top: y = b.origin.y; break;
    case ContentMode::Bottom: y = b.origin.y + h - image.height; break;
    case ContentMode::Left: x = b.origin.x; break;
    case ContentMode::Right: x = b.origin.x + w - image.width; break;
    case ContentMode::TopLeft: x = b.origin.x; y = b.origin.y; break;
    case ContentMode::TopRight: x = b.origin.x + w - image.width; y = b.origin.y; break;
    case ContentMode::BottomLeft: x = b.origin.x; y = b.origin.y + h - image.height; break;
    case ContentMode::BottomRight: x = b.origin.x + w - image.width; y = b.origin.y + h - image.height; break;
    default: break;
    }
    return cg::Rect(x, y, image.width, image.height);
}

cg::Size ImageView::sizeThatFits(cg::Size) const
{
    // The proposed size is ignored: the picture's own size fits.
    return m_image ? m_image->size() : cg::Size();
}

void ImageView::draw(cg::Context& context, const cg::Rect&)
{
    if (!m_image)
        return;
    cg::Rect target = imageRect(contentMode(), m_image->size(), bounds());
    if (!target.isEmpty())
        m_image->drawInRect(context, target, cg::BlendMode::normal, 1);
}

}
