/*
 * Ties a player item to a playback engine. `playerWithPlayerItem` builds the player and then calls
 * `start`, which needs `shared_from_this` and so cannot run in the constructor. Engine callbacks
 * arrive on the engine's thread. Each posts its work to the main thread through a weak pointer, so
 * news arriving after the player is gone is dropped. Status, time control, seconds and the end
 * flag change only on main, through those posted calls and the public methods.
 */
#include "platform/media/Player.h"

#include "platform/foundation/MainThreadCheck.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/media/PlaybackEngine.h"

#include <cassert>
#include <algorithm>
#include <cmath>

namespace av {

std::shared_ptr<PlayerItem> PlayerItem::playerItemWithAsset(std::shared_ptr<Asset> asset)
{
    if (!asset)
        return nullptr;
    return std::make_shared<PlayerItem>(std::move(asset));
}

std::shared_ptr<Player> Player::playerWithPlayerItem(std::shared_ptr<PlayerItem> item)
{
    if (!item)
        return nullptr;
    // Plain `new`, since the constructor is private and `make_shared` cannot reach it.
    auto player = std::shared_ptr<Player>(new Player(std::move(item)));
    player->start();
    return player;
}

Player::Player(std::shared_ptr<PlayerItem> item)
    : m_item(std::move(item))
{
}

Player::~Player()
{
    // The engine's end waits for its thread, which may be decoding a frame and closing its
    // decoders' threads: that wait is a worker's. Its late news finds no player.
    if (!m_engine)
        return;
    m_engine->stop(); // silent and still at once, whenever a worker gets to the wait
    // The engine moves into a `shared_ptr` held by an empty task; when the task is destroyed on
    // the worker, the engine's destructor and its join run there.
    ns::WorkQueue::shared().async([engine = std::shared_ptr<detail::PlaybackEngine>(std::move(m_engine))] {});
}

void Player::start()
{
    std::weak_ptr<Player> weak = shared_from_this();
    auto onMain = [weak](auto work) {
        ns::dispatchMain([weak, work = std::move(work)] {
            if (auto player = weak.lock())
                work(*player);
        });
    };
    detail::PlaybackEngine::Callbacks callbacks;
    callbacks.opened = [onMain](std::optional<Error> error, Time duration) {
        onMain([error, duration](Player& player) { player.opened(error, duration); });
    };
    // The time is unused here; the position callback carries it.
    callbacks.picture = [onMain](std::shared_ptr<cg::Bitmap> picture, double) {
        onMain([picture](Player& player) {
            player.m_picture = picture;
            if (player.m_pictureObserver)
                player.m_pictureObserver();
        });
    };
    callbacks.position = [onMain](double seconds) {
        onMain([seconds](Player& player) {
            // Reports still queued after the end are ignored, so the current time stays at the
            // length until a seek.
            if (player.m_atEnd)
                return;
            Time duration = player.m_item->duration();
            // Clamped to the length, which positions from sound or the last frames can pass.
            player.m_seconds = duration.isValid() ? std::min(seconds, duration.seconds()) : seconds;
        });
    };
    callbacks.ended = [onMain] {
        onMain([](Player& player) {
            player.m_atEnd = true;
            player.m_seconds = player.m_item->duration().seconds();
            player.m_timeControlStatus = TimeControlStatus::paused;
        });
    };
    m_engine = std::make_unique<detail::PlaybackEngine>(m_item->asset()->URL(), std::move(callbacks));
}

void Player::opened(std::optional<Error> error, Time duration)
{
    // Failure marks both player and item; the time control status is left as it was.
    if (error) {
        m_status = Status::failed;
        m_item->m_status = PlayerItem::Status::failed;
        m_item->m_error = error;
        return;
    }
    // From the player's own opening: asking the asset would probe the file again, on main.
    m_item->m_duration = duration;
    m_item->m_status = PlayerItem::Status::readyToPlay;
    m_status = Status::readyToPlay;
    // A `play` asked for before the item was ready starts now.
    if (m_timeControlStatus == TimeControlStatus::waitingToPlayAtSpecifiedRate) {
        m_timeControlStatus = TimeControlStatus::playing;
        m_engine->setPlaying(true);
    }
}

void Player::play()
{
    assert(ns::isMainThread() && "Player::play: call it on the main thread");
    if (m_atEnd)
        return; // as the platform does: playing past the end needs a seek first
    if (m_status != Status::readyToPlay) {
        m_timeControlStatus = TimeControlStatus::waitingToPlayAtSpecifiedRate;
        return;
    }
    m_timeControlStatus = TimeControlStatus::playing;
    m_engine->setPlaying(true);
}

void Player::pause()
{
    assert(ns::isMainThread() && "Player::pause: call it on the main thread");
    m_timeControlStatus = TimeControlStatus::paused;
    m_engine->setPlaying(false);
}

void Player::seekToTime(Time time)
{
    assert(ns::isMainThread() && "Player::seekToTime: call it on the main thread");
    // Clearing the end lets `play` work again; setting `m_seconds` at once makes `currentTime`
    // show the target before the engine reports. Playing or paused is left as it was.
    m_atEnd = false;
    m_seconds = time.seconds();
    m_engine->seek(m_seconds);
}

void Player::setPictureSize(cg::Size pixels)
{
    NS_REQUIRE_MAIN_THREAD();
    // Rounded to whole pixels for the engine.
    m_engine->setPictureSize(int(std::lround(pixels.width)), int(std::lround(pixels.height)));
}

Time Player::currentTime() const
{
    Time duration = m_item->duration();
    if (m_atEnd)
        return duration;
    // Before the item is ready, milliseconds: 1.25 s gives 1250/1000.
    int32_t timescale = duration.isValid() ? duration.timescale : 1000;
    return Time::fromSeconds(m_seconds, timescale);
}

} // namespace av
