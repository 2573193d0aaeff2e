#pragma once
// The add tile that ends the file strip: a click on it asks the strip to let the user pick
// new files. Main thread; a tile without a delegate reports nothing.

#include "article/edit/AddMediaCollectionViewCell.h"

class AddFileCollectionViewCell;

class AddFileCollectionViewCellDelegate {
public:
    virtual ~AddFileCollectionViewCellDelegate() = default;
    virtual void addFileFromAddImageCollectionViewCell(AddFileCollectionViewCell& cell) = 0;
};

class AddFileCollectionViewCell : public AddMediaCollectionViewCell {
public:
    using Delegate = AddFileCollectionViewCellDelegate;

    // initWithFrame
    static std::shared_ptr<AddFileCollectionViewCell> make(const cg::Rect& frame);
    explicit AddFileCollectionViewCell(const cg::Rect& frame) : AddMediaCollectionViewCell(frame) {} // use make

    const std::shared_ptr<ui::Button>& addFileButton() const { return button(); }
    void addFileAction();

    std::shared_ptr<AddFileCollectionViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<AddFileCollectionViewCellDelegate> delegate) { m_delegate = std::move(delegate); }

protected:
    void buttonAction() override { addFileAction(); }

private:
    std::weak_ptr<AddFileCollectionViewCellDelegate> m_delegate;
};
