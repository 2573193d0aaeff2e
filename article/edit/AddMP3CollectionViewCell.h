#pragma once
// The add tile that ends the MP3 strip: a click on it asks the strip to let the user pick
// new MP3s. Its action and report carry the file tile's and the image tile's names.
// Main thread; a tile without a delegate reports nothing.

#include "article/edit/AddMediaCollectionViewCell.h"

class AddMP3CollectionViewCell;

class AddMP3CollectionViewCellDelegate {
public:
    virtual ~AddMP3CollectionViewCellDelegate() = default;
    virtual void addMP3FromAddImageCollectionViewCell(AddMP3CollectionViewCell& cell) = 0;
};

class AddMP3CollectionViewCell : public AddMediaCollectionViewCell {
public:
    using Delegate = AddMP3CollectionViewCellDelegate;

    // initWithFrame
    static std::shared_ptr<AddMP3CollectionViewCell> make(const cg::Rect& frame);
    explicit AddMP3CollectionViewCell(const cg::Rect& frame) : AddMediaCollectionViewCell(frame) {} // use make

    const std::shared_ptr<ui::Button>& addMP3Button() const { return button(); }
    void addFileAction();

    std::shared_ptr<AddMP3CollectionViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<AddMP3CollectionViewCellDelegate> delegate) { m_delegate = std::move(delegate); }

protected:
    void buttonAction() override { addFileAction(); }

private:
    std::weak_ptr<AddMP3CollectionViewCellDelegate> m_delegate;
};
