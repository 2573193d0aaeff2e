// The record readers against a full article shaped like the development site's reply.
#include "article/NSArticleRecord.h"

#include <gtest/gtest.h>

namespace {

// A full article as the site sends it, with the nulls and gaps a reader must survive.
const char* fullArticleText = R"({
  "id": 42, "title": "Spring walk", "text": "First line\r\nSecond line", "topic": "travel",
  "auth_id": 7, "auth_name": null, "liked": 3, "comment": 2, "open_comment": true,
  "modifie_date": "2026-03-04 05:06:07", "url": "http://127.0.0.1:8000/article/42.html",
  "show_html": false,
  "images": [{"id": 5, "thumbnail": "http://127.0.0.1:8000/media/t.jpg",
              "image": "http://127.0.0.1:8000/media/i.jpg", "image_width": 1024.7,
              "image_height": 768, "text": ""}],
  "files": [{"id": 9, "file": "http://127.0.0.1:8000/media/my notes.pdf", "filename": "my notes.pdf",
             "size": 5368709120, "text": "notes"}],
  "mp3s": null,
  "comments": [{"id": 1, "auth_id": 8, "auth_name": "Ann", "date": "2026-03-04 05:00:00", "text": "Nice"},
               {"id": 2, "auth_id": 9, "date": "2026-03-04 05:01:00", "text": "Agreed"}]
})";

// Parses the shared article text. A parse failure is recorded as a failed expectation and yields
// an empty Json, so the test's own checks still run and report.
ns::Json fullArticle()
{
    auto parsed = NSArticleRecord::fullArticleFromText(std::string(fullArticleText));
    EXPECT_TRUE(parsed.has_value());
    return parsed.value_or(ns::Json());
}

TEST(NSArticleRecord, ReadsEveryKindOfFieldOfTheFullArticle)
{
    ns::Json article = fullArticle();
    // idString gives the numeric id 42 as the decimal text "42", and articlePath builds the JSON
    // page path from that text.
    EXPECT_EQ(NSArticleRecord::idString(article), "42");
    EXPECT_EQ(NSArticleRecord::articlePath(*NSArticleRecord::idString(article)), "/article/article_42_json.html");
    EXPECT_EQ(NSArticleRecord::stringForKey(article, "text"), "First line\r\nSecond line");
    // The numeric auth_id 7 is read back as the text "7".
    EXPECT_EQ(NSArticleRecord::authorID(article), "7");
    EXPECT_EQ(NSArticleRecord::integerForKey(article, "liked"), 3);
    EXPECT_TRUE(NSArticleRecord::boolForKey(article, "open_comment"));
    EXPECT_FALSE(NSArticleRecord::boolForKey(article, "show_html"));
    ASSERT_TRUE(NSArticleRecord::address(article));
    EXPECT_EQ(NSArticleRecord::address(article)->absoluteString(), "http://127.0.0.1:8000/article/42.html");

    ns::Json image = NSArticleRecord::arrayForKey(article, "images").at(0);
    // The fractional 1024.7 is read as a double, without rounding.
    EXPECT_DOUBLE_EQ(NSArticleRecord::doubleForKey(image, "image_width"), 1024.7);
    EXPECT_EQ(NSArticleRecord::stringForKey(image, "text"), "");
    // Sizes beyond 32 bits stay whole.
    ns::Json file = NSArticleRecord::arrayForKey(article, "files").at(0);
    EXPECT_EQ(NSArticleRecord::integerForKey(file, "size"), 5368709120LL);
}

