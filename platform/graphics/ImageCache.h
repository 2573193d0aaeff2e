#pragma once
// The program's one cache of decoded pictures, with a byte budget. A picture is decoded at the
// size it is drawn and kept here under a key that names its source and that size; a row, tile
// or screen holds what it shows and drops it when it goes, and the cache keeps the pictures
// used last within its budget, so scrolling back finds them without decoding again, and
// memory holds what is drawn, not what was ever shown. Main thread only: decodes happen on
// workers (ns::WorkOwner) and their results are put in here on the main queue.

#include "platform/graphics/Image.h"

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace cg {

class ImageCache {
public:
    static constexpr std::size_t defaultBudget = 96u << 20;
    // The program's cache.
    static ImageCache& shared();

    explicit ImageCache(std::size_t budgetBytes = defaultBudget);

    // The picture under `key`, now the most recently used; nullptr when none.
    std::shared_ptr<Image> find(const std::string& key);
    // Keeps `image` under `key` (replacing what was there), then lets go of the least recently
    // used until the cache fits its budget. A picture larger than the whole budget is not kept.
    void insert(const std::string& key, std::shared_ptr<Image> image);
    void remove(const std::string& key);
    void removeAll();

    std::size_t cost() const { return m_cost; }
    std::size_t budget() const { return m_budget; }
    std::size_t count() const { return m_entries.size(); }
    void setBudget(std::size_t budgetBytes);

    // The bytes a picture's pixels take.
    static std::size_t costOf(const Image& image);
    // A key for the picture of `source` decoded to fit `width` x `height` pixels.
    static std::string keyFor(const std::string& source, int width, int height);

private:
    struct Entry {
        std::string key;
        std::shared_ptr<Image> image;
        std::size_t cost;
    };
    void trim();

    std::size_t m_budget;
    std::size_t m_cost = 0;
    std::list<Entry> m_order; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> m_entries;
};

}
