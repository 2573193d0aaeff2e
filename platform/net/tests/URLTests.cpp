/*
 * Checks URL parsing. Text that is not an absolute address yields no value. Characters an address
 * does not allow are percent-encoded while valid escapes stay, and the scheme is lowercased.
 * Components and file URLs come out as expected.
 */
#include "platform/net/URL.h"

#include <gtest/gtest.h>

using ns::URL;

TEST(URL, TextThatIsNoAddressGivesNone)
{
    for (const char* text : {"", "abc", "/path/only", "http://", "https:///x", "http:host", "1http://a",
             "http://a:port/", "http://a b/", "http://a:70000/", ":nothing"})
        EXPECT_FALSE(URL::parse(text)) << text;
}

TEST(URL, EncodesWhatAnAddressDoesNotAllowAndKeepsValidEscapes)
{
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        {"http://example.com/a b", "http://example.com/a%20b"},
        {"HTTP://Example.com/x", "http://Example.com/x"},
        {"http://h/caf\xC3\xA9?q=\xC3\xA9", "http://h/caf%C3%A9?q=%C3%A9"},
        {"http://h/%41%zz%", "http://h/%41%25zz%25"},
        {"http://h/a?b=c d#f#g", "http://h/a?b=c%20d#f%23g"},
        {"http://h/<>\"{}|\\^`", "http://h/%3C%3E%22%7B%7D%7C%5C%5E%60"},
        {"http://h/\t\r\n", "http://h/%09%0D%0A"},
        {"http://u ser@h:8080/p", "http://u%20ser@h:8080/p"},
        {"http://[::1]:80/x", "http://[::1]:80/x"},
        {"https://h/!$&'()*+,;=:@/?", "https://h/!$&'()*+,;=:@/?"},
        {"mailto:a b@c", "mailto:a%20b@c"},
    };
    for (const auto& c : cases) {
        auto url = URL::parse(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->absoluteString(), c.expected) << c.text;
    }
}

TEST(URL, Components)
{
    auto url = URL::parse("https://user@[::1]:8443/a/b?x=1#top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->host(), "::1");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->path(), "/a/b");
    EXPECT_EQ(url->query(), "x=1");
    auto plain = URL::parse("http://example.com");
    EXPECT_EQ(plain->host(), "example.com");
    EXPECT_EQ(plain->port(), std::nullopt);
    EXPECT_EQ(plain->path(), "");
    EXPECT_EQ(plain->query(), std::nullopt);
    // In a file path, "#" and "?" are encoded, because otherwise they would start a fragment or
    // query.
    EXPECT_EQ(URL::fileURL("/tmp/a b#?.mp4").absoluteString(), "file:///tmp/a%20b%23%3F.mp4");
    EXPECT_TRUE(URL::fileURL("/x").isFileURL());
}
