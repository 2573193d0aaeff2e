/*
 * Keeps the shared layout cache as a recency list that owns the entries and a map from key to list
 * node. find moves a hit to the front, and insert adds or replaces an entry at the front and then
 * drops entries from the back until both the count and the byte limits hold. The list and the map
 * must always change together.
 */
#include "platform/graphics/TextLayoutCache.h"

#include "platform/graphics/TextLayout.h"

namespace cg {

TextLayoutCache& TextLayoutCache::shared()
{
    // Enough for every label and row of a few screens; long article texts are bounded by bytes.
    static TextLayoutCache cache(2048, 24u << 20);
    return cache;
}

std::shared_ptr<const TextLayout> TextLayoutCache::find(const std::string& key)
{
    auto it = m_map.find(key);
    if (it == m_map.end()) {
        ++m_misses;
        return nullptr;
    }
    ++m_hits;
    // splice relinks the node in place, so the iterator stored in the map stays valid.
    m_order.splice(m_order.begin(), m_order, it->second);
    return it->second->layout;
}

void TextLayoutCache::insert(const std::string& key, std::shared_ptr<const TextLayout> layout, std::size_t cost)
{
    cost += key.size();
    if (auto it = m_map.find(key); it != m_map.end()) {
        // Subtracting the old cost before adding the new one keeps the unsigned total from
        // wrapping.
        m_bytes = m_bytes - it->second->cost + cost;
        it->second->layout = std::move(layout);
        it->second->cost = cost;
        m_order.splice(m_order.begin(), m_order, it->second);
    } else {
        m_order.push_front({key, std::move(layout), cost});
        m_map.emplace(key, m_order.begin());
        m_bytes += cost;
    }
    // The size above one guard stops eviction at the newest entry, so a single oversized layout
    // still stays cached.
    while (m_map.size() > 1 && (m_map.size() > m_capacity || m_bytes > m_byteBudget)) {
        m_bytes -= m_order.back().cost;
        m_map.erase(m_order.back().key);
        m_order.pop_back();
    }
}

void TextLayoutCache::clear()
{
    m_map.clear();
    m_order.clear();
    m_bytes = 0;
}

}
