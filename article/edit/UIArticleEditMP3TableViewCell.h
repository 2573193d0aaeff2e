#pragma once
// The MP3 strip of the article editor: one tile per recording, in the article's order, then
// the add tile, which opens the document picker for MP3 files. It owns its items and the
// dictionaries of the server recordings removed from it, and reports every change to its
// delegate, the editor. Main thread. An unreadable picked file is refused with an alert that
// names it.

#include "article/edit/AddMP3CollectionViewCell.h"
#include "article/edit/MP3CollectionViewCell.h"
#include "article/edit/UIArticleEditDocumentsTableViewCell.h"

class UIArticleEditMP3TableViewCell;

class UIArticleEditMP3sTableViewCellDelegate {
public:
    virtual ~UIArticleEditMP3sTableViewCellDelegate() = default;
    // A caption was edited or a tile moved.
    virtual void textAndValueChangedFromArticleEditMP3sTableViewCell(UIArticleEditMP3TableViewCell& cell) = 0;
    // An item was added or removed.
    virtual void mp3NumberChanged(UIArticleEditMP3TableViewCell& cell) = 0;
};

class UIArticleEditMP3TableViewCell
    : public UIArticleEditDocumentsTableViewCell<UIArticleEditMP3TableViewCell, MP3CollectionViewCell, AddMP3CollectionViewCell>,
      public MP3CollectionViewCellDelegate,
      public AddMP3CollectionViewCellDelegate {
public:
    // initWithStyle:reuseIdentifier: is `make`.
    UIArticleEditMP3TableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier) // use make
        : UIArticleEditDocumentsTableViewCell(style, std::move(reuseIdentifier), "public.mp3") {}

    // Appends the item and its tile in an animated batch of its own and reports the count.
    void addMediaWith(std::shared_ptr<NSArticleMP3Object> item) { addItemWith(std::move(item)); }
    void selectMP3() { selectDocuments(); }
    static bool hasContent(const NSArticleMP3Object& item) { return item.mp3Content().has_value(); }

    void removeMP3CollectionViewCell(MP3CollectionViewCell& cell) override { removeItemTile(cell); }
    void textChangedCollectionViewCell(MP3CollectionViewCell& cell) override { reportTextAndValueChanged(); }
    void addMP3FromAddImageCollectionViewCell(AddMP3CollectionViewCell& cell) override { selectMP3(); }

    std::shared_ptr<UIArticleEditMP3sTableViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UIArticleEditMP3sTableViewCellDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::optional<Items>& mp3sArray() const { return m_items; }
    void setMp3sArray(std::optional<Items> items) { setItems(std::move(items)); }
    // The dictionaries of the removed server items, in the order of their removal.
    const std::optional<std::vector<ns::Json>>& removedMP3sDictionaryArray() const { return m_removed; }

protected:
    void reportTextAndValueChanged() override
    {
        if (auto d = delegate())
            d->textAndValueChangedFromArticleEditMP3sTableViewCell(*this);
    }
    void reportNumberChanged() override
    {
        if (auto d = delegate())
            d->mp3NumberChanged(*this);
    }

private:
    std::weak_ptr<UIArticleEditMP3sTableViewCellDelegate> m_delegate;
};
