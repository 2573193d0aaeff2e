/*
 * Checks the free functions that read numbers and flags out of text, and those that count, cut and
 * search text by UTF-16 units. The numeric test runs one table through integerValue, doubleValue
 * and boolValue, so each text is checked under all three readings.
 */
#include "platform/foundation/Text.h"
#include "platform/foundation/TextNumbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace ns;

TEST(TextNumbers, ReadingsTable)
{
    struct Case {
        const char* text;
        long long integer;
        double number;
        // Expected boolValue: the table gives true for YES, yes and true, and for text whose
        // leading integer is nonzero, such as "007"; it gives false for "0" and "0.5".
        bool flag;
    } cases[] = {
        {"", 0, 0, false},
        {"42", 42, 42, true},
        {"  \t\n-17xyz", -17, -17, true},
        {"+8", 8, 8, true},
        {"12abc", 12, 12, true},
        {"3.75", 3, 3.75, true},
        {"-.5e1x", 0, -5, false},
        {"2e", 2, 2, true},
        {"1e3", 1, 1000, true},
        {"abc12", 0, 0, false},
        {"- 3", 0, 0, false},
        {"0", 0, 0, false},
        {"007", 7, 7, true},
        {"YES", 0, 0, true},
        {"yes", 0, 0, true},
        {"true", 0, 0, true},
        {"NO", 0, 0, false},
        {"false", 0, 0, false},
        {"0.5", 0, 0.5, false}, // the flag reads only up to the point
        {"99999999999999999999", LLONG_MAX, 1e20, true},
        {"-99999999999999999999", LLONG_MIN, -1e20, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(integerValue(c.text), c.integer) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(doubleValue(c.text), c.number) << '"' << c.text << '"';
        EXPECT_EQ(boolValue(c.text), c.flag) << '"' << c.text << '"';
    }
    // intValue clamps to INT_MAX instead of wrapping the wider reading of 99999999999.
    EXPECT_EQ(intValue("99999999999"), INT_MAX);
    EXPECT_FLOAT_EQ(floatValue("12abc"), 12.0f);
    // Overflow past the range of double reads as infinity, not as zero.
    EXPECT_TRUE(std::isinf(doubleValue("1e999")));
}

TEST(TextNumbers, DecimalPointDoesNotFollowTheUsersLocale)
{
    // A comma locale must not change how "2.5" reads; the C.UTF-8 fallback keeps the test
    // meaningful where no other locale is installed.
    setlocale(LC_NUMERIC, "");
    EXPECT_DOUBLE_EQ(doubleValue("2.5"), 2.5);
    // Restores the C numeric locale so that later tests in the same process read numbers as
    // before.
    setlocale(LC_NUMERIC, "C");
}

TEST(Text, UTF16LengthsAndCuts)
{
    const std::string text = "aé😀中"; // 1 + 1 + 2 + 1 units
    EXPECT_EQ(utf16Length(text), 5u);
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(substringToIndex(text, 2), "aé");
    EXPECT_EQ(substringFromIndex(text, 2), "😀中");
    EXPECT_EQ(substringFromIndex(text, 4), "中");
    // An index past the end clamps to the end instead of failing.
    EXPECT_EQ(substringFromIndex(text, 99), "");
    EXPECT_EQ(substringToIndex(text, 99), text);
    // An index inside the surrogate pair moves back to the pair's start.
    EXPECT_EQ(substringToIndex(text, 3), "aé");
    // Read as location 1 and length 3: é takes one unit and the emoji two, so the cut lands just
    // after the pair.
    EXPECT_EQ(substringWithRange(text, 1, 3), "é😀");
    // The result is a UTF-16 offset: x plus the two units of the emoji gives 3, not the byte
    // offset 5.
    EXPECT_EQ(rangeOfString("x😀articleID=7", "articleID="), std::optional<size_t>(3));
    EXPECT_EQ(rangeOfString("abc", "z"), std::nullopt);
    // An empty needle counts as not found.
    EXPECT_EQ(rangeOfString("abc", ""), std::nullopt);
}

TEST(Text, UTF8ValidityAndCase)
{
    EXPECT_TRUE(isValidUTF8("匿名用户"));
    EXPECT_FALSE(isValidUTF8("\xff\xfe"));
    EXPECT_FALSE(isValidUTF8("\xe4\xb8")); // cut in the middle of a character
    EXPECT_EQ(stringFromUTF8(Bytes{0x68, 0x69}), std::optional<std::string>("hi"));
    EXPECT_EQ(stringFromUTF8(Bytes{0xC3}), std::nullopt);
    EXPECT_EQ(lowercaseString("ÉCOLE Http"), "école http");
    // Uppercasing can lengthen text: ß becomes SS.
    EXPECT_EQ(uppercaseString("straße"), "STRASSE");
    EXPECT_TRUE(hasPrefixIgnoringCase("HTTP://192.168.0.1", "http://192"));
    EXPECT_FALSE(hasPrefixIgnoringCase("htt", "http"));
    EXPECT_EQ(replacingOccurrences("a\r\nb\r\n", "\r\n", "\n"), "a\nb\n");
    EXPECT_EQ(replacingOccurrences("a/b", "/", ""), "ab");
}
