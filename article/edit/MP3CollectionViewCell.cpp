/*
 * Fills the MP3 tile's three labels from the server dictionary or from the picked file's name,
 * length and bytes, then shows the caption; caption edits are written back into the item and
 * flagged, and removal or text changes go to the weakly held delegate.
 */
#include "article/edit/MP3CollectionViewCell.h"

#include "article/NSArticleRecord.h"
#include "platform/foundation/Log.h"

#include <algorithm>

std::shared_ptr<MP3CollectionViewCell> MP3CollectionViewCell::make(const cg::Rect& frame)
{
    auto cell = std::make_shared<MP3CollectionViewCell>(frame);
    cell->build("mp3bg");
    return cell;
}

void MP3CollectionViewCell::addLabels()
{
    double width = img()->bounds().width() - 3;
    m_nameLabel = makeLabel({3, 3, width, 15}, "PingFangSC-Medium", 14, cg::Color::blackColor(), true);
    m_durationLabel = makeLabel({3, 23, width, 15}, "PingFangSC-Regular", 12, cg::Color::lightGrayColor(), false);
    // The length reads --:-- until an item fills it.
    m_durationLabel->setText("--:--");
    m_durationLabel->setBackgroundColor(cg::Color::clearColor());
    // The size label sits at y 38, just under the length label, which spans 23 to 38.
    m_sizeLabel = makeLabel({3, 38, width, 14}, "PingFangSC-Regular", 12, cg::Color::lightGrayColor(), false);
    // Over the card, above the content view.
    addSubview(m_nameLabel);
    addSubview(m_durationLabel);
    addSubview(m_sizeLabel);
}

void MP3CollectionViewCell::setMp3Object(std::shared_ptr<NSArticleMP3Object> item)
{
    m_mp3Object = std::move(item);
    // This runs before the null check, so an emptied tile still goes through it.
    nextFilling();
    if (!m_mp3Object)
        return;
    if (const auto& dictionary = m_mp3Object->mp3Dictionary()) {
        m_nameLabel->setText(NSArticleRecord::stringForKey(*dictionary, "filename"));
        long long seconds = NSArticleRecord::integerForKey(*dictionary, "duration");
        // Minutes are not folded into hours: 125 seconds gives 02:05, and 3725 seconds gives
        // 62:05.
        m_durationLabel->setText(ns::format("%02lld:%02lld", seconds / 60, seconds % 60));
        // Clamping to 0 keeps a negative size from wrapping to a huge unsigned count.
        long long size = std::max(0LL, NSArticleRecord::integerForKey(*dictionary, "size"));
        m_sizeLabel->setText(NSArticleMP3Object::stringForSize(std::uint64_t(size)));
        // The dictionary's text fills the item only until the user has edited it.
        if (!m_mp3Object->textChanged())
            m_mp3Object->setText(NSArticleRecord::optionalStringForKey(*dictionary, "text"));
    } else {
        m_nameLabel->setText(m_mp3Object->fileName().value_or(""));
        m_durationLabel->setText(m_mp3Object->durationString());
        const auto& content = m_mp3Object->mp3Content();
        // A local item with no content shows a size of 0 bytes.
        m_sizeLabel->setText(NSArticleMP3Object::stringForSize(content ? content->size() : 0));
    }
    // An MP3 tile fetches nothing, so the spinner stops once the labels are set.
    actView()->stopAnimating();
    showCaption(m_mp3Object->text());
}

void MP3CollectionViewCell::writeCaption(const std::string& text)
{
    if (!m_mp3Object)
        return;
    m_mp3Object->setText(text);
    m_mp3Object->setTextChanged(true);
}

void MP3CollectionViewCell::reportTextChanged()
{
    if (auto d = delegate())
        d->textChangedCollectionViewCell(*this);
}

void MP3CollectionViewCell::reportRemove()
{
    if (auto d = delegate())
        d->removeMP3CollectionViewCell(*this);
}
