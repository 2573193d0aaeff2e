#pragma once
// The image strip of the article editor: one tile per image, in the article's order, then the
// add tile, which opens the photo library (on the desktop, a choice of the photo library or
// picture files). It owns its items and the dictionaries of the server images removed from
// it, and reports every change to its delegate, the editor. Main thread. A picked file that is
// no readable picture adds nothing: an alert names it ("Can't read ...").

#include "article/edit/AddImageCollectionViewCell.h"
#include "article/edit/ImageCollectionViewCell.h"
#include "article/edit/UIArticleEditItemsTableViewCell.h"

class UIArticleEditImagesTableViewCell;

class UIArticleEditImagesTableViewCellDelegate {
public:
    virtual ~UIArticleEditImagesTableViewCellDelegate() = default;
    // A caption was edited or a tile moved.
    virtual void textAndValueChangedFromArticleEditImagesTableViewCell(UIArticleEditImagesTableViewCell& cell) = 0;
    // An item was added or removed.
    virtual void imageNumberChanged(UIArticleEditImagesTableViewCell& cell) = 0;
};

class UIArticleEditImagesTableViewCell : public UIArticleEditItemsTableViewCell<ImageCollectionViewCell, AddImageCollectionViewCell>,
                                                public ImageCollectionViewCellDelegate,
                                                public AddImageCollectionViewCellDelegate,
                                                public ui::ImagePickerControllerDelegate,
                                                public ui::DocumentPickerDelegate {
public:
    // initWithStyle:reuseIdentifier:
    static std::shared_ptr<UIArticleEditImagesTableViewCell> make(ui::TableViewCellStyle style, std::string reuseIdentifier);
    UIArticleEditImagesTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier) // use make
        : UIArticleEditItemsTableViewCell(style, std::move(reuseIdentifier), "cell", "add") {}

    // Appends the item and its tile and reports the count; callers wrap it in a batch update.
    void addImageWith(std::shared_ptr<NSArticleImageObject> item);

    void selectImage();
    void selectImageFile();
    void selectImageMacCatalyst();
    void didFinishPickingMediaWithInfo(ui::ImagePickerController& picker, const ui::ImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;
    void didPickDocumentsAtURLs(ui::DocumentPickerViewController& picker, const std::vector<std::string>& urls) override;
    void documentPickerWasCancelled(ui::DocumentPickerViewController& picker) override {}

    void removeImageCollectionViewCell(ImageCollectionViewCell& cell) override { removeItemTile(cell); }
    void textChangedCollectionViewCell(ImageCollectionViewCell& cell) override { reportTextAndValueChanged(); }
    void addImageFromAddImageCollectionViewCell(AddImageCollectionViewCell& cell) override;

    std::shared_ptr<UIArticleEditImagesTableViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UIArticleEditImagesTableViewCellDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::optional<Items>& imagesArray() const { return m_items; }
    void setImagesArray(std::optional<Items> items) { setItems(std::move(items)); }
    // The dictionaries of the removed server items, in the order of their removal.
    const std::optional<std::vector<ns::Json>>& removedImagesDictionaryArray() const { return m_removed; }

protected:
    void reportTextAndValueChanged() override
    {
        if (auto d = delegate())
            d->textAndValueChangedFromArticleEditImagesTableViewCell(*this);
    }
    void reportNumberChanged() override
    {
        if (auto d = delegate())
            d->imageNumberChanged(*this);
    }

private:
    std::shared_ptr<UIArticleEditImagesTableViewCell> self() { return std::static_pointer_cast<UIArticleEditImagesTableViewCell>(sharedView()); }
    std::weak_ptr<UIArticleEditImagesTableViewCellDelegate> m_delegate;
};
