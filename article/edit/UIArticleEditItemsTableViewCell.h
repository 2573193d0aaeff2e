#pragma once
// A strip's own list of media items and the dictionaries of the server items removed from it,
// for one kind of tile: the list handed over by the owner (none shows no tile at all, not even
// the add tile), the tiles filled from it in the strip's order and style, moves and removals,
// and the removed list, which grows with each server item removed (and loses those whose removal
// a save has done) and stays none until the first server item goes.
// Main thread.

#include "article/edit/UIArticleEditMediaTableViewCell.h"
#include "article/media/NSArticleFileObject.h"
#include "article/media/NSArticleImageObject.h"
#include "article/media/NSArticleMP3Object.h"
#include "article/media/NSArticleVideoObject.h"
#include "platform/foundation/Json.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

// The server dictionary of an item: none for a local item.
inline const std::optional<ns::Json>& serverDictionary(const NSArticleImageObject& item) { return item.imageDictionary(); }
inline const std::optional<ns::Json>& serverDictionary(const NSArticleVideoObject& item) { return item.videoDictionary(); }
inline const std::optional<ns::Json>& serverDictionary(const NSArticleFileObject& item) { return item.fileDictionary(); }
inline const std::optional<ns::Json>& serverDictionary(const NSArticleMP3Object& item) { return item.mp3Dictionary(); }
inline void setServerDictionary(NSArticleImageObject& item, ns::Json record) { item.setImageDictionary(std::move(record)); }
inline void setServerDictionary(NSArticleVideoObject& item, ns::Json record) { item.setVideoDictionary(std::move(record)); }
inline void setServerDictionary(NSArticleFileObject& item, ns::Json record) { item.setFileDictionary(std::move(record)); }
inline void setServerDictionary(NSArticleMP3Object& item, ns::Json record) { item.setMp3Dictionary(std::move(record)); }

// `Tile` and `AddTile` name their item and delegate types (`Item`, `Delegate`); the strip that
// derives from this adopts both delegates.
template <class Tile, class AddTile>
class UIArticleEditItemsTableViewCell : public UIArticleEditMediaTableViewCell {
public:
    using Item = typename Tile::Item;
    using Items = std::vector<std::shared_ptr<Item>>;

    // A removal the server has answered: its dictionary is not sent again by a later save.
    void forgetRemoved(const ns::Json& dictionary)
    {
        if (!m_removed)
            return;
        auto found = std::find(m_removed->begin(), m_removed->end(), dictionary);
        if (found != m_removed->end())
            m_removed->erase(found);
    }

    // The row height for a list in a style; no list counts as empty.
    static double heightFor(const std::optional<Items>& items, std::int64_t style)
    {
        return heightForCount(items ? items->size() : 0, style);
    }

    // The add tile at its place, with the strip as its delegate.
    std::shared_ptr<ui::CollectionViewCell> addImageCellWithIndexPath(const ui::IndexPath& indexPath)
    {
        auto tile = std::static_pointer_cast<AddTile>(dequeue(*collectionView(), m_addIdentifier, indexPath));
        tile->setDelegate(std::dynamic_pointer_cast<typename AddTile::Delegate>(sharedView()));
        return tile;
    }

protected:
    UIArticleEditItemsTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier, std::string tileIdentifier,
                                    std::string addIdentifier)
        : UIArticleEditMediaTableViewCell(style, std::move(reuseIdentifier)),
          m_tileIdentifier(std::move(tileIdentifier)), m_addIdentifier(std::move(addIdentifier)) {}

    // The construction steps, once the strip is shared.
    void buildStrip()
    {
        build(m_tileIdentifier, [](const cg::Rect& frame) { return Tile::make(frame); },
              m_addIdentifier, [](const cg::Rect& frame) { return AddTile::make(frame); });
    }

    void setItems(std::optional<Items> items)
    {
        m_items = std::move(items);
        collectionView()->reloadData();
    }

    std::optional<std::size_t> itemCount() const override
    {
        return m_items ? std::optional<std::size_t>(m_items->size()) : std::nullopt;
    }
    void moveItem(std::size_t from, std::size_t to) override
    {
        auto item = (*m_items)[from];
        m_items->erase(m_items->begin() + long(from));
        m_items->insert(m_items->begin() + long(to), item);
    }
    void eraseItem(std::size_t index) override { m_items->erase(m_items->begin() + long(index)); }

    // Delegate, style, shake, then the item, in that order.
    std::shared_ptr<ui::CollectionViewCell> itemTile(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override
    {
        auto tile = std::static_pointer_cast<Tile>(dequeue(collectionView, m_tileIdentifier, indexPath));
        tile->setDelegate(std::dynamic_pointer_cast<typename Tile::Delegate>(sharedView()));
        tile->setArticleEditStyle(articleEditStyle());
        if (isItemShake())
            tile->beginShake();
        else
            tile->stopShake();
        tile->setItem((*m_items)[std::size_t(indexPath.item())]);
        return tile;
    }
    std::shared_ptr<ui::CollectionViewCell> addTile(ui::CollectionView&, const ui::IndexPath& indexPath) override
    {
        return addImageCellWithIndexPath(indexPath);
    }

    // Appends to the list, which a strip given none starts here.
    void appendItem(std::shared_ptr<Item> item)
    {
        if (!m_items)
            m_items.emplace();
        m_items->push_back(std::move(item));
    }
    // A tile's close button: a server item's dictionary is kept, then the tile goes.
    void removeItemTile(Tile& tile)
    {
        if (tile.item())
            if (const auto& dictionary = serverDictionary(*tile.item())) {
                if (!m_removed)
                    m_removed.emplace();
                m_removed->push_back(*dictionary);
            }
        removeTile(tile);
    }

    std::optional<Items> m_items;
    std::optional<std::vector<ns::Json>> m_removed;

private:
    std::string m_tileIdentifier;
    std::string m_addIdentifier;
};
