#include "platform/foundation/Base64.h"
#include "platform/foundation/MD5.h"
#include "platform/foundation/Regex.h"

#include <gtest/gtest.h>

using namespace ns;

TEST(MD5, DigestsInBothCases)
{
    EXPECT_EQ(md5HexLower(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5HexLower("Pelk"), "799a9a6683f4e5fa1c4a95bfc3dc5d6d");
    EXPECT_EQ(md5HexUpper("匿名"), "1A75C1C87A35D5D504E2DCC3A7BB6D58"); // UTF-8 bytes
    EXPECT_EQ(md5("abc").size(), 16u);
    EXPECT_EQ(hexString(Bytes{0x00, 0x0a, 0xff}), "000aff");
    EXPECT_EQ(hexString(Bytes{0x00, 0x0a, 0xff}, true), "000AFF");
}

TEST(Base64, SkipsCharactersOutsideTheAlphabet)
{
    const Bytes expected{0, 1, 2, 250, 251, 252, 253};
    struct Case {
        const char* text;
        std::optional<Bytes> bytes;
    } cases[] = {
        {"AAEC+vv8/Q==", expected},
        {"AAEC\r\n+vv8\n/Q==", expected},
        {" AA*EC+v v8/Q== ", expected},
        {"", Bytes{}},
        {"QQ==", Bytes{'A'}},
        {"QUI=", Bytes{'A', 'B'}},
        {"QQ", std::nullopt},      // unpadded: the length is not a multiple of four
        {"QQ=A", std::nullopt},    // padding inside
        {"Q===", std::nullopt},    // too much padding
        {"AAEC+vv8/Q", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base64DecodeIgnoringUnknownCharacters(c.text), c.bytes) << c.text;
}

TEST(Regex, MatchesTheWholeTextOnly)
{
    const std::string email = "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}";
    struct Case {
        std::optional<std::string> text;
        bool matches;
    } cases[] = {
        {"ann.lee@example.com", true},
        {"ANN+1@mail.example.info", true},
        {"ann@example.travel", false}, // five letters at the end
        {"1398.a4f.17", false},
        {" ann@example.com", false},   // nothing is trimmed
        {"ann@example.com x", false},
        {"ännä@example.com", false},   // letters outside ASCII
        {"", false},
        {std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesWhole(c.text, email), c.matches) << c.text.value_or("<none>");
}
