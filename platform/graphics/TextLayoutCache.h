#pragma once
// The LRU cache of text layouts behind TextLayout::make(), bounded by count and by bytes: each
// entry costs its key and what its layout holds, so laid-out text cannot pile up. Main thread.

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace cg {

class TextLayout;

class TextLayoutCache {
public:
    static TextLayoutCache& shared();
    // At most `capacity` layouts and about `byteBudget` bytes of keys and of the layouts' own
    // `cost`; the most recent entry is kept even when alone it is over the budget.
    TextLayoutCache(std::size_t capacity, std::size_t byteBudget) : m_capacity(capacity), m_byteBudget(byteBudget) {}

    std::shared_ptr<const TextLayout> find(const std::string& key);
    void insert(const std::string& key, std::shared_ptr<const TextLayout> layout, std::size_t cost = 0);
    void clear();

    std::size_t size() const { return m_map.size(); }
    std::size_t bytes() const { return m_bytes; }
    std::size_t hits() const { return m_hits; }
    std::size_t misses() const { return m_misses; }

private:
    struct Entry {
        std::string key;
        std::shared_ptr<const TextLayout> layout;
        std::size_t cost;
    };
    std::size_t m_capacity;
    std::size_t m_byteBudget;
    std::size_t m_bytes = 0;
    std::list<Entry> m_order;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> m_map;
    std::size_t m_hits = 0;
    std::size_t m_misses = 0;
};

}
