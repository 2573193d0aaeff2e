/*
 * Tests the JSON layer. Parsing keeps each kind of value apart, including unsigned integers past
 * the signed range, and failures return none plus an error text. description renders values in the
 * platform's log style, and the number and text readers convert loosely. Nesting depth is capped
 * both when parsing and when describing; the nested helper builds the deeply bracketed texts for
 * those tests.
 */
#include "platform/foundation/Json.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ns;

TEST(Json, KeepsEveryKindApart)
{
    auto value = JSONSerialization::JSONObjectWithData(
        R"({"o":{},"l":[],"t":"42","i":42,"f":42.5,"b":true,"n":null,"big":18446744073709551615})");
    ASSERT_TRUE(value);
    EXPECT_TRUE((*value)["o"].is_object());
    EXPECT_TRUE((*value)["l"].is_array());
    EXPECT_TRUE((*value)["t"].is_string());
    EXPECT_TRUE((*value)["i"].is_number_integer());
    EXPECT_TRUE((*value)["f"].is_number_float());
    EXPECT_TRUE((*value)["b"].is_boolean());
    EXPECT_TRUE((*value)["n"].is_null());
    EXPECT_TRUE((*value)["big"].is_number_unsigned());
    // A null member is present, which a missing one is not.
    EXPECT_NE(jsonMember(*value, "n"), nullptr);
    EXPECT_EQ(jsonMember(*value, "missing"), nullptr);
}

TEST(Json, FailuresGiveNoneAndAnErrorText)
{
    // fragments allows a top-level value that is neither an object nor a list. The invalid UTF-8
    // case sets it, so the bad bytes, not the value's kind, cause the failure.
    struct Case {
        const char* text;
        bool fragments;
    } cases[] = {
        {"", false}, {"{", false}, {"{\"a\":1} x", false}, {"[1,]", false},
        {"\"\xff\"", true}, // invalid UTF-8 inside a text
        {"42", false},      // a bare number is a fragment
        {"<html>", false},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(JSONSerialization::JSONObjectWithData(c.text, &error, c.fragments)) << c.text;
        EXPECT_FALSE(error.empty()) << c.text;
    }
    // With fragments allowed, the bare number 42 parses.
    EXPECT_EQ(*JSONSerialization::JSONObjectWithData("42", nullptr, true), Json(42));
}

TEST(Json, DescriptionReadsLikeThePlatformsLogText)
{
    auto value = JSONSerialization::JSONObjectWithData(
        R"({"id":42,"name":"Ann Lee","ok":true,"none":null,"tags":["a b","x"],"rate":0.1,"sub":{"k":""}})");
    ASSERT_TRUE(value);
    // Keys come out sorted. Texts holding a space or empty are quoted, while x stays bare. Null
    // prints as the quoted <null> and true as 1. Lists use parentheses, and each level indents
    // four spaces.
    EXPECT_EQ(description(*value),
              "{\n"
              "    id = 42;\n"
              "    name = \"Ann Lee\";\n"
              "    none = \"<null>\";\n"
              "    ok = 1;\n"
              "    rate = 0.1;\n"
              "    sub = {\n"
              "        k = \"\";\n"
              "    };\n"
              "    tags = (\n"
              "        \"a b\",\n"
              "        x\n"
              "    );\n"
              "}");
    // A top-level text prints without quotes. An empty list prints an opening and a closing
    // parenthesis on separate lines.
    EXPECT_EQ(description(Json("plain text")), "plain text");
    EXPECT_EQ(description(Json::array()), "(\n)");
}

TEST(Json, NumberAndTextReadings)
{
    // Integer reading truncates 2.9 to 2, maps true to 1, and reads the leading number of a text
    // after spaces, so " 17abc" gives 17. Text without a number, null and objects give 0 and
    // false. Text reading prints numbers and booleans and gives none for null and objects.
    struct Case {
        Json value;
        long long integer;
        bool flag;
        std::optional<std::string> text;
    } cases[] = {
        {Json(42), 42, true, "42"},
        {Json(2.9), 2, true, "2.9"},
        {Json(true), 1, true, "1"},
        {Json(false), 0, false, "0"},
        {Json(" 17abc"), 17, true, " 17abc"},
        {Json("no"), 0, false, "no"},
        {Json(nullptr), 0, false, std::nullopt},
        {Json::object(), 0, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsonIntegerValue(c.value), c.integer) << c.value.dump();
        EXPECT_EQ(jsonBoolValue(c.value), c.flag) << c.value.dump();
        EXPECT_EQ(jsonStringValue(c.value), c.text) << c.value.dump();
    }
}

namespace {

// Writes depth copies of open, then inner, then depth copies of close; nested(2, "[", "]") is
// "[[]]". reserve sizes the text once, since it can reach millions of characters.
std::string nested(int depth, const char* open, const char* close, const std::string& inner = "")
{
    std::string text;
    text.reserve(depth * (std::strlen(open) + std::strlen(close)) + inner.size());
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

} // namespace

// Nesting the size of a hostile reply (100,000 objects, 1,000,000 lists) overflowed the stack
// in every recursive copy of the parsed value; it is refused as a parse failure instead, and
// only brackets outside texts count.
TEST(Json, NestingDeeperThanTheLimitIsAParseFailure)
{
    // The object case wraps an innermost {} in limit-1 objects, giving limit levels. The list case
    // uses limit brackets, and one bracket more fails.
    const int limit = JSONSerialization::maximumDepth;
    struct Case {
        const char* name;
        std::string text;
        bool parses;
    };
    // The last two cases put brackets inside a string, one after an escaped quote, to show that
    // the depth count skips string contents.
    const Case cases[] = {
        {"objects at the limit", nested(limit - 1, "{\"a\":", "}", "{}"), true},
        {"lists at the limit", nested(limit, "[", "]"), true},
        {"one list past the limit", nested(limit + 1, "[", "]"), false},
        {"100,000 objects", nested(99999, "{\"a\":", "}", "{}"), false},
        {"1,000,000 lists", nested(1000000, "[", "]"), false},
        {"deep inside a member", "{\"devices\":" + nested(200000, "[", "]") + "}", false},
        {"brackets inside a text", "[\"" + nested(1000, "[{", "}]") + "\"]", true},
        {"an escaped quote does not end the text", "[\"\\\"" + nested(1000, "[", "]") + "\"]", true},
    };
    for (const Case& c : cases) {
        std::string error;
        auto value = JSONSerialization::JSONObjectWithData(c.text, &error);
        EXPECT_EQ(value.has_value(), c.parses) << c.name;
        if (!c.parses) {
            // The error of each refused case mentions nesting, which tells it apart from other
            // parse failures.
            EXPECT_NE(error.find("nested"), std::string::npos) << c.name << ": " << error;
        } else if (value) {
            EXPECT_EQ(Json(*value), *value) << c.name; // a copy and a comparison recurse
        }
    }
}

// A value built in code may be deeper than any parsed one: its description stops at the limit,
// so neither the stack nor the indentation grows with the depth.
TEST(Json, DescriptionOfADeepValueIsBounded)
{
    // Each step adds an object holding a list and moves into that list, so about 400,000 levels
    // are built without parsing.
    Json root = Json::array();
    Json* at = &root;
    for (int i = 0; i < 200000; ++i) {
        at->push_back(Json::object({{"k", Json::array()}}));
        at = &(*at)[0]["k"];
    }
    const std::string text = description(root);
    // Levels past the limit print as (...), and the whole text stays under 64 KiB.
    EXPECT_NE(text.find("(...)"), std::string::npos);
    EXPECT_LT(text.size(), 64u * 1024);
}
