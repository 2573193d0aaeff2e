#pragma once
// The article screen's row for one video: its thumbnail sized to the first window by the
// video's shape (upright videos at most 300 points high, over a blurred copy), its length in
// the corner, a play symbol, the caption below. A tap plays the video inside the row, pauses,
// resumes, or starts again once it has ended; while it plays the corner shows the playing time
// against the length, every 0.2 s. On the Mac idiom, and for addresses on a local "192"
// network, the video is first fetched whole through the caching request manager into its
// cache file and copied from there into "Documents/current.mp4" on a worker; elsewhere it is
// streamed.
// Main thread only; handlers and the timer hold the row weakly.
// Failures: a failed download leaves the spinner running; "playURL init failed." and
// "player init failed." are logged when no player can be made.

#include "platform/foundation/Json.h"
#include "platform/foundation/Forward.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/WorkOwner.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerLayer.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"

#include <memory>
#include <string>

class PelkCacheFile;

class UIArticleVideoTableViewCell : public ui::TableViewCell {
public:
    static std::shared_ptr<UIArticleVideoTableViewCell> make(ui::TableViewCellStyle style,
        const std::string& reuseIdentifier);
    UIArticleVideoTableViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    ~UIArticleVideoTableViewCell() override;

    const ns::Json& videoDictionary() const { return m_videoDictionary; }
    // Caption, length, layout, then the thumbnail's load. Another video than the one shown
    // also lets go of the player, so the row never plays or times a video it no longer shows.
    void setVideoDictionary(const ns::Json& videoDictionary);

    void setFrame(const cg::Rect& frame) override;
    void refreshHeight();
    void loadThumbnail();
    void updateVideoThumbnailWith(const ns::Bytes& bytes);
    // Whether the address is played as a stream instead of from a downloaded copy.
    static bool isStreamsServer(const std::string& address);

    void playOrPause();
    // A local path (from "/") or a network address.
    void playWithURL(const std::string& pathOrAddress);
    void playContinue();
    void pause();
    void stop();

    const std::shared_ptr<ui::View>& baseView() const { return m_baseView; }
    const std::shared_ptr<ui::ImageView>& thumbnailImageView() const { return m_thumbnailImageView; }
    const std::shared_ptr<ui::ImageView>& maskImageView() const { return m_maskImageView; }
    const std::shared_ptr<ui::ImageView>& stateImageView() const { return m_stateImageView; }
    const std::shared_ptr<ui::ActivityIndicatorView>& actView() const { return m_actView; }
    const std::shared_ptr<ui::TextView>& myTextView() const { return m_myTextView; }
    const std::shared_ptr<ui::Label>& durationLabel() const { return m_durationLabel; }
    const std::shared_ptr<av::Player>& player() const { return m_player; }
    const std::shared_ptr<av::PlayerLayer>& playLayer() const { return m_playLayer; }
    const std::shared_ptr<ns::Timer>& playingTimer() const { return m_playingTimer; }
    float space() const { return m_space; }
    float ratio() const { return m_ratio; }
    float currentHeight() const { return m_currentHeight; }
    float videoWidth() const { return m_videoWidth; }
    float videoHeight() const { return m_videoHeight; }

    // Where a fetched video is kept while it plays.
    static std::string currentVideoPath();
    // The queue that writes it.
    static ns::WorkQueue& copyQueue();

private:
    void build();
    void tick();
    void stopPlayingTimer();
    void centreOnThumbnail(const std::shared_ptr<ui::View>& view);
    void releasePlayer();
    // Copies the fetched video into `currentVideoPath()` off the main thread, then plays it.
    void playCopyOf(const std::shared_ptr<const PelkCacheFile>& file);
    bool isUpright() const { return m_videoHeight > m_videoWidth; }
    std::weak_ptr<UIArticleVideoTableViewCell> weakSelf();

    std::shared_ptr<ui::View> m_baseView;
    std::shared_ptr<ui::ImageView> m_thumbnailImageView;
    std::shared_ptr<ui::ImageView> m_maskImageView;
    std::shared_ptr<ui::ImageView> m_stateImageView;
    std::shared_ptr<ui::ActivityIndicatorView> m_actView;
    std::shared_ptr<ui::TextView> m_myTextView;
    std::shared_ptr<ui::Label> m_durationLabel;
    std::shared_ptr<av::Player> m_player;
    std::shared_ptr<av::PlayerLayer> m_playLayer;
    std::shared_ptr<ns::Timer> m_playingTimer;
    float m_space = 5;
    float m_ratio = 1;
    float m_currentHeight = 0;
    float m_videoWidth = 0;
    float m_videoHeight = 0;
    ns::Json m_videoDictionary;
    // Raised by each different video: answers meant for an earlier one carry an older number.
    unsigned m_generation = 0;
    ns::WorkOwner m_copyOwner {copyQueue()};
};
