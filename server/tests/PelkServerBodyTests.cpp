/*
 * Checks the bodies PelkServerBody builds: form joins key=value pairs in key order with only
 * values percent-encoded, and multipart writes one part per map entry in key order, each opened
 * and closed by its own delimiter. Byte data and files become file parts whose key must read
 * name.type, text becomes a plain part, and other JSON kinds are dropped with a log line. A bad
 * data key fails the whole body; an unreadable file drops only its part.
 */
#include "server/client/PelkServerBody.h"

#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

std::string text(const ns::Bytes& data)
{
    return std::string(data.begin(), data.end());
}

ns::Bytes bytes(const std::string& s)
{
    return ns::Bytes(s.begin(), s.end());
}

const std::string open = "\r\n--TolmevardPostRequest\r\n";
// Every part ends with this closing delimiter, not only the last, so a body of n parts holds n of
// them.
const std::string close = "\r\n--TolmevardPostRequest--\r\n";
const std::string type = "Content-Type:application/octet-stream\r\n"
                         "Content-Transfer-Encoding: binary\r\n\r\n";

TEST(PelkServerBodyForm, PairsSortedByKeyWithEncodedValues)
{
    // In byte order "a=key" comes before "text" and "title"; in values "=" becomes %3D, space %20,
    // "&" %26 and the two bytes of é %C3%A9.
    const PelkServerFields fields = {
        {"title", "a b&c"}, {"text", "tab\there\nCaf\xC3\xA9"}, {"a=key", "x=y"}};
    // Keys are written as given; values over the form set (LF and tab stay raw).
    EXPECT_EQ(PelkServerBody::form(fields), "a=key=x%3Dy&text=tab\there\nCaf%C3%A9&title=a%20b%26c");
    EXPECT_EQ(PelkServerBody::form({}), "");
    EXPECT_EQ(PelkServerBody::form({{"k", ""}}), "k=");
}

TEST(PelkServerBodyMultipart, DataAndTextPartsByteForByte)
{
    // The length is given because the literal holds a NUL; the CR LF and "--" inside show part
    // bytes are copied without escaping.
    const std::string jpeg("\xFF\xD8\r\n--\0\xFF", 8);
    const PelkServerParts parts = {
        {"image.jpg", bytes(jpeg)}, {"text", std::string("Hi")}};
    const auto body = PelkServerBody::multipart(parts);
    ASSERT_TRUE(body);
    const std::string expected =
        open + "Content-Disposition: form-data; name=\"image\"; filename=\"image.jpg\"\r\n" + type
        + jpeg + close
        + open + "Content-Disposition: form-data; name=\"text\";\r\n" + type + "Hi" + close;
    EXPECT_EQ(text(*body), expected);
    // Every part closes: two parts, two closing delimiters.
    const std::string s = text(*body);
    size_t closes = 0;
    for (size_t at = s.find(close); at != std::string::npos; at = s.find(close, at + 1))
        ++closes;
    EXPECT_EQ(closes, 2u);
}

TEST(PelkServerBodyMultipart, NamesFromTheKey)
{
    struct Case {
        std::string key;
        bool data;
        std::string disposition;
    };
    // A data key splits at its first dot, so "clip.tar.gz" is named "clip" with the whole key as
    // filename; a text key is the name as it stands, dot and all, with no filename.
    const Case cases[] = {
        {"clip.tar.gz", true, "name=\"clip\"; filename=\"clip.tar.gz\"\r\n"},
        {"a.b", true, "name=\"a\"; filename=\"a.b\"\r\n"},
        {"caption.text", false, "name=\"caption.text\";\r\n"},
        {"photo", false, "name=\"photo\";\r\n"},
    };
    for (const auto& c : cases) {
        PelkServerParts parts;
        if (c.data)
            parts[c.key] = bytes("X");
        else
            parts[c.key] = std::string("X");
        const auto body = PelkServerBody::multipart(parts);
        ASSERT_TRUE(body) << c.key;
        EXPECT_EQ(text(*body),
                  open + "Content-Disposition: form-data; " + c.disposition + type + "X" + close)
            << c.key;
    }
}

