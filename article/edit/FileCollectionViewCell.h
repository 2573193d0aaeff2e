#pragma once
// The tile of one attached file in the file strip: a card with the file's name and size, from
// the picked file or the server's dictionary, with its caption. Main thread; a tile without a
// delegate reports nothing.

#include "article/edit/MediaCollectionViewCell.h"
#include "article/media/NSArticleFileObject.h"

class FileCollectionViewCell;

class FileCollectionViewCellDelegate {
public:
    virtual ~FileCollectionViewCellDelegate() = default;
    virtual void textChangedCollectionViewCell(FileCollectionViewCell& cell) = 0;
    virtual void removeFileCollectionViewCell(FileCollectionViewCell& cell) = 0;
};

class FileCollectionViewCell : public MediaCollectionViewCell {
public:
    using Item = NSArticleFileObject;
    using Delegate = FileCollectionViewCellDelegate;

    // initWithFrame
    static std::shared_ptr<FileCollectionViewCell> make(const cg::Rect& frame);
    explicit FileCollectionViewCell(const cg::Rect& frame) : MediaCollectionViewCell(frame) {} // use make

    const std::shared_ptr<NSArticleFileObject>& fileObject() const { return m_fileObject; }
    void setFileObject(std::shared_ptr<NSArticleFileObject> item);
    // The same, under one name for every tile.
    void setItem(std::shared_ptr<Item> item) { setFileObject(std::move(item)); }
    const std::shared_ptr<Item>& item() const { return m_fileObject; }

    std::shared_ptr<FileCollectionViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<FileCollectionViewCellDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<ui::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<ui::Label>& sizeLabel() const { return m_sizeLabel; }

protected:
    void addLabels() override;
    std::vector<std::shared_ptr<ui::Label>> labels() const override { return {m_nameLabel, m_sizeLabel}; }
    void writeCaption(const std::string& text) override;
    void reportTextChanged() override;
    void reportRemove() override;

private:
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<ui::Label> m_sizeLabel;
    std::shared_ptr<NSArticleFileObject> m_fileObject;
    std::weak_ptr<FileCollectionViewCellDelegate> m_delegate;
};
