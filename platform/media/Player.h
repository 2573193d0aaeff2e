#pragma once
// Plays one item (AVPlayer): play, pause, seek, the current time and the time control status.
// The item's file is opened and decoded on a thread of the player's own; pictures, times and
// status changes come to the main thread, where every call of this class is made. A new player
// is paused; `play` before the item is ready waits (waiting to play) and starts once it is.
// Playing to the end stops there, paused, with the current time equal to the item's length.
// An item that cannot be opened leaves the player failed and waiting, showing nothing.
// Its end stops the thread at once and leaves the wait for it to a worker.

#include "platform/graphics/Bitmap.h"
#include "platform/media/PlayerItem.h"

#include <functional>
#include <memory>

namespace av {

namespace detail { class PlaybackEngine; }

class Player : public std::enable_shared_from_this<Player> {
public:
    enum class Status { unknown = 0, readyToPlay = 1, failed = 2 };
    enum class TimeControlStatus { paused = 0, waitingToPlayAtSpecifiedRate = 1, playing = 2 };

    static std::shared_ptr<Player> playerWithPlayerItem(std::shared_ptr<PlayerItem> item);
    ~Player();

    void play();
    void pause();
    void seekToTime(Time time);

    Status status() const { return m_status; }
    TimeControlStatus timeControlStatus() const { return m_timeControlStatus; }
    float rate() const { return m_timeControlStatus == TimeControlStatus::playing ? 1.f : 0.f; }
    // In the item's timescale (1/1000 s before the item is ready).
    Time currentTime() const;
    const std::shared_ptr<PlayerItem>& currentItem() const { return m_item; }

    // The picture now on screen; null before the first one.
    const std::shared_ptr<cg::Bitmap>& currentPicture() const { return m_picture; }
    // Called on the main thread with each new picture (the player layer listens here).
    void setPictureObserver(std::function<void()> observer) { m_pictureObserver = std::move(observer); }
    // Pictures are made on the player's thread to fit this many pixels, their shape kept, so
    // that the one who shows them only copies them; zero (the start): the video's own size.
    void setPictureSize(cg::Size pixels);

private:
    explicit Player(std::shared_ptr<PlayerItem> item);
    void start();
    void opened(std::optional<Error> error, Time duration);

    std::shared_ptr<PlayerItem> m_item;
    std::unique_ptr<detail::PlaybackEngine> m_engine;
    Status m_status = Status::unknown;
    TimeControlStatus m_timeControlStatus = TimeControlStatus::paused;
    double m_seconds = 0;
    bool m_atEnd = false;
    std::shared_ptr<cg::Bitmap> m_picture;
    std::function<void()> m_pictureObserver;
};

} // namespace av