TEST(PelkServerBodyMultipart, DataKeyWithoutNameDotTypeGivesNoBody)
{
    // "photo" has no dot and ".jpg" has nothing before it; either fails the whole body although
    // the text part "a" is fine, and the line is logged once per call.
    for (const std::string key : {"photo", ".jpg"}) {
        ns::LogCapture log;
        const PelkServerParts parts = {{"a", std::string("first")}, {key, bytes("X")}};
        EXPECT_FALSE(PelkServerBody::multipart(parts)) << key;
        EXPECT_EQ(log.count("NSData class must set an name.type as key, abc.jpg, bcd.mp4 etc."), 1u);
    }
}

TEST(PelkServerBodyMultipart, OtherKindsAreSkippedAndJsonTextIsText)
{
    ns::LogCapture log;
    // The number and the null are each skipped with one log line, hence two; only the JSON string
    // becomes a part.
    const PelkServerParts parts = {{"count", ns::Json(5)},
                                   {"none", ns::Json(nullptr)},
                                   {"note", ns::Json("ok")}};
    const auto body = PelkServerBody::multipart(parts);
    ASSERT_TRUE(body);
    EXPECT_EQ(text(*body), open + "Content-Disposition: form-data; name=\"note\";\r\n" + type + "ok" + close);
    EXPECT_EQ(log.count("Need Debug for other type."), 2u);
}

TEST(PelkServerBodyMultipart, EmptyDictionaryGivesEmptyBody)
{
    const auto body = PelkServerBody::multipart({});
    // An empty map gives a body that exists but is empty, unlike the nullopt of a bad key.
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->empty());
}

TEST(PelkServerBodyMultipart, SingleDataPartTakesNamesAsGiven)
{
    EXPECT_EQ(text(PelkServerBody::dataPart(bytes("PNG"), "face.png", "face")),
              open + "Content-Disposition: form-data; name=\"face\"; filename=\"face.png\"\r\n" + type
                  + "PNG" + close);
    EXPECT_EQ(PelkServerBody::multipartContentType(),
              "multipart/form-data; boundary=TolmevardPostRequest");
}

// A file given by its path is read into the body as the same bytes as data would be; one that
// cannot be read leaves only its own part out.
TEST(PelkServerBodyMultipart, FileIsReadIntoTheBodyAsItsDataWouldBe)
{
    const auto folder = std::filesystem::temp_directory_path() / ("body-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Holds NUL bytes and the closing delimiter text itself, which the body must carry unchanged.
    const std::string binary("\0\xFF\r\n--TolmevardPostRequest--\r\n\x01", 32);
    struct Case {
        const char* name;
        std::optional<std::string> content; // none: no such file
    };
    const Case cases[] = {
        {"binary", binary},
        {"empty", std::string()},
        {"large", std::string(3u << 20, 'v')},
        {"missing", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto path = (folder / c.name).string();
        if (c.content)
            std::ofstream(path, std::ios::binary) << *c.content;
        // The data map leaves the video out when the file is missing, so equal bodies mean an
        // unreadable file drops just its part; an empty file still gives a part with no bytes.
        const PelkServerParts fromFile = {{"video.mp4", PelkServerFile {path}}, {"text", std::string("Hi")}};
        PelkServerParts fromData = {{"text", std::string("Hi")}};
        if (c.content)
            fromData["video.mp4"] = bytes(*c.content);
        const auto body = PelkServerBody::multipart(fromFile);
        ASSERT_TRUE(body) << c.name;
        EXPECT_TRUE(*body == *PelkServerBody::multipart(fromData)) << c.name;
    }
    // A folder is no file; its key is still checked as any data key's.
    EXPECT_EQ(text(*PelkServerBody::multipart({{"dir.bin", PelkServerFile {folder.string()}}})), "");
    ns::LogCapture log;
    EXPECT_FALSE(PelkServerBody::multipart({{"movie", PelkServerFile {folder.string()}}}));
    EXPECT_EQ(log.count("NSData class must set an name.type as key, abc.jpg, bcd.mp4 etc."), 1u);
    std::filesystem::remove_all(folder);
}

} // namespace
