#include "platform/media/PlayerLayer.h"

#include "platform/graphics/Context.h"

#include <algorithm>
#include <cmath>
#include <cairo.h>

namespace av {

std::shared_ptr<PlayerLayer> PlayerLayer::playerLayerWithPlayer(std::shared_ptr<Player> player)
{
    auto layer = std::shared_ptr<PlayerLayer>(new PlayerLayer);
    layer->setPlayer(std::move(player));
    return layer;
}

PlayerLayer::~PlayerLayer()
{
    if (m_player)
        m_player->setPictureObserver(nullptr);
}

void PlayerLayer::setPlayer(std::shared_ptr<Player> player)
{
    if (m_player)
        m_player->setPictureObserver(nullptr);
    m_player = std::move(player);
    m_pictureSize = {};
    if (m_player) {
        std::weak_ptr<Layer> weak = shared_from_this();
        m_player->setPictureObserver([weak] {
            if (auto layer = weak.lock())
                layer->setNeedsDisplay();
        });
    }
    setNeedsDisplay();
}

cg::Rect PlayerLayer::videoRect() const
{
    if (!isReadyForDisplay())
        return {};
    const auto& picture = m_player->currentPicture();
    cg::Rect area = bounds();
    double scale = std::min(area.width() / picture->width(), area.height() / picture->height());
    double width = picture->width() * scale, height = picture->height() * scale;
    return {area.minX() + (area.width() - width) / 2, area.minY() + (area.height() - height) / 2, width, height};
}

void PlayerLayer::drawInContext(cg::Context& context)
{
    // Drawn at the context's scale: the size in pixels is known only here.
    cg::Size pixels(std::floor(bounds().width() * context.scale()), std::floor(bounds().height() * context.scale()));
    if (m_player && pixels != m_pictureSize) {
        m_pictureSize = pixels;
        m_player->setPictureSize(pixels);
    }
    if (!isReadyForDisplay())
        return;
    const auto& picture = m_player->currentPicture();
    cg::Rect rect = videoRect();
    if (rect.isEmpty())
        return;
    cairo_t* cairo = context.cairo();
    cairo_save(cairo);
    double x = rect.minX(), y = rect.minY();
    double sx = rect.width() / picture->width(), sy = rect.height() / picture->height();
    double density = context.scale();
    // Until the player has made one at this size (the first picture, a resize), the picture is
    // sampled, not filtered: a frame of a 4K movie filtered down took the main thread 20 ms.
    cairo_filter_t filter = CAIRO_FILTER_FAST;
    if (std::fabs(picture->width() - rect.width() * density) < 1.5 && std::fabs(picture->height() - rect.height() * density) < 1.5) {
        // Made at the pixels it covers: placed on whole pixels and copied as it is, not
        // resampled (a picture one pixel narrower than the layer sat half a pixel in).
        double surfaceX = 1, surfaceY = 1;
        cairo_surface_get_device_scale(cairo_get_target(cairo), &surfaceX, &surfaceY);
        cairo_user_to_device(cairo, &x, &y);
        x = std::round(x * surfaceX) / surfaceX;
        y = std::round(y * surfaceY) / surfaceY;
        cairo_device_to_user(cairo, &x, &y);
        sx = sy = 1 / density;
        rect = {x, y, picture->width() * sx, picture->height() * sy};
        filter = CAIRO_FILTER_GOOD;
    }
    cairo_rectangle(cairo, rect.minX(), rect.minY(), rect.width(), rect.height());
    cairo_clip(cairo);
    cairo_translate(cairo, x, y);
    cairo_scale(cairo, sx, sy);
    cairo_set_source_surface(cairo, picture->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cairo), filter);
    cairo_paint(cairo);
    cairo_restore(cairo);
}

} // namespace av
