#pragma once
// The add tile that ends the video strip: a click on it asks the strip to let the user pick
// new videos. Its button keeps its size and stays centred when the tile is resized.
// Main thread; a tile without a delegate reports nothing.

#include "article/edit/AddMediaCollectionViewCell.h"

class AddVideoCollectionViewCell;

class AddVideoCollectionViewCellDelegate {
public:
    virtual ~AddVideoCollectionViewCellDelegate() = default;
    virtual void addVideoFromAddVideoCollectionViewCell(AddVideoCollectionViewCell& cell) = 0;
};

class AddVideoCollectionViewCell : public AddMediaCollectionViewCell {
public:
    using Delegate = AddVideoCollectionViewCellDelegate;

    // initWithFrame
    static std::shared_ptr<AddVideoCollectionViewCell> make(const cg::Rect& frame);
    explicit AddVideoCollectionViewCell(const cg::Rect& frame) : AddMediaCollectionViewCell(frame) {} // use make

    const std::shared_ptr<ui::Button>& addVideoButton() const { return button(); }
    void addVideoAction();

    std::shared_ptr<AddVideoCollectionViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<AddVideoCollectionViewCellDelegate> delegate) { m_delegate = std::move(delegate); }

protected:
    void buttonAction() override { addVideoAction(); }

private:
    std::weak_ptr<AddVideoCollectionViewCellDelegate> m_delegate;
};
