/*
 * Builds and drives one video row of the article table: a rounded base view holding a blurred
 * backdrop, the thumbnail (with the length label, a spinner and the play symbol on top of it) and
 * the caption beneath. setVideoDictionary fills the row, lays it out through refreshHeight and
 * starts the thumbnail's load, and setFrame lays it out again whenever the table resizes the row.
 * playOrPause either hands a streamable address straight to playWithURL, or fetches the file
 * through the request manager, copies it on the shared copy queue and then plays the copy. A
 * counter raised for each different video is checked in every handler, and the handlers hold the
 * row weakly, so late answers do not reach a reused or freed row.
 */
#include "article/view/UIArticleVideoTableViewCell.h"

#include "article/NSArticleRecord.h"
#include "article/PelkArticleResources.h"
#include "article/edit/VideoCollectionViewCell.h"
#include "article/view/UIArticleRowLayout.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Path.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/net/URL.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/VisualEffectView.h"
#include "server/cache/PelkCacheFile.h"
#include "server/cache/PelkRequestManager.h"

#include <algorithm>
#include <cctype>

namespace {

// Reads a number from the record as a double and narrows it to float, since the row keeps its
// sizes and its length as floats.
float floatFor(const ns::Json& dictionary, const char* key)
{
    return float(NSArticleRecord::doubleForKey(dictionary, key));
}

// Whole seconds of a media time; a time the player cannot tell yet is 0.
long long wholeSeconds(av::Time time)
{
    // Truncates toward zero: a value of 9000 on a timescale of 600 gives 15, and 899 on 600 gives
    // 1. The zero timescale is checked first because dividing by it is undefined.
    return time.timescale == 0 ? 0 : time.value / time.timescale;
}

}

std::shared_ptr<UIArticleVideoTableViewCell> UIArticleVideoTableViewCell::make(ui::TableViewCellStyle style,
    const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<UIArticleVideoTableViewCell>(style, reuseIdentifier);
    // The constructor alone makes no subviews, so every view pointer stays null until build runs.
    // build is called here, once the row is held by a shared pointer, because it passes
    // sharedView() to a layout constraint.
    cell->build();
    return cell;
}

