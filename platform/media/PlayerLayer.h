#pragma once
// A layer that shows a player's pictures (AVPlayerLayer), fitted into its bounds with their
// shape kept (bars of the background colour, or nothing, around them). It redraws whenever the
// player has a new picture. The player makes its pictures at the size the layer draws them, so
// a frame of any size costs the main thread one copy of the layer's pixels. Main thread.

#include "platform/media/Player.h"
#include "platform/ui/Layer.h"

#include <memory>

namespace av {

class PlayerLayer : public ui::Layer {
public:
    static std::shared_ptr<PlayerLayer> playerLayerWithPlayer(std::shared_ptr<Player> player);
    ~PlayerLayer() override;

    const std::shared_ptr<Player>& player() const { return m_player; }
    void setPlayer(std::shared_ptr<Player> player);
    // Where the picture lies in the layer's bounds; zero before the first picture.
    cg::Rect videoRect() const;
    bool isReadyForDisplay() const { return m_player && m_player->currentPicture(); }

    void drawInContext(cg::Context& context) override;

private:
    PlayerLayer() = default;
    std::shared_ptr<Player> m_player;
    cg::Size m_pictureSize; // asked of the player
};

} // namespace av
