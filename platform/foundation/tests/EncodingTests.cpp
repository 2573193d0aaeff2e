/*
 * Tests the hashing, hex, Base64 and whole-text regular expression helpers against tables of
 * inputs. MD5 digests are compared with known values in lower and upper hex. The Base64 decoder
 * drops characters outside its alphabet but still demands correct padding. matchesWhole must cover
 * the entire text, including texts of a million characters and texts with an embedded NUL.
 */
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
    // md5 returns the raw 16-byte digest that the hex forms encode.
    EXPECT_EQ(md5("abc").size(), 16u);
    // hexString writes two digits per byte, keeping the leading zero, in lower case unless the
    // second argument is true.
    EXPECT_EQ(hexString(Bytes{0x00, 0x0a, 0xff}), "000aff");
    EXPECT_EQ(hexString(Bytes{0x00, 0x0a, 0xff}, true), "000AFF");
}

TEST(Base64, SkipsCharactersOutsideTheAlphabet)
{
    const Bytes expected{0, 1, 2, 250, 251, 252, 253};
    // The first three inputs are the same seven bytes with line breaks, spaces or an asterisk
    // added. They decode alike because unknown characters are dropped before the length and
    // padding are checked. For example, " AA*EC+v v8/Q== " leaves twelve characters. The last case
    // leaves ten characters, which is not a multiple of four.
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
    // The top-level part must have two to four ASCII letters, and matchesWhole anchors the pattern
    // at both ends of the text.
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
    // A missing text never matches.
    for (const auto& c : cases)
        EXPECT_EQ(matchesWhole(c.text, email), c.matches) << c.text.value_or("<none>");
}

TEST(Regex, AnswersForTextsOfAMillionCharacters)
{
    // A recursive engine overflows the stack on these; the answers must be the short texts'.
    const std::string email = "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}";
    const std::string million(1000000, 'a');
    std::string dotted;
    // dotted is "b." 500,000 times, a million characters, giving the domain half a million
    // dot-separated pieces.
    for (int i = 0; i < 500000; ++i)
        dotted += "b.";
    struct Case {
        const char* what;
        std::string text;
        bool matches;
    } cases[] = {
        {"long name", million + "@example.com", true},
        {"no at sign", million, false},
        {"long dotted domain", "x@" + dotted + "com", true},
        {"dotted domain without an ending", "x@" + dotted, false},
        {"long tail after the address", "x@example.com " + million, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesWhole(c.text, email), c.matches) << c.what;
}

TEST(Regex, TheMatchCoversTheWholeTextWhateverTheFirstAlternativeFound)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"ab|abc", "abc", true},   // the first alternative stops short; the second covers all
        {"a|b", "ab", false},
        {"a+", "aaa\n", false},    // no line end slips through at the end
        {"[0-9]{2}", "12", true},
        {"x\\.y", "x.y", true},
        {"x\\.y", "xzy", false},
    };
    // The C texts are turned into std::string here; the NUL case below needs the constructor that
    // takes an explicit length.
    for (const auto& c : cases)
        EXPECT_EQ(matchesWhole(std::string(c.text), c.pattern), c.matches) << c.pattern << " / " << c.text;
    EXPECT_TRUE(matchesWhole(std::string("a\0b", 3), "a\\x00b")) << "the text's length, not its first NUL, ends it";
}
