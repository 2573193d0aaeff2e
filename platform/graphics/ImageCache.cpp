/*
 * An LRU cache of pictures with a byte budget: m_order holds the entries, most recently used
 * first; m_entries maps each key to its node in m_order; m_cost is the sum of the entries' costs.
 * find moves a hit to the front. insert adds at the front, and trim then drops entries from the
 * back until m_cost fits m_budget. Every public change asserts the main thread.
 */
#include "platform/graphics/ImageCache.h"

#include "platform/foundation/MainThreadCheck.h"

namespace cg {

ImageCache& ImageCache::shared()
{
    // A function-local static, built on the first call with the default budget.
    static ImageCache cache;
    return cache;
}

ImageCache::ImageCache(std::size_t budgetBytes) : m_budget(budgetBytes) {}

std::size_t ImageCache::costOf(const Image& image)
{
    return image.heldBytes();
}

std::string ImageCache::keyFor(const std::string& source, int width, int height)
{
    return source + "#" + std::to_string(width) + "x" + std::to_string(height);
}

std::shared_ptr<Image> ImageCache::find(const std::string& key)
{
    NS_REQUIRE_MAIN_THREAD();
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return nullptr;
    // splice relinks the node without invalidating the iterator kept in m_entries, so the map
    // needs no update.
    m_order.splice(m_order.begin(), m_order, found->second);
    return found->second->image;
}

void ImageCache::insert(const std::string& key, std::shared_ptr<Image> image)
{
    NS_REQUIRE_MAIN_THREAD();
    // Removing first keeps m_cost right when a key is replaced; a null or over-budget picture
    // still drops the old entry.
    remove(key);
    if (!image)
        return;
    const std::size_t cost = costOf(*image);
    // Such a picture would make trim evict everything and then itself.
    if (cost > m_budget)
        return;
    m_order.push_front(Entry{key, std::move(image), cost});
    m_entries.emplace(key, m_order.begin());
    m_cost += cost;
    trim();
}

void ImageCache::remove(const std::string& key)
{
    NS_REQUIRE_MAIN_THREAD();
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return;
    m_cost -= found->second->cost;
    m_order.erase(found->second);
    m_entries.erase(found);
}

void ImageCache::removeAll()
{
    NS_REQUIRE_MAIN_THREAD();
    m_entries.clear();
    m_order.clear();
    m_cost = 0;
}

void ImageCache::setBudget(std::size_t budgetBytes)
{
    NS_REQUIRE_MAIN_THREAD();
    m_budget = budgetBytes;
    trim();
}

void ImageCache::trim()
{
    while (m_cost > m_budget && !m_order.empty()) {
        // The back of m_order is the least recently used entry; its key is erased from the map
        // before pop_back destroys the entry holding that key.
        const Entry& last = m_order.back();
        m_cost -= last.cost;
        m_entries.erase(last.key);
        m_order.pop_back();
    }
}

}