UIArticleVideoTableViewCell::UIArticleVideoTableViewCell(ui::TableViewCellStyle style,
    const std::string& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
{
}

UIArticleVideoTableViewCell::~UIArticleVideoTableViewCell()
{
    // The timer's handler holds the row weakly, but the repeating timer is still invalidated here
    // so that it does not outlive the row.
    if (m_playingTimer)
        m_playingTimer->invalidate();
}

void UIArticleVideoTableViewCell::build()
{
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(cg::Color::whiteColor());
    // These sizes come from the row's frame at this moment. refreshHeight later sets the real ones
    // from the window width and the video's shape.
    auto size = frame().size;

    // The base view sits m_space (5) in from every edge: a 320 by 44 frame gives a base at (5, 5)
    // that is 310 by 34.
    m_baseView = ui::View::make(cg::Rect(m_space, m_space, size.width - 2 * m_space, size.height - 2 * m_space));
    m_baseView->setBackgroundColor(cg::Color::clearColor());
    m_baseView->layer()->setCornerRadius(6);
    m_baseView->setClipsToBounds(true);
    m_baseView->setAutoresizingMask(ui::AutoresizingMask::None);
    contentView()->addSubview(m_baseView);
    cg::Rect inside(cg::Point(0, 0), m_baseView->frame().size);

    // The mask view is added before the thumbnail, so it lies behind it, and the blur stretches
    // with the mask.
    m_maskImageView = ui::ImageView::make(inside);
    m_maskImageView->layer()->setCornerRadius(6);
    m_maskImageView->setClipsToBounds(true);
    auto blur = ui::VisualEffectView::make(ui::BlurEffectStyle::Light, m_maskImageView->bounds());
    blur->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleHeight);
    m_maskImageView->addSubview(blur);
    m_baseView->addSubview(m_maskImageView);

    m_thumbnailImageView = ui::ImageView::make(inside);
    m_thumbnailImageView->setBackgroundColor(cg::Color::clearColor());
    m_thumbnailImageView->setUserInteractionEnabled(true);
    // With aspect-fit, an upright picture leaves bands beside it, and the blurred copy behind
    // shows through those bands.
    m_thumbnailImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_thumbnailImageView->layer()->setCornerRadius(6);
    m_thumbnailImageView->setClipsToBounds(true);
    m_thumbnailImageView->setAutoresizingMask(ui::AutoresizingMask::None);
    m_baseView->addSubview(m_thumbnailImageView);
    auto thumb = m_thumbnailImageView->frame().size;

    // The label sits near the thumbnail's bottom with right-aligned text. Its flexible left and
    // top margins keep it at the bottom right as refreshHeight resizes the thumbnail.
    m_durationLabel = ui::Label::make(cg::Rect(10, thumb.height - 30, thumb.width - 30, 24));
    m_durationLabel->setFont(cg::Font::fontWithName("Courier-Bold", 20));
    m_durationLabel->setTextColor(cg::Color::whiteColor());
    m_durationLabel->setTextAlignment(cg::TextAlignment::right);
    m_durationLabel->setBackgroundColor(cg::Color::clearColor());
    m_durationLabel->layer()->setCornerRadius(4);
    m_durationLabel->setClipsToBounds(true);
    m_durationLabel->setAutoresizingMask(ui::AutoresizingMask::FlexibleLeftMargin | ui::AutoresizingMask::FlexibleTopMargin);
    m_thumbnailImageView->addSubview(m_durationLabel);

    m_actView = ui::ActivityIndicatorView::make(ui::ActivityIndicatorViewStyle::Large);
    // The spinner is a fixed 120 by 120. centreOnThumbnail moves it to the middle each time it is
    // shown and each time the row is laid out again.
    m_actView->setFrame(cg::Rect(0, 0, 120, 120));
    m_actView->setBackgroundColor(cg::Color(0.76, 0.72, 0.74, 0.4));
    m_actView->layer()->setCornerRadius(4);
    m_actView->setClipsToBounds(true);
    m_thumbnailImageView->addSubview(m_actView);

    PelkArticleResources::ensurePelkArticleBundle();
    auto play = PelkArticleResources::imageNamed(PelkArticleBundle, "video_play_image");
    // Sized to the play image, or to a zero size if the bundle has no such image.
    m_stateImageView = ui::ImageView::make(cg::Rect(cg::Point(0, 0), play ? play->size() : cg::Size()));
    m_stateImageView->setImage(play);
    m_stateImageView->layer()->setCornerRadius(4);
    m_stateImageView->setClipsToBounds(true);
    m_thumbnailImageView->addSubview(m_stateImageView);

    m_myTextView = UIArticleRowLayout::captionView(size.width - 2 * m_space);
    m_myTextView->setBackgroundColor(cg::Color::clearColor());
    m_baseView->addSubview(m_myTextView);

    // The row is held 22.5 points taller than the base view: 2 * m_space (10) plus 12.5. A
    // 300-point base therefore makes a 322.5-point row.
    addConstraint(ui::LayoutConstraint::constraintWithItem(sharedView(), ui::LayoutConstraint::Attribute::Height,
        ui::LayoutConstraint::Relation::Equal, m_baseView, ui::LayoutConstraint::Attribute::Height, 1,
        2 * m_space + 12.5));
}

void UIArticleVideoTableViewCell::setVideoDictionary(const ns::Json& videoDictionary)
{
    // The same video again (the table hands it back after a scroll or a reload) keeps its
    // player and a download under way, so that download's answer still plays it.
    if (videoDictionary != m_videoDictionary) {
        // Any thumbnail or file answer still on its way for the previous video carries the old
        // number and is dropped.
        ++m_generation;
        // A copy not yet finished for the previous video is called off, so it cannot start playing
        // in this row.
        m_copyOwner.cancel();
        releasePlayer();
        stopPlayingTimer();
        m_actView->stopAnimating();
        m_stateImageView->setAlpha(1);
    }
    m_videoDictionary = videoDictionary;
    m_videoWidth = floatFor(m_videoDictionary, "video_width");
    m_videoHeight = floatFor(m_videoDictionary, "video_height");

    auto caption = NSArticleRecord::stringForKey(m_videoDictionary, "text");
    if (!caption.empty()) {
        m_myTextView->setText(caption);
        m_myTextView->setAlpha(1);
    } else {
        // With no text the caption is emptied and hidden, so captionHeight gives 0 and the
        // thumbnail's bottom becomes the base view's bottom.
        m_myTextView->setText("");
        m_myTextView->setAlpha(0);
    }
    // Before anything plays, the corner shows only the record's length. tick later replaces it
    // with the playing time over the length.
    m_durationLabel->setText(VideoCollectionViewCell::durationString(floatFor(m_videoDictionary, "duration")));
    refreshHeight();
    loadThumbnail();
}

