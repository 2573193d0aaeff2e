/*
 * Fills and formats the tile of one video. durationString turns a length in seconds into hours,
 * minutes and seconds text; addLabels puts the length label into the picture; setVideoObject shows
 * either the server thumbnail or the local frame and its length. Caption edits are written into
 * the video object and flagged, so a later setVideoObject keeps them. Reports reach the delegate
 * only while it still lives.
 */
#include "article/edit/VideoCollectionViewCell.h"

#include "article/NSArticleRecord.h"
#include "platform/foundation/Log.h"

#include <cmath>

std::string VideoCollectionViewCell::durationString(float seconds)
{
    // Whole seconds as a double, so lengths past the range of a long still format.
    double n = std::trunc(double(seconds));
    if (!std::isfinite(n) || !(n > 0))
        n = 0; // also turns -0 into 0, which would print as "-0"
    if (n < 10)
        return ns::format("0:0%.0f", n);
    if (n < 60)
        return ns::format("0:%.0f", n);
    if (n < 3600)
        return ns::format("%.0f:%02ld", std::floor(n / 60), long(std::fmod(n, 60)));
    // Example: 3725 s gives 1 hour, and the remaining 125 s go back through this function as
    // "2:05", so the result is "1:2:05"; minutes after the hour get no leading zero.
    return ns::format("%.0f:%s", std::floor(n / 3600), durationString(float(std::fmod(n, 3600))).c_str());
}

std::shared_ptr<VideoCollectionViewCell> VideoCollectionViewCell::make(const cg::Rect& frame)
{
    auto cell = std::make_shared<VideoCollectionViewCell>(frame);
    cell->build("loading");
    return cell;
}

void VideoCollectionViewCell::addLabels()
{
    cg::Rect picture = img()->bounds();
    // The label ends 3 points above the picture's bottom and 8 from its right edge, so a 100 by
    // 100 picture gives the frame (0, 86, 92, 11); the autoresizing below keeps it pinned there
    // when the picture changes size.
    m_durationLabel = makeLabel({0, picture.height() - 14, picture.width() - 8, 11}, "PingFangSC-Medium", 10,
                                cg::Color::whiteColor(), false);
    m_durationLabel->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleTopMargin);
    m_durationLabel->setBackgroundColor(cg::Color::clearColor());
    m_durationLabel->setTextAlignment(cg::TextAlignment::right);
    img()->addSubview(m_durationLabel);
}

void VideoCollectionViewCell::setImage(std::shared_ptr<cg::Image> image)
{
    img()->setImage(std::move(image));
}

void VideoCollectionViewCell::setVideoObject(std::shared_ptr<NSArticleVideoObject> item)
{
    m_videoObject = std::move(item);
    nextFilling();
    // nextFilling runs before this check, so a tile given no object still goes through it before
    // returning.
    if (!m_videoObject)
        return;
    // The spinner is started only when the tile is made: a reused tile whose spinner has
    // stopped shows none while a server thumbnail loads.
    if (const auto& dictionary = m_videoObject->videoDictionary()) {
        m_durationLabel->setText("");
        loadThumbnail(*dictionary, true);
        // A caption the user edited, which writeCaption flags, is kept instead of being replaced
        // by the server's "text".
        if (!m_videoObject->textChanged())
            m_videoObject->setText(NSArticleRecord::optionalStringForKey(*dictionary, "text"));
    } else {
        img()->setImage(m_videoObject->thumbnail());
        m_durationLabel->setText(durationString(m_videoObject->duration()));
        actView()->stopAnimating();
    }
    showCaption(m_videoObject->text());
}

void VideoCollectionViewCell::writeCaption(const std::string& text)
{
    if (!m_videoObject)
        return;
    m_videoObject->setText(text);
    // The flag is what stops setVideoObject from later overwriting this caption with the server
    // text.
    m_videoObject->setTextChanged(true);
}

void VideoCollectionViewCell::reportTextChanged()
{
    if (auto d = delegate())
        d->textChangedCollectionViewCell(*this);
}

void VideoCollectionViewCell::reportRemove()
{
    if (auto d = delegate())
        d->removeImageCollectionViewCell(*this);
}
