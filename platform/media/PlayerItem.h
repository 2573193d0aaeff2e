#pragma once
// What a player plays (AVPlayerItem): an asset, its status once the player has opened it, and
// its length. Main thread.

#include "platform/media/Asset.h"

#include <memory>
#include <optional>

namespace av {

class PlayerItem {
public:
    enum class Status { unknown = 0, readyToPlay = 1, failed = 2 };

    static std::shared_ptr<PlayerItem> playerItemWithAsset(std::shared_ptr<Asset> asset);
    explicit PlayerItem(std::shared_ptr<Asset> asset) : m_asset(std::move(asset)) {}

    const std::shared_ptr<Asset>& asset() const { return m_asset; }
    Status status() const { return m_status; }
    // Unknown (timescale 0) until the item is ready.
    Time duration() const { return m_duration; }
    const std::optional<Error>& error() const { return m_error; }

private:
    friend class Player;
    std::shared_ptr<Asset> m_asset;
    Status m_status = Status::unknown;
    Time m_duration;
    std::optional<Error> m_error;
};

} // namespace av
