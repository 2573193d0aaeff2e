#include "platform/foundation/Json.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(*JSONSerialization::JSONObjectWithData("42", nullptr, true), Json(42));
}

TEST(Json, DescriptionReadsLikeThePlatformsLogText)
{
    auto value = JSONSerialization::JSONObjectWithData(
        R"({"id":42,"name":"Ann Lee","ok":true,"none":null,"tags":["a b","x"],"rate":0.1,"sub":{"k":""}})");
    ASSERT_TRUE(value);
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
    EXPECT_EQ(description(Json("plain text")), "plain text");
    EXPECT_EQ(description(Json::array()), "(\n)");
}

TEST(Json, NumberAndTextReadings)
{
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
