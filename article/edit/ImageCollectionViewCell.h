#pragma once
// The tile of one image in the image strip: the local picture, or the server image's thumbnail
// through the request manager (the spinner turns until its answer), with its caption. Main
// thread; a tile without a delegate reports nothing.

#include "article/edit/MediaCollectionViewCell.h"
#include "article/media/NSArticleImageObject.h"

class ImageCollectionViewCell;

class ImageCollectionViewCellDelegate {
public:
    virtual ~ImageCollectionViewCellDelegate() = default;
    virtual void textChangedCollectionViewCell(ImageCollectionViewCell& cell) = 0;
    virtual void removeImageCollectionViewCell(ImageCollectionViewCell& cell) = 0;
};

class ImageCollectionViewCell : public MediaCollectionViewCell {
public:
    using Item = NSArticleImageObject;
    using Delegate = ImageCollectionViewCellDelegate;

    // initWithFrame
    static std::shared_ptr<ImageCollectionViewCell> make(const cg::Rect& frame);
    explicit ImageCollectionViewCell(const cg::Rect& frame) : MediaCollectionViewCell(frame) {} // use make

    // Puts the picture in at once; nothing of the system calls it.
    void setImage(std::shared_ptr<cg::Image> image);

    const std::shared_ptr<NSArticleImageObject>& imageObject() const { return m_imageObject; }
    // Keeps the item and shows it.
    void setImageObject(std::shared_ptr<NSArticleImageObject> item);
    // The same, under one name for every tile.
    void setItem(std::shared_ptr<Item> item) { setImageObject(std::move(item)); }
    const std::shared_ptr<Item>& item() const { return m_imageObject; }

    std::shared_ptr<ImageCollectionViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ImageCollectionViewCellDelegate> delegate) { m_delegate = std::move(delegate); }

protected:
    void writeCaption(const std::string& text) override;
    void reportTextChanged() override;
    void reportRemove() override;

private:
    std::shared_ptr<NSArticleImageObject> m_imageObject;
    std::weak_ptr<ImageCollectionViewCellDelegate> m_delegate;
};
