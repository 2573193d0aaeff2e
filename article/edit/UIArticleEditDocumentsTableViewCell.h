#pragma once
// What the file strip and the MP3 strip of the article editor share: the add tile opens the
// document picker for one document type, each picked document that could be read becomes an
// item (an unreadable one is refused with an alert naming it), and an added item comes with its
// tile in an animated batch of its own and a report of the count. `Self` is the strip that
// derives from this; it adopts the tiles' delegates, names the operations as its owner knows
// them and tells whether an item holds its content (`hasContent`). Main thread.

#include "article/edit/UIArticleEditItemsTableViewCell.h"
#include "platform/ui/DocumentPickerViewController.h"

#include <memory>
#include <string>
#include <vector>

template <class Self, class Tile, class AddTile>
class UIArticleEditDocumentsTableViewCell : public UIArticleEditItemsTableViewCell<Tile, AddTile>,
                                            public ui::DocumentPickerDelegate {
public:
    using Item = typename Tile::Item;

    static std::shared_ptr<Self> make(ui::TableViewCellStyle style, std::string reuseIdentifier)
    {
        auto strip = std::make_shared<Self>(style, std::move(reuseIdentifier));
        strip->buildStrip();
        return strip;
    }

    void didPickDocumentsAtURLs(ui::DocumentPickerViewController&, const std::vector<std::string>& urls) override
    {
        // Each item reads its file under the file's security-scoped access; one that could not
        // be read is refused.
        std::vector<std::string> unreadable;
        for (const auto& url : urls) {
            auto item = std::make_shared<Item>(url);
            if (Self::hasContent(*item))
                addItemWith(std::move(item));
            else
                unreadable.push_back(item->fileName().value_or(url));
        }
        this->presentRefusal("read", unreadable);
    }
    void documentPickerWasCancelled(ui::DocumentPickerViewController&) override {}

protected:
    UIArticleEditDocumentsTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier, std::string documentType)
        : UIArticleEditItemsTableViewCell<Tile, AddTile>(style, std::move(reuseIdentifier), "cell", "add"),
          m_documentType(std::move(documentType)) {}

    void addItemWith(std::shared_ptr<Item> item)
    {
        this->collectionView()->performBatchUpdates(
            [&] {
                this->appendItem(std::move(item));
                this->insertLastItemTile();
                this->reportNumberChanged();
            },
            nullptr);
    }
    void selectDocuments()
    {
        auto self = std::static_pointer_cast<Self>(this->sharedView());
        this->presentDocumentPicker({m_documentType}, std::static_pointer_cast<ui::DocumentPickerDelegate>(self));
    }

private:
    std::string m_documentType;
};