TEST(NSArticleRecord, MissingAndNullKeysReadAsEmptyValues)
{
    ns::Json article = fullArticle();
    // auth_name is null in the article and missing in the second comment.
    EXPECT_EQ(NSArticleRecord::stringForKey(article, "auth_name"), "");
    // The optional reader tells null apart by giving no value, where stringForKey gives an empty
    // string.
    EXPECT_EQ(NSArticleRecord::optionalStringForKey(article, "auth_name"), std::nullopt);
    ns::Json second = NSArticleRecord::arrayForKey(article, "comments").at(1);
    EXPECT_EQ(NSArticleRecord::stringForKey(second, "auth_name"), "");

    // "videos" missing, "mp3s" null: both are empty sections.
    EXPECT_TRUE(NSArticleRecord::arrayForKey(article, "videos").is_array());
    // arrayForKey returns an array, empty for a missing key, a null, a non-list value or a
    // non-object record, so callers can iterate without checking.
    EXPECT_TRUE(NSArticleRecord::arrayForKey(article, "videos").empty());
    EXPECT_TRUE(NSArticleRecord::arrayForKey(article, "mp3s").empty());
    // A key that holds no list is no list either.
    EXPECT_TRUE(NSArticleRecord::arrayForKey(article, "title").empty());

    // Missing numbers read as 0 and missing booleans as false.
    EXPECT_EQ(NSArticleRecord::integerForKey(article, "missing"), 0);
    EXPECT_DOUBLE_EQ(NSArticleRecord::doubleForKey(article, "missing"), 0);
    EXPECT_FALSE(NSArticleRecord::boolForKey(article, "missing"));
    // A record without auth_id gives the text "0", not an absent value.
    EXPECT_EQ(NSArticleRecord::authorID(ns::Json::object()), "0");
}

TEST(NSArticleRecord, RecordsThatAreNotObjectsReadAsEmpty)
{
    // null, an array, a string and a number are each tried as the whole record.
    for (const ns::Json& record : {ns::Json(), ns::Json::array({1, 2}), ns::Json("text"), ns::Json(5)}) {
        SCOPED_TRACE(record.dump());
        EXPECT_EQ(NSArticleRecord::stringForKey(record, "title"), "");
        EXPECT_EQ(NSArticleRecord::idString(record), std::nullopt);
        EXPECT_TRUE(NSArticleRecord::arrayForKey(record, "images").empty());
        EXPECT_FALSE(NSArticleRecord::address(record));
    }
}

TEST(NSArticleRecord, IdentifiersCompareByTheirDecimalText)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {R"({"id": 42})", R"({"id": 42})", true},
        {R"({"id": 42})", R"({"id": "42"})", true},
        {R"({"id": 42})", R"({"id": 43})", false},
        {R"({"id": 42})", R"({})", false},
        {R"({})", R"({})", false}, // two records without an id are not the same article
        {R"({"id": null})", R"({"id": null})", false},
    };
    // sameID compares the decimal text of the ids, so the number 42 equals the string "42". A
    // missing or null id on either side never matches, even against another missing id.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(NSArticleRecord::sameID(ns::Json::parse(c.a), ns::Json::parse(c.b)), c.same);
    }
}

TEST(NSArticleRecord, ShareAddressNeedsAWholeAddress)
{
    struct Case {
        const char* record;
        bool address;
    } cases[] = {
        {R"({"url": "https://example.org/article/1.html"})", true},
        {R"({})", false},
        {R"({"url": null})", false},
        {R"({"url": ""})", false},
        {R"({"url": "not an address"})", false},
        {R"({"url": "http://"})", false},
        {R"({"url": 12})", false},
    };
    // Only a complete address string gives a value. Missing, null, empty, non-address, host-less
    // and numeric url values all give none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(NSArticleRecord::address(ns::Json::parse(c.record)).has_value(), c.address);
    }
}

TEST(NSArticleRecord, AnIdOfAnOpenedLinkStaysInItsPathSegment)
{
    struct Case {
        const char* id;
        const char* path;
    } cases[] = {
        {"42", "/article/article_42_json.html"},
        {"7&x=1", "/article/article_7%26x%3D1_json.html"},
        {"1/../../pelk/update?nickName=x#", "/article/article_1%2F..%2F..%2Fpelk%2Fupdate%3FnickName%3Dx%23_json.html"},
    };
    // The id is percent-encoded into one path segment: &, =, /, ?, and # become %26, %3D, %2F, %3F
    // and %23. A slash or query in the id therefore cannot leave /article/article_..._json.html.
    for (const Case& c : cases)
        EXPECT_EQ(NSArticleRecord::articlePath(c.id), c.path);
}

TEST(NSArticleRecord, AReplyThatIsNotJSONGivesNoArticle)
{
    // No reply, an HTML error page and truncated JSON must each give no article.
    EXPECT_FALSE(NSArticleRecord::fullArticleFromText(std::nullopt));
    EXPECT_FALSE(NSArticleRecord::fullArticleFromText(std::string("<html>Server Error</html>")));
    EXPECT_FALSE(NSArticleRecord::fullArticleFromText(std::string(R"({"id": 1)")));
}

} // namespace
