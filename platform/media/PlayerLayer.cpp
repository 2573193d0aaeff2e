#include "platform/media/PlayerLayer.h"

#include "platform/graphics/Context.h"

#include <algorithm>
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
    if (!isReadyForDisplay())
        return;
    const auto& picture = m_player->currentPicture();
    cg::Rect rect = videoRect();
    if (rect.isEmpty())
        return;
    cairo_t* cairo = context.cairo();
    cairo_save(cairo);
    cairo_rectangle(cairo, rect.minX(), rect.minY(), rect.width(), rect.height());
    cairo_clip(cairo);
    cairo_translate(cairo, rect.minX(), rect.minY());
    cairo_scale(cairo, rect.width() / picture->width(), rect.height() / picture->height());
    cairo_set_source_surface(cairo, picture->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_GOOD);
    cairo_paint(cairo);
    cairo_restore(cairo);
}

} // namespace av
