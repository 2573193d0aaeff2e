#pragma once
// The tile of one video in the video strip: the local video's first frame and length, or the
// server video's thumbnail through the request manager, with its caption. Its close button
// reports with the image tile's name. The class also gives the length text of a video, which
// the article screen's video row shares. Main thread for the tile; the length text keeps no
// state and runs on any thread. A tile without a delegate reports nothing.

#include "article/edit/MediaCollectionViewCell.h"
#include "article/media/NSArticleVideoObject.h"

#include <string>

class VideoCollectionViewCell;

class VideoCollectionViewCellDelegate {
public:
    virtual ~VideoCollectionViewCellDelegate() = default;
    virtual void textChangedCollectionViewCell(VideoCollectionViewCell& cell) = 0;
    virtual void removeImageCollectionViewCell(VideoCollectionViewCell& cell) = 0;
};

class VideoCollectionViewCell : public MediaCollectionViewCell {
public:
    using Item = NSArticleVideoObject;
    using Delegate = VideoCollectionViewCellDelegate;

    // "0:07", "0:42", "59:59", "1:0:00" for a length in seconds; the fraction is dropped.
    // A negative or not-a-number length reads as 0.
    static std::string durationString(float seconds);

    // initWithFrame
    static std::shared_ptr<VideoCollectionViewCell> make(const cg::Rect& frame);
    explicit VideoCollectionViewCell(const cg::Rect& frame) : MediaCollectionViewCell(frame) {} // use make

    // Puts the picture in at once; nothing of the system calls it.
    void setImage(std::shared_ptr<cg::Image> image);

    const std::shared_ptr<NSArticleVideoObject>& videoObject() const { return m_videoObject; }
    void setVideoObject(std::shared_ptr<NSArticleVideoObject> item);
    // The same, under one name for every tile.
    void setItem(std::shared_ptr<Item> item) { setVideoObject(std::move(item)); }
    const std::shared_ptr<Item>& item() const { return m_videoObject; }

    std::shared_ptr<VideoCollectionViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<VideoCollectionViewCellDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<ui::Label>& durationLabel() const { return m_durationLabel; }

protected:
    void addLabels() override;
    // None to widen: the length lies inside the picture and follows it by its autoresizing,
    // 3 points above its bottom and 8 from its right edge.
    void writeCaption(const std::string& text) override;
    void reportTextChanged() override;
    void reportRemove() override;

private:
    std::shared_ptr<ui::Label> m_durationLabel;
    std::shared_ptr<NSArticleVideoObject> m_videoObject;
    std::weak_ptr<VideoCollectionViewCellDelegate> m_delegate;
};
