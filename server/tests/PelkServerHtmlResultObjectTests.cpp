/*
 * Checks how PelkServerHtmlResultObject::initWithHtml turns a server reply into a result object.
 * Absent or empty text gives no object at all. A JSON object is read as an envelope: its error,
 * result and more_url members set success, errString, resultString, resultsArray and
 * moreResultsURL. Any other reply still gives an object, marked failed and carrying the parser's
 * message.
 */
#include "server/client/PelkServerHtmlResultObject.h"

#include <gtest/gtest.h>

namespace {

// An absent reply and an empty one both give a null pointer, not a failed object, so callers must
// check for null before use.
TEST(PelkServerHtmlResultObject, NoTextOrEmptyTextGivesNoObject)
{
    EXPECT_EQ(PelkServerHtmlResultObject::initWithHtml(std::nullopt), nullptr);
    EXPECT_EQ(PelkServerHtmlResultObject::initWithHtml(std::string()), nullptr);
}

// One row per reply, holding what each accessor should report; std::nullopt means the accessor
// reports nothing.
struct EnvelopeCase {
    const char* reply;
    bool success;
    std::optional<std::string> errString;
    std::optional<std::string> resultString;
    std::optional<std::string> moreResultsURL;
};

TEST(PelkServerHtmlResultObject, ReadsTheEnvelope)
{
    // Rules traced by the rows: any "error" member makes success false even beside a result, and a
    // JSON null error reads as "<null>". An empty more_url gives no URL. A list result gives no
    // resultString. Numbers and booleans become text, with true giving "1". An empty object counts
    // as success.
    const EnvelopeCase cases[] = {
        {R"({"result":"3 likes"})", true, std::nullopt, "3 likes", std::nullopt},
        {R"({"error":"no such user","result":"x"})", false, "no such user", "x", std::nullopt},
        {R"({"error":null})", false, "<null>", std::nullopt, std::nullopt},
        {R"({"result":[],"more_url":""})", true, std::nullopt, std::nullopt, std::nullopt},
        {R"({"result":[1],"more_url":"/article/articles_json.html?page=2"})", true, std::nullopt,
         std::nullopt, "/article/articles_json.html?page=2"},
        {R"({"result":7})", true, std::nullopt, "7", std::nullopt},
        {R"({"result":true})", true, std::nullopt, "1", std::nullopt},
        {R"({"more_url":null})", true, std::nullopt, std::nullopt, std::nullopt},
        {R"({})", true, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto object = PelkServerHtmlResultObject::initWithHtml(std::string(c.reply));
        ASSERT_TRUE(object) << c.reply;
        EXPECT_EQ(object->success(), c.success) << c.reply;
        EXPECT_EQ(object->errString(), c.errString) << c.reply;
        EXPECT_EQ(object->resultString(), c.resultString) << c.reply;
        EXPECT_EQ(object->moreResultsURL(), c.moreResultsURL) << c.reply;
    }
}

// A list result is kept as the parsed JSON array, with its order and members intact, rather than
// as text.
TEST(PelkServerHtmlResultObject, ResultListIsKeptAsJson)
{
    const auto object = PelkServerHtmlResultObject::initWithHtml(
        std::string(R"({"result":[{"id":1,"title":"A"},{"id":2}]})"));
    ASSERT_TRUE(object && object->resultsArray());
    ASSERT_TRUE(object->resultsArray()->is_array());
    EXPECT_EQ(object->resultsArray()->size(), 2u);
    EXPECT_EQ((*object->resultsArray())[0]["title"], "A");
}

// HTML is not JSON, an array and a bare string are JSON but not an object, and the last reply is
// cut short. Each must still give an object whose error begins with the fixed prefix.
TEST(PelkServerHtmlResultObject, UnparsableRepliesFailWithTheParserText)
{
    for (const std::string reply : {"<html>Server Error</html>", "[1,2]", "\"text\"", "{\"a\":"}) {
        const auto object = PelkServerHtmlResultObject::initWithHtml(reply);
        ASSERT_TRUE(object) << reply;
        EXPECT_FALSE(object->success()) << reply;
        ASSERT_TRUE(object->errString()) << reply;
        EXPECT_EQ(object->errString()->rfind("Received json error:", 0), 0u) << reply;
        // Longer than the prefix, because the parser's own message follows it.
        EXPECT_GT(object->errString()->size(), std::string("Received json error:").size());
        EXPECT_FALSE(object->resultsArray()) << reply;
        EXPECT_FALSE(object->moreResultsURL()) << reply;
    }
}

} // namespace