void UIArticleVideoTableViewCell::setFrame(const cg::Rect& frame)
{
    ui::TableViewCell::setFrame(frame);
    // There is nothing to lay out before build has run, or while the record gives no video width.
    if (!m_baseView || m_videoWidth == 0)
        return;
    refreshHeight();
    centreOnThumbnail(m_actView);
    centreOnThumbnail(m_stateImageView);
    // A running player's layer follows the thumbnail's new bounds.
    if (m_playLayer)
        m_playLayer->setFrame(m_thumbnailImageView->bounds());
}

void UIArticleVideoTableViewCell::refreshHeight()
{
    // Sizes follow the window, not the row's own frame.
    double w = UIArticleRowLayout::firstWindowWidth();
    m_ratio = m_videoWidth > 0 ? m_videoHeight / m_videoWidth : 1.f;
    // The ratio is height over width, or 1 when the width is missing or not positive. Example: a
    // 375-point window and a 1920 by 1080 video give 0.5625 * 365, about 205 points. A 1080 by
    // 1920 video gives about 649 points, which the next line holds at 300.
    m_currentHeight = m_ratio * float(w - 10);
    if (isUpright() && m_currentHeight > 300)
        m_currentHeight = 300;
    // The thumbnail and its blurred copy take the window width less 10, the same amount as 2 *
    // m_space taken off the base.
    cg::Rect thumbnail(0, 0, w - 10, m_currentHeight);
    m_thumbnailImageView->setFrame(thumbnail);
    m_maskImageView->setFrame(thumbnail);

    double width = w - 2 * m_space;
    double captionHeight = UIArticleRowLayout::captionHeight(*m_myTextView, width);
    // The caption starts just under the thumbnail and is as wide as the base.
    m_myTextView->setFrame(cg::Rect(0, thumbnail.maxY(), width, captionHeight));
    auto base = m_baseView->frame();
    // The base keeps its origin and grows to the thumbnail's height plus the caption's. The height
    // constraint from build turns this into the row's height.
    m_baseView->setFrame(cg::Rect(base.origin, cg::Size(width, captionHeight + m_currentHeight)));
}

void UIArticleVideoTableViewCell::loadThumbnail()
{
    auto weak = weakSelf();
    // The generation at the time of the request; both paths below compare it before they touch the
    // row.
    unsigned generation = m_generation;
    // The request manager can return bytes it already holds and also answer later. Only a later
    // answer flagged as updated is applied.
    auto cached = PelkRequestManager::defaultPelkRequestManager().request(NSArticleRecord::optionalStringForKey(m_videoDictionary, "thumbnail"),
        [weak, generation](const std::optional<ns::Bytes>& data, bool updated, const std::optional<std::string>&) {
            auto self = weak.lock();
            if (self && self->m_generation == generation && data && updated)
                self->updateVideoThumbnailWith(*data);
        });
    if (cached) {
        // Bytes already held go through dispatchMain with the same weak-pointer and generation
        // check, so a row reused in the meantime drops them.
        ns::dispatchMain([weak, generation, bytes = std::move(*cached)] {
            auto self = weak.lock();
            if (self && self->m_generation == generation)
                self->updateVideoThumbnailWith(bytes);
        });
    }
}

void UIArticleVideoTableViewCell::updateVideoThumbnailWith(const ns::Bytes& bytes)
{
    auto image = cg::Image::imageWithData(bytes);
    if (!image)
        return; // not a picture: keep what shows
    m_thumbnailImageView->setImage(image);
    // Only upright videos show the blurred copy behind them. A wider video fills its thumbnail
    // exactly, because its height is its width times its ratio, so the copy is hidden.
    if (isUpright()) {
        m_maskImageView->setImage(image);
        m_maskImageView->setAlpha(1);
    } else {
        m_maskImageView->setAlpha(0);
    }
}

