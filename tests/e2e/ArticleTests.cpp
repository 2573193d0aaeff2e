// Articles end to end: the list pages, a revalidated image and an upload.
#include "E2EClient.h"

#include "platform/foundation/Clock.h"
#include "server/cache/PelkCache.h"
#include "server/client/PelkServerHtmlResultObject.h"

#include <set>

namespace {

// E2ETest's SetUp skips each test here when Django is missing, and fails it when the site would
// not start.
class E2EArticles : public E2ETest {};

TEST_F(E2EArticles, ThePagesOfTheListReachEveryArticle)
{
    // A set, so an article that shows up on two pages counts once; the cap of 20 pages ends the
    // walk if the next links ever loop.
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
        // next is read before the rows are checked, so the full-page check covers each page except
        // the last: a page followed by another must hold exactly 10 rows and point on with an
        // after= cursor.
        next = page->moreResultsURL();
        if (next && !next->empty()) {
            EXPECT_EQ(rows.size(), 10u) << "a page before the last is full";
            EXPECT_TRUE(next->rfind("/article/articles_json.html?after=", 0) == 0) << *next;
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
    // At 10 rows a page, the 36 seeded articles need at least 4 pages (10 + 10 + 10 + 6).
    EXPECT_GE(pages, 4);
}

// None when there is no reply or it is not a JSON object; an error object from the site is still
// an object and comes back as it is.
std::optional<ns::Json> fullArticle(long long id)
{
    auto reply = e2eGet("/article/article_" + std::to_string(id) + "_json.html");
    auto json = reply.json();
    if (!json || !json->is_object())
        return std::nullopt;
    return json;
}

// The address of an image of a seeded article (a topic no test writes to).
std::optional<std::string> seededImageAddress()
{
    // Travel articles are taken in list order; those with no images are passed over, and none with
    // an image gives nullopt.
    const auto page = PelkServerHtmlResultObject::initWithHtml(e2eGet("/article/articles_json.html?topic=travel").result);
    if (!page || !page->resultsArray() || !page->resultsArray()->is_array())
        return std::nullopt;
    for (const auto& row : *page->resultsArray()) {
        auto article = fullArticle(ns::jsonIntegerValue(row["id"]));
        if (article && article->contains("images") && !(*article)["images"].empty())
            return (*article)["images"][0].value("image", "");
    }
    return std::nullopt;
}

// Puts the real clock back when the test ends, also when an ASSERT returns early, so later tests
// do not run at the faked time.
struct ClockGuard {
    ~ClockGuard() { ns::Clock::reset(); }
};

TEST_F(E2EArticles, AStaleImageIsRevalidatedWith304AndKeptAsItWas)
{
    const auto address = seededImageAddress();
    ASSERT_TRUE(address && !address->empty());
    auto& cache = PelkCache::sharePelkCache();

    const auto first = e2eCachedGet(*address);
    ASSERT_TRUE(first.answered);
    // returned is what request handed back at once; with nothing cached it is none, and the bytes
    // come only through the handler, marked updated.
    EXPECT_FALSE(first.returned) << "nothing cached yet";
    ASSERT_TRUE(first.data) << first.error.value_or("");
    EXPECT_TRUE(first.updated);
    ASSERT_GE(first.data->size(), 2u);
    EXPECT_EQ((*first.data)[0], 0xFF) << "a JPEG";
    EXPECT_EQ((*first.data)[1], 0xD8);
    const auto entry = cache.loadDataForKey(*address);
    EXPECT_TRUE(entry.etag() && !entry.etag()->empty());
    EXPECT_TRUE(entry.modified() && !entry.modified()->empty());
    // cacheSeconds is an absolute expiry compared with the clock, so a value above now means the
    // copy is fresh.
    EXPECT_GT(static_cast<double>(entry.cacheSeconds()), ns::Clock::now()) << "max-age makes it fresh";

    // Within max-age the cached bytes come back at once, and the handler gets neither data nor an
    // error.
    const auto fresh = e2eCachedGet(*address);
    EXPECT_EQ(fresh.returned, first.data);
    EXPECT_FALSE(fresh.data);
    EXPECT_FALSE(fresh.error);

    // Past the expiry: the stale copy comes at once and a conditional GET asks the site.
    ClockGuard guard;
    // Fixing the clock 60 seconds past the stored expiry makes the copy stale without waiting: an
    // expiry of 1000 gives a clock fixed at 1060.
    const double later = static_cast<double>(entry.cacheSeconds()) + 60;
    ns::Clock::setForTesting([later] { return later; });
    const auto stale = e2eCachedGet(*address);
    ASSERT_TRUE(stale.answered);
    EXPECT_EQ(stale.returned, first.data);
    EXPECT_FALSE(stale.data) << "304: no body, the cached one stands";
    EXPECT_FALSE(stale.updated);
    EXPECT_FALSE(stale.error) << stale.error.value_or("");
    // A 304 leaves the entry as it was: still stale, so the next request asks again.
    const auto refreshed = cache.loadDataForKey(*address);
    EXPECT_EQ(refreshed.cacheSeconds(), entry.cacheSeconds());
    EXPECT_EQ(refreshed.etag(), entry.etag());
    EXPECT_EQ(refreshed.data(), first.data);
}

TEST_F(E2EArticles, AnArticleMadeByFormGetsAnImageByMultipartUpload)
{
    e2eSignUp(e2eUniqueEmail("upload"), "secret-upload");
    // The text holds an ampersand, a percent sign, a non-ASCII letter and a newline, and each must
    // come back unchanged through the form encoding of postURL.
    const std::string title = "E2E upload", text = "Fish & chips, 100% ü\nsecond line";
    const auto made = e2ePost("/article/update_article_json.html", {{"title", title}, {"text", text}});
    auto created = made.json();
    ASSERT_TRUE(created && created->contains("id")) << made.result.value_or(made.error.value_or(""));
    const auto id = ns::jsonIntegerValue((*created)["id"]);
    EXPECT_EQ(created->value("title", ""), title);
    EXPECT_EQ(created->value("text", ""), text);

    const auto jpeg = e2ePicture(320, 240, false);
    const std::string caption = "A caption: ü & more";
    // The part named image.jpg carries the JPEG bytes and the part named text carries the caption,
    // both going to the new article's id.
    const auto uploaded = e2eUpload("article/image_update?article_id=" + std::to_string(id) + "&value=0",
        {{"image.jpg", jpeg}, {"text", caption}});
    auto record = uploaded.json();
    ASSERT_TRUE(record && record->contains("result")) << uploaded.result.value_or(uploaded.error.value_or(""));

    const auto article = fullArticle(id);
    ASSERT_TRUE(article);
    // Exactly one image, because the article was made without any just before the upload.
    ASSERT_EQ((*article)["images"].size(), 1u) << article->dump();
    const auto& image = (*article)["images"][0];
    EXPECT_EQ(image.value("text", ""), caption);
    EXPECT_EQ(ns::jsonIntegerValue(image["image_width"]), 320);
    EXPECT_EQ(ns::jsonIntegerValue(image["image_height"]), 240);
    const auto download = e2eCachedGet(image.value("image", ""));
    // The image address stored in the article is fetched through the cache, and its bytes must
    // equal the encoded picture.
    EXPECT_EQ(download.data, jpeg) << "the picture arrives byte for byte";
}

} // namespace
