#pragma once
// A strip's own list of media items and the dictionaries of the server items removed from it,
// for one item class: the list handed over by the owner (none shows no tile at all, not even
// the add tile), its moves and removals, and the removed list, which only grows and stays none
// until the first server item goes. Main thread.

#include "article/edit/UIArticleEditMediaTableViewCell.h"
#include "platform/foundation/Json.h"

#include <memory>
#include <optional>
#include <vector>

template <class Item>
class UIArticleEditItemsTableViewCell : public UIArticleEditMediaTableViewCell {
public:
    using Items = std::vector<std::shared_ptr<Item>>;

    // The row height for a list in a style; no list counts as empty.
    static double heightFor(const std::optional<Items>& items, std::int64_t style)
    {
        return heightForCount(items ? items->size() : 0, style);
    }

protected:
    using UIArticleEditMediaTableViewCell::UIArticleEditMediaTableViewCell;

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
    // Appends to the list, which a strip given none starts here.
    void appendItem(std::shared_ptr<Item> item)
    {
        if (!m_items)
            m_items.emplace();
        m_items->push_back(std::move(item));
    }
    // Keeps a removed server item's dictionary; local items leave no trace.
    void recordRemoval(const std::optional<ns::Json>& dictionary)
    {
        if (!dictionary)
            return;
        if (!m_removed)
            m_removed.emplace();
        m_removed->push_back(*dictionary);
    }
    std::shared_ptr<Item> itemAt(std::size_t index) const { return (*m_items)[index]; }

    std::optional<Items> m_items;
    std::optional<std::vector<ns::Json>> m_removed;
};
