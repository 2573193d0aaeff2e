// Articles end to end: the list pages.
#include "E2EClient.h"

#include "server/client/PelkServerHtmlResultObject.h"

#include <set>

namespace {

class E2EArticles : public E2ETest {};

TEST_F(E2EArticles, ThePagesOfTheListReachEveryArticle)
{
    std::set<long long> ids;
    std::optional<std::string> next = "/article/articles_json.html";
    int pages = 0;
    for (; next && !next->empty() && pages < 20; ++pages) {
        const auto reply = e2eGet(*next);
        ASSERT_TRUE(reply.answered && reply.result) << *next << ": " << reply.error.value_or("");
        const auto page = PelkServerHtmlResultObject::initWithHtml(reply.result);
        ASSERT_TRUE(page && page->success()) << *next << ": " << *reply.result;
        ASSERT_TRUE(page->resultsArray() && page->resultsArray()->is_array());
        const auto& rows = *page->resultsArray();
        next = page->moreResultsURL();
        if (next && !next->empty()) {
            EXPECT_EQ(rows.size(), 10u) << "a page before the last is full";
            EXPECT_EQ(*next, "/article/articles_json.html?page=" + std::to_string(pages + 2));
        }
        for (const auto& row : rows) {
            ASSERT_TRUE(row.contains("id") && row.contains("title")) << row.dump();
            ids.insert(ns::jsonIntegerValue(row["id"]));
        }
    }
    EXPECT_TRUE(!next || next->empty()) << "the walk ends on a last page";
    // Articles made meanwhile by other tests only push older ones to later pages, so none of
    // the 36 seeded ones can be missed.
    EXPECT_GE(ids.size(), 36u);
    EXPECT_GE(pages, 4);
}

} // namespace
