#pragma once
// The file strip of the article editor: one tile per attached file, in the article's order,
// then the add tile, which opens the document picker for any files. It owns its items and the
// dictionaries of the server files removed from it, and reports every change to its delegate,
// the editor. Main thread. An unreadable picked file is refused with an alert that names it.

#include "article/edit/AddFileCollectionViewCell.h"
#include "article/edit/FileCollectionViewCell.h"
#include "article/edit/UIArticleEditDocumentsTableViewCell.h"

class UIArticleEditFileTableViewCell;

class UIArticleEditFilesTableViewCellDelegate {
public:
    virtual ~UIArticleEditFilesTableViewCellDelegate() = default;
    // A caption was edited or a tile moved.
    virtual void textAndValueChangedFromArticleEditFilesTableViewCell(UIArticleEditFileTableViewCell& cell) = 0;
    // An item was added or removed.
    virtual void fileNumberChanged(UIArticleEditFileTableViewCell& cell) = 0;
};

class UIArticleEditFileTableViewCell
    : public UIArticleEditDocumentsTableViewCell<UIArticleEditFileTableViewCell, FileCollectionViewCell, AddFileCollectionViewCell>,
      public FileCollectionViewCellDelegate,
      public AddFileCollectionViewCellDelegate {
public:
    // initWithStyle:reuseIdentifier: is `make`.
    UIArticleEditFileTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier) // use make
        : UIArticleEditDocumentsTableViewCell(style, std::move(reuseIdentifier), "public.data") {}

    // Appends the item and its tile in an animated batch of its own and reports the count.
    void addFileWith(std::shared_ptr<NSArticleFileObject> item) { addItemWith(std::move(item)); }
    void selectFile() { selectDocuments(); }
    static bool hasContent(const NSArticleFileObject& item) { return item.fileSize().has_value(); }

    void removeFileCollectionViewCell(FileCollectionViewCell& cell) override { removeItemTile(cell); }
    void textChangedCollectionViewCell(FileCollectionViewCell& cell) override { reportTextAndValueChanged(); }
    void addFileFromAddImageCollectionViewCell(AddFileCollectionViewCell& cell) override { selectFile(); }

    std::shared_ptr<UIArticleEditFilesTableViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UIArticleEditFilesTableViewCellDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::optional<Items>& filesArray() const { return m_items; }
    void setFilesArray(std::optional<Items> items) { setItems(std::move(items)); }
    // The dictionaries of the removed server items, in the order of their removal.
    const std::optional<std::vector<ns::Json>>& removedFilesDictionaryArray() const { return m_removed; }

protected:
    void reportTextAndValueChanged() override
    {
        if (auto d = delegate())
            d->textAndValueChangedFromArticleEditFilesTableViewCell(*this);
    }
    void reportNumberChanged() override
    {
        if (auto d = delegate())
            d->fileNumberChanged(*this);
    }

private:
    std::weak_ptr<UIArticleEditFilesTableViewCellDelegate> m_delegate;
};
