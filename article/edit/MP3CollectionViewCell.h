#pragma once
// The tile of one MP3 recording in the MP3 strip: a card with the recording's name, length and
// size, from the picked file or the server's dictionary, with its caption. Main thread; a tile
// without a delegate reports nothing.

#include "article/edit/MediaCollectionViewCell.h"
#include "article/media/NSArticleMP3Object.h"

class MP3CollectionViewCell;

class MP3CollectionViewCellDelegate {
public:
    virtual ~MP3CollectionViewCellDelegate() = default;
    virtual void textChangedCollectionViewCell(MP3CollectionViewCell& cell) = 0;
    virtual void removeMP3CollectionViewCell(MP3CollectionViewCell& cell) = 0;
};

class MP3CollectionViewCell : public MediaCollectionViewCell {
public:
    using Item = NSArticleMP3Object;
    using Delegate = MP3CollectionViewCellDelegate;

    // initWithFrame
    static std::shared_ptr<MP3CollectionViewCell> make(const cg::Rect& frame);
    explicit MP3CollectionViewCell(const cg::Rect& frame) : MediaCollectionViewCell(frame) {} // use make

    const std::shared_ptr<NSArticleMP3Object>& mp3Object() const { return m_mp3Object; }
    void setMp3Object(std::shared_ptr<NSArticleMP3Object> item);
    // The same, under one name for every tile.
    void setItem(std::shared_ptr<Item> item) { setMp3Object(std::move(item)); }
    const std::shared_ptr<Item>& item() const { return m_mp3Object; }

    std::shared_ptr<MP3CollectionViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MP3CollectionViewCellDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<ui::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<ui::Label>& durationLabel() const { return m_durationLabel; }
    const std::shared_ptr<ui::Label>& sizeLabel() const { return m_sizeLabel; }

protected:
    void addLabels() override;
    std::vector<std::shared_ptr<ui::Label>> labels() const override { return {m_nameLabel, m_durationLabel, m_sizeLabel}; }
    void writeCaption(const std::string& text) override;
    void reportTextChanged() override;
    void reportRemove() override;

private:
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<ui::Label> m_durationLabel;
    std::shared_ptr<ui::Label> m_sizeLabel;
    std::shared_ptr<NSArticleMP3Object> m_mp3Object;
    std::weak_ptr<MP3CollectionViewCellDelegate> m_delegate;
};