bool UIArticleVideoTableViewCell::isStreamsServer(const std::string& address)
{
    // On the Mac idiom every address is downloaded first.
    if (ns::Device::currentDevice().userInterfaceIdiom() == ns::UserInterfaceIdiom::Mac)
        return false;
    static const std::string local = "http://192";
    bool isLocal = address.size() >= local.size()
        && std::equal(local.begin(), local.end(), address.begin(),
            [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    // Addresses with that prefix are downloaded; every other address is streamed.
    return !isLocal;
}

std::string UIArticleVideoTableViewCell::currentVideoPath()
{
    // Every row uses this one fixed file, which is why all copies go through the single copy
    // queue.
    return ns::documentsDirectory() + "/current.mp4";
}

void UIArticleVideoTableViewCell::playOrPause()
{
    if (m_player) {
        // A tap toggles a player that is playing or paused. A player still waiting to reach its
        // rate, or no player at all, goes on to start the video from its address.
        switch (m_player->timeControlStatus()) {
        case av::Player::TimeControlStatus::playing:
            pause();
            return;
        case av::Player::TimeControlStatus::paused: {
            auto duration = m_player->currentItem() ? m_player->currentItem()->duration() : av::Time();
            // At the end, the current time equals the item's duration, so the player is first sent
            // back to zero on the same timescale and a tap after the end replays from the start.
            if (m_player->currentTime() == duration)
                m_player->seekToTime(av::Time(0, duration.timescale));
            playContinue();
            return;
        }
        case av::Player::TimeControlStatus::waitingToPlayAtSpecifiedRate:
            break;
        }
    }

    auto address = NSArticleRecord::stringForKey(m_videoDictionary, "video");
    if (isStreamsServer(address)) {
        playWithURL(address);
        return;
    }
    auto weak = weakSelf();
    unsigned generation = m_generation;
    // requestFile can return a file it already holds and also call back later. A later call
    // flagged as updated stops the spinner, then copies and plays the new file.
    auto cached = PelkRequestManager::defaultPelkRequestManager().requestFile(address,
        [weak, generation](const std::shared_ptr<const PelkCacheFile>& file, bool updated, const std::optional<std::string>&) {
            auto self = weak.lock();
            if (!self || self->m_generation != generation || !file || !updated)
                return;
            self->m_actView->stopAnimating();
            self->playCopyOf(file);
        });
    if (cached) {
        playCopyOf(cached);
    } else {
        // Nothing is held yet, so the spinner runs in the thumbnail's middle until the callback
        // plays the file.
        centreOnThumbnail(m_actView);
        m_actView->startAnimating();
    }
}

void UIArticleVideoTableViewCell::playCopyOf(const std::shared_ptr<const PelkCacheFile>& file)
{
    // A movie's copy takes the time of its size: it is made on a worker while the spinner runs,
    // and plays once it is in place. A newer copy replaces one still being made.
    centreOnThumbnail(m_actView);
    m_actView->startAnimating();
    auto path = currentVideoPath();
    // A copy for this row that is still pending is cancelled before the new one is queued.
    m_copyOwner.cancel();
    m_copyOwner.run(
        [file, path] {
            std::string error;
            if (!file->copyTo(path, &error))
                ns::log("%s", error.c_str());
        },
        [weak = weakSelf(), path] {
            if (auto self = weak.lock())
                self->playWithURL(path);
        });
}

ns::WorkQueue& UIArticleVideoTableViewCell::copyQueue()
{
    // One at a time and in order: every row writes the same file.
    static ns::WorkQueue* queue = new ns::WorkQueue("current.mp4", 1);
    return *queue;
}

void UIArticleVideoTableViewCell::playWithURL(const std::string& pathOrAddress)
{
    // Any earlier player and its layer go first, so a row never has two of them.
    releasePlayer();

    std::optional<std::string> url;
    // A string starting with "/" is a file path; anything else must parse as a URL. An empty
    // string or a failed parse logs and leaves the row with no player.
    if (!pathOrAddress.empty() && pathOrAddress.front() == '/')
        url = ns::fileURLWithPath(pathOrAddress);
    else if (auto parsed = ns::URL::parse(pathOrAddress))
        url = parsed->absoluteString();
    if (!url || url->empty()) {
        ns::log("playURL init failed.");
        return;
    }
    auto asset = av::Asset::assetWithURL(*url);
    auto player = asset ? av::Player::playerWithPlayerItem(av::PlayerItem::playerItemWithAsset(asset)) : nullptr;
    if (!player) {
        ns::log("player init failed.");
        return;
    }
    m_player = player;
    m_playLayer = av::PlayerLayer::playerLayerWithPlayer(m_player);
    m_playLayer->setBackgroundColor(cg::Color::clearColor());
    m_playLayer->setFrame(m_thumbnailImageView->bounds());
    m_thumbnailImageView->layer()->addSublayer(m_playLayer);
    // The layer was added above the thumbnail's subviews, so these three views are raised back
    // over it in this order, which leaves the play symbol on top.
    m_thumbnailImageView->bringSubviewToFront(m_durationLabel.get());
    m_thumbnailImageView->bringSubviewToFront(m_actView.get());
    m_thumbnailImageView->bringSubviewToFront(m_stateImageView.get());
    playContinue();
}

void UIArticleVideoTableViewCell::playContinue()
{
    if (!m_player)
        return;
    // Any timer already running is dropped first, so a resume never leaves two timers firing.
    stopPlayingTimer();
    m_playingTimer = ns::Timer::scheduled(0.2, true, [weak = weakSelf()](ns::Timer&) {
        if (auto self = weak.lock())
            self->tick();
    });
    m_player->play();
    m_stateImageView->setAlpha(0);
    // The spinner keeps running until tick sees that the player is ready to play.
    m_actView->startAnimating();
}

void UIArticleVideoTableViewCell::tick()
{
    if (!m_player)
        return;
    if (m_player->status() == av::Player::Status::readyToPlay)
        m_actView->stopAnimating();
    auto duration = m_player->currentItem() ? m_player->currentItem()->duration() : av::Time();
    long long d = wholeSeconds(duration);
    long long c = wholeSeconds(m_player->currentTime());
    // A player 5 s into a 15 s item shows durationString(5), then "/", then durationString(15).
    // wholeSeconds drops the fractions.
    m_durationLabel->setText(VideoCollectionViewCell::durationString(float(c)) + "/"
        + VideoCollectionViewCell::durationString(float(d)));
    // Paused, ended or unplayable, the times no longer move: the label keeps this last one and
    // the program sleeps until the next tap starts the timer again.
    if (m_player->timeControlStatus() == av::Player::TimeControlStatus::paused
        || m_player->status() == av::Player::Status::failed)
        stopPlayingTimer();
}

void UIArticleVideoTableViewCell::stopPlayingTimer()
{
    if (m_playingTimer)
        m_playingTimer->invalidate();
    // Reset after invalidation so that later checks see no timer.
    m_playingTimer.reset();
}

void UIArticleVideoTableViewCell::pause()
{
    if (!m_player)
        return;
    m_player->pause();
    m_stateImageView->setAlpha(1);
    tick(); // the time paused at, and the timer stops
}

void UIArticleVideoTableViewCell::stop()
{
    // Keeps the player and its position, so a later tap resumes where it stopped.
    pause();
}

void UIArticleVideoTableViewCell::releasePlayer()
{
    // Afterwards m_player and m_playLayer are null, which playContinue, pause and tick treat as
    // nothing to do.
    if (m_player)
        m_player->pause();
    m_player.reset();
    if (m_playLayer)
        m_playLayer->removeFromSuperlayer();
    m_playLayer.reset();
}

void UIArticleVideoTableViewCell::centreOnThumbnail(const std::shared_ptr<ui::View>& view)
{
    auto bounds = m_thumbnailImageView->bounds();
    // The centre is taken in the thumbnail's own coordinates, which are the coordinates of the
    // views it holds.
    view->setCenter(cg::Point(bounds.size.width / 2, bounds.size.height / 2));
}

std::weak_ptr<UIArticleVideoTableViewCell> UIArticleVideoTableViewCell::weakSelf()
{
    // Relies on sharedView() returning this row's shared pointer. Handlers and the timer take this
    // weak pointer so they can tell when the row is gone.
    return std::static_pointer_cast<UIArticleVideoTableViewCell>(sharedView());
}
