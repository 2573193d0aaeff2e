/*
 * Exercises a picture cache keyed by string that keeps total cost within a budget and evicts the
 * entry used longest ago. Both insert and find count as use, and setBudget evicts at once. Cost is
 * measured per picture by costOf, and the tests check count and cost after each insert,
 * replacement, removal and budget change.
 */
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCache.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a side x side picture with every RGBA channel set to 200.
std::shared_ptr<cg::Image> picture(int side)
{
    std::vector<std::uint8_t> rgba(std::size_t(side) * side * 4, 200);
    return cg::Image::imageWithCGImage(cg::Bitmap::fromRGBA(side, side, rgba.data()));
}

}

TEST(ImageCache, KeepsThePicturesUsedLastWithinItsBudget)
{
    // A 10 x 10 picture costs at least its 400 RGBA bytes.
    const std::size_t one = cg::ImageCache::costOf(*picture(10));
    ASSERT_GE(one, 400u);
    cg::ImageCache cache(3 * one);
    cache.insert("a", picture(10));
    cache.insert("b", picture(10));
    cache.insert("c", picture(10));
    ASSERT_NE(cache.find("a"), nullptr); // a is now used last, b least
    // The fourth picture exceeds the budget of three, so b, the least recently used, is evicted.
    cache.insert("d", picture(10));
    EXPECT_EQ(cache.find("b"), nullptr);
    EXPECT_NE(cache.find("a"), nullptr);
    EXPECT_NE(cache.find("c"), nullptr);
    EXPECT_NE(cache.find("d"), nullptr);
    EXPECT_EQ(cache.cost(), 3 * one);

    // A picture held elsewhere outlives its entry; the cache only stops counting it.
    auto held = cache.find("a");
    // Shrinking the budget evicts at once, down to a single entry.
    cache.setBudget(one);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.cost(), one);
    EXPECT_NE(held->CGImage(), nullptr);
}

TEST(ImageCache, ReplacingRemovingAndOversizedPicturesKeepTheCountRight)
{
    const std::size_t small = cg::ImageCache::costOf(*picture(10));
    cg::ImageCache cache(4 * small);
    cache.insert("a", picture(10));
    // Inserting under an existing key replaces the picture without counting it twice.
    cache.insert("a", picture(10));
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.cost(), small);
    // A picture costing more than the whole budget is not stored, and the entries already held
    // stay.
    cache.insert("huge", picture(40)); // 16 times one: more than the whole budget
    EXPECT_EQ(cache.find("huge"), nullptr);
    EXPECT_NE(cache.find("a"), nullptr);
    cache.remove("a");
    // Removing a key that was never inserted changes nothing.
    cache.remove("never");
    EXPECT_EQ(cache.cost(), 0u);
    cache.insert("b", picture(10));
    cache.removeAll();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.cost(), 0u);
    // Keys join the path and the pixel size as path#WxH.
    EXPECT_EQ(cg::ImageCache::keyFor("/a.jpg", 216, 160), "/a.jpg#216x160");
}
