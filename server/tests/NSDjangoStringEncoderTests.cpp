/*
 * Checks NSDjangoStringEncoder's two percent-encoders, first against a table of named inputs and
 * then against every ASCII code. In the table, encoder() and formEncoder() agree on every row
 * except the carriage-return and line-feed rows, which only encoder() escapes. Bytes outside ASCII
 * are escaped one byte at a time, so a four-byte character becomes four "%XX" groups. Other
 * controls and DEL pass through unchanged. A parameterised suite runs each row through both
 * functions, and a plain test covers a missing input. The code sweep then fixes both reserved sets
 * exactly.
 */
#include "server/client/NSDjangoStringEncoder.h"

#include <gtest/gtest.h>

namespace {

// One table row: the text to encode and what each encoder must return for it. `name` becomes the
// gtest case name after the rewriting in the instantiation below.
struct EncoderCase {
    const char* name;
    std::string input;
    std::string query; // encoder()
    std::string form;  // formEncoder()
};

// The "plus never becomes a space" row shows that '+' is escaped as %2B, and '=', '/' and '?' are
// escaped too. The row for control bytes builds its strings with an explicit length of 3.
const EncoderCase encoderCases[] = {
    {"space and ampersand", "a b&c", "a%20b%26c", "a%20b%26c"},
    {"tab stays raw", "tab\there", "tab\there", "tab\there"},
    {"accented letter as UTF-8 bytes", "Caf\xC3\xA9", "Caf%C3%A9", "Caf%C3%A9"},
    {"line feed only in queries", "line1\nline2", "line1%0Aline2", "line1\nline2"},
    {"carriage return only in queries", "a\rb", "a%0Db", "a\rb"},
    {"plus never becomes a space", "p+ss=w/rd?", "p%2Bss%3Dw%2Frd%3F", "p%2Bss%3Dw%2Frd%3F"},
    {"at sign", "user@example.com", "user%40example.com", "user%40example.com"},
    {"unreserved punctuation passes", "-._~", "-._~", "-._~"},
    {"other controls and DEL pass", std::string("\x01\x1F\x7F", 3), std::string("\x01\x1F\x7F", 3),
     std::string("\x01\x1F\x7F", 3)},
    {"four-byte character", "\xF0\x9F\x98\x80", "%F0%9F%98%80", "%F0%9F%98%80"},
    {"empty text", "", "", ""},
};

class EncoderTable : public testing::TestWithParam<EncoderCase> {};

TEST_P(EncoderTable, EncodesOverItsReservedSet)
{
    const auto& c = GetParam();
    EXPECT_EQ(NSDjangoStringEncoder::encoder(c.input), c.query);
    EXPECT_EQ(NSDjangoStringEncoder::formEncoder(c.input), c.form);
}

// gtest accepts only letters, digits and '_' in parameter names, so every other character becomes
// '_'. For example, "space and ampersand" becomes "space_and_ampersand". The row names differ
// after this rewriting, which gtest also requires.
INSTANTIATE_TEST_SUITE_P(Cases, EncoderTable, testing::ValuesIn(encoderCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(NSDjangoStringEncoder, NoTextGivesEmptyText)
{
    // encoder() takes an optional; a missing text gives the same empty result as the empty-text
    // row.
    EXPECT_EQ(NSDjangoStringEncoder::encoder(std::nullopt), "");
}

// Exactly the 29 (form) and 31 (query) ASCII codes are escaped, each as upper-case "%XX".
TEST(NSDjangoStringEncoder, ReservedSetsAreExact)
{
    // These are the 29 characters escaped by both encoders. The query set adds '\r' and '\n',
    // giving 31.
    const std::string formSet = " !\"#$%&'()*+,/:;<=>?@[\\]^`{|}";
    int formCount = 0, queryCount = 0;
    for (int code = 0; code < 128; ++code) {
        const std::string one(1, static_cast<char>(code));
        char escaped[4];
        // Turns the code into its upper-case escape. For example, code 32 gives "%20". The buffer
        // of 4 holds the three characters plus the terminator.
        snprintf(escaped, sizeof escaped, "%%%02X", code);
        const bool inForm = formSet.find(static_cast<char>(code)) != std::string::npos;
        const bool inQuery = inForm || code == '\r' || code == '\n';
        // Streaming `code` names the failing character in the failure message.
        EXPECT_EQ(NSDjangoStringEncoder::formEncoder(one), inForm ? escaped : one) << code;
        EXPECT_EQ(NSDjangoStringEncoder::encoder(one), inQuery ? escaped : one) << code;
        // Adding a bool counts 1 for true, so the totals equal the sizes of the two sets.
        formCount += inForm;
        queryCount += inQuery;
    }
    EXPECT_EQ(formCount, 29);
    EXPECT_EQ(queryCount, 31);
}

} // namespace
