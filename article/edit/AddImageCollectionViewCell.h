#pragma once
// The add tile that ends the image strip: a click on it asks the strip to let the user pick
// new images. Main thread; a tile without a delegate reports nothing.

#include "article/edit/AddMediaCollectionViewCell.h"

class AddImageCollectionViewCell;

class AddImageCollectionViewCellDelegate {
public:
    virtual ~AddImageCollectionViewCellDelegate() = default;
    virtual void addImageFromAddImageCollectionViewCell(AddImageCollectionViewCell& cell) = 0;
};

class AddImageCollectionViewCell : public AddMediaCollectionViewCell {
public:
    using Delegate = AddImageCollectionViewCellDelegate;

    // initWithFrame
    static std::shared_ptr<AddImageCollectionViewCell> make(const cg::Rect& frame);
    explicit AddImageCollectionViewCell(const cg::Rect& frame) : AddMediaCollectionViewCell(frame) {} // use make

    const std::shared_ptr<ui::Button>& addImageButton() const { return button(); }
    void addImageAction();

    std::shared_ptr<AddImageCollectionViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<AddImageCollectionViewCellDelegate> delegate) { m_delegate = std::move(delegate); }

protected:
    void buttonAction() override { addImageAction(); }

private:
    std::weak_ptr<AddImageCollectionViewCellDelegate> m_delegate;
};
