#include "platform/graphics/TextLayoutCache.h"

#include "platform/graphics/TextLayout.h"

namespace cg {

TextLayoutCache& TextLayoutCache::shared()
{
    // Enough for every label and row of a few screens; long article texts are bounded by bytes.
    static TextLayoutCache cache(2048, 16u << 20);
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
    m_order.splice(m_order.begin(), m_order, it->second);
    return it->second->second;
}

void TextLayoutCache::insert(const std::string& key, std::shared_ptr<const TextLayout> layout)
{
    if (auto it = m_map.find(key); it != m_map.end()) {
        it->second->second = std::move(layout);
        m_order.splice(m_order.begin(), m_order, it->second);
        return;
    }
    m_order.emplace_front(key, std::move(layout));
    m_map.emplace(key, m_order.begin());
    m_bytes += key.size();
    while (m_map.size() > 1 && (m_map.size() > m_capacity || m_bytes > m_byteBudget)) {
        m_bytes -= m_order.back().first.size();
        m_map.erase(m_order.back().first);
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
