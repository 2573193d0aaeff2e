#include "platform/graphics/TextLayout.h"
#include "platform/graphics/TextLayoutCache.h"

#include <gtest/gtest.h>

using namespace cg;

TEST(TextLayoutCache, EvictsTheLeastRecentlyUsedByCountAndBytes)
{
    auto layout = TextLayout::make("x", {}, {});
    TextLayoutCache byCount(2, 1 << 20);
    byCount.insert("a", layout);
    byCount.insert("b", layout);
    EXPECT_TRUE(byCount.find("a"));  // "a" is now the most recent
    byCount.insert("c", layout);
    EXPECT_FALSE(byCount.find("b"));
    EXPECT_TRUE(byCount.find("a"));
    EXPECT_TRUE(byCount.find("c"));
    EXPECT_EQ(byCount.size(), 2u);

    TextLayoutCache byBytes(100, 10);
    byBytes.insert("12345", layout);
    byBytes.insert("67890", layout);
    byBytes.insert("abc", layout);
    EXPECT_FALSE(byBytes.find("12345"));
    EXPECT_TRUE(byBytes.find("67890"));
    // One entry larger than the budget is still kept, alone.
    byBytes.insert(std::string(50, 'z'), layout);
    EXPECT_EQ(byBytes.size(), 1u);
    EXPECT_EQ(byBytes.hits(), 1u);
    EXPECT_EQ(byBytes.misses(), 1u);
}

TEST(TextLayoutCache, KeepsTextsUpToOneMebibyteAndLaysOutLongerOnesForTheirHolderAlone)
{
    // A title in one line costs a few lines whatever its length, so only the limit is measured.
    TextLayoutOptions options{.width = 300, .numberOfLines = 1, .lineBreakMode = LineBreakMode::byTruncatingTail};
    TextLayout::clearCache();
    struct Case {
        std::size_t bytes;
        bool cached;
    } cases[] = {{std::size_t(1) << 20, true}, {(std::size_t(1) << 20) + 1, false}};
    for (const auto& c : cases) {
        std::string text(c.bytes, 'w');
        auto first = TextLayout::make(text, {}, options);
        auto second = TextLayout::make(text, {}, options);
        EXPECT_EQ(first == second, c.cached) << c.bytes << " bytes";
        EXPECT_EQ(first->text().string().size(), c.bytes);
    }
    TextLayout::clearCache();
}
