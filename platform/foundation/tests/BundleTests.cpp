/*
 * Tests bundle lookup, localized strings, strings-table parsing and property-list reading. The
 * fixture writes a main bundle folder containing a resource bundle and a framework under a
 * temporary home. It points the main bundle at that folder through an environment variable, which
 * TearDown clears again. The last tests use fixed texts and the build tree instead of the fixture.
 */
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>

using namespace ns;

namespace {

// The %s is the bundle identifier, filled in by snprintf; the version keys are the same for every
// bundle.
const char* kInfo = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>%s</string>
	<key>CFBundleShortVersionString</key>
	<string>2.5</string>
	<key>CFBundleVersion</key>
	<string>17</string>
</dict>
</plist>
)";

void write(const std::string& path, const std::string& text)
{
    // The parent folder is made first, because writeString does not make folders here.
    FileManager::createDirectory(path.substr(0, path.rfind('/')), true);
    ASSERT_TRUE(FileManager::writeString(path, text, true)) << path;
}

// A main bundle with a resource bundle and a framework, laid out as the build lays it out.
class BundleLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = home.path() + "/share/Marlowen";
        // The buffer holds the template plus an identifier; snprintf truncates anything longer
        // instead of overflowing.
        char info[1024];
        snprintf(info, sizeof info, kInfo, "com.velmora.Marlowen");
        write(root + "/Info.plist", info);
        write(root + "/Localizable.strings", "\"Articles\" = \"Artikel\";\n");
        write(root + "/PelkServer.bundle/logo.png", "png");
        // This table mixes a block comment, a line comment, escaped quotes, a \n escape and a \U
        // escape; the second test checks that they decode.
        write(root + "/PelkServer.bundle/en.lproj/PelkServer.strings",
              "/* sign-in screen */\n\"Sign up\" = \"Register\"; // short\n\"Quote \\\"x\\\"\" = \"Line\\nTwo \\U00e9\";\n");
        snprintf(info, sizeof info, kInfo, "com.velmora.PelkArticle");
        write(root + "/Frameworks/PelkArticle.framework/Info.plist", info);
        write(root + "/Frameworks/PelkArticle.framework/Article.bundle/like.png", "png");
        // The third argument, 1, replaces any value left over, so each test sees this fixture's
        // folder.
        setenv("MARLOWEN_BUNDLE", root.c_str(), 1);
    }
    void TearDown() override { unsetenv("MARLOWEN_BUNDLE"); }
    TemporaryHome home;
    std::string root;
};

} // namespace

TEST_F(BundleLayout, FindsBundlesByPathNameAndIdentifier)
{
    Bundle& main = Bundle::mainBundle();
    EXPECT_EQ(main.bundlePath(), root);
    EXPECT_EQ(main.bundleIdentifier(), std::optional<std::string>("com.velmora.Marlowen"));

    // The resource bundle is found as a resource of the main bundle, by name and extension.
    auto serverPath = main.pathForResource("PelkServer", "bundle");
    ASSERT_TRUE(serverPath);
    auto server = Bundle::bundleWithPath(*serverPath);
    ASSERT_TRUE(server);
    EXPECT_EQ(server, Bundle::bundleWithPath(*serverPath + "/")); // one object per folder
    EXPECT_EQ(server->pathForResource("logo", "png"), std::optional<std::string>(*serverPath + "/logo.png"));
    EXPECT_EQ(server->pathForResource("missing", "png"), std::nullopt);
    // A bundle that was never written is not found.
    EXPECT_EQ(main.pathForResource("UISelectImageView", "bundle"), std::nullopt);
    EXPECT_EQ(Bundle::bundleWithPath(root + "/nothing"), nullptr);
    EXPECT_EQ(Bundle::bundleWithPath(*serverPath + "/logo.png"), nullptr); // a file is no bundle

    // Lookup by identifier finds the framework through the identifier in its own Info.plist.
    auto article = Bundle::bundleWithIdentifier("com.velmora.PelkArticle");
    ASSERT_TRUE(article);
    EXPECT_EQ(article->bundlePath(), root + "/Frameworks/PelkArticle.framework");
    // CFBundleVersion comes back as the text "17", not as a number.
    EXPECT_EQ(article->objectForInfoDictionaryKey("CFBundleVersion")->get<std::string>(), "17");
    auto buttons = article->pathForResource("Article", "bundle");
    ASSERT_TRUE(buttons);
    // A bundle nested inside the framework resolves its own resources.
    EXPECT_TRUE(Bundle::bundleWithPath(*buttons)->pathForResource("like", "png"));
    EXPECT_EQ(Bundle::bundleWithIdentifier("com.velmora.Marlowen")->bundlePath(), root);
    // An identifier that no bundle carries gives a null pointer.
    EXPECT_EQ(Bundle::bundleWithIdentifier("com.example.none"), nullptr);
}

TEST_F(BundleLayout, StringsTablesFallBackToTheValueThenTheKey)
{
    auto server = Bundle::bundleWithPath(root + "/PelkServer.bundle");
    // value is what comes back for a missing key when it is not empty; otherwise the key comes
    // back.
    struct Case {
        const char* key;
        const char* value;
        const char* table;
        std::string expected;
    } cases[] = {
        {"Sign up", "", "PelkServer", "Register"},          // in en.lproj
        {"Quote \"x\"", "", "PelkServer", "Line\nTwo é"},  // escapes
        {"Log in", "", "PelkServer", "Log in"},            // missing: the key
        {"Log in", "Anmelden", "PelkServer", "Anmelden"},  // missing with a value: the value
        {"Sign up", "", "NoSuchTable", "Sign up"},
        {"Sign up", "", "", "Sign up"},                    // Localizable, which this bundle lacks
    };
    // The key and the table are streamed into the failure message, so a failing case can be
    // identified.
    for (const auto& c : cases)
        EXPECT_EQ(server->localizedStringForKey(c.key, c.value, c.table), c.expected) << c.key << '/' << c.table;
    // The empty table name reads the main bundle's Localizable.strings.
    EXPECT_EQ(Bundle::mainBundle().localizedStringForKey("Articles", "", ""), "Artikel");
}

TEST(Bundle, MainBundleLiesBesideTheExecutableInTheBuildTree)
{
    // Without the variable, the main bundle is expected in the build tree, at the folder named by
    // the build-directory macro.
    unsetenv("MARLOWEN_BUNDLE");
    Bundle& main = Bundle::mainBundle();
    EXPECT_EQ(main.bundlePath(), PELK_BINARY_DIR "/share/Marlowen");
    EXPECT_EQ(main.bundleIdentifier(), std::optional<std::string>("com.velmora.Marlowen"));
}

TEST(StringsTable, MalformedTextKeepsWhatCameBefore)
{
    StringsTable partial;
    // The entry for "b" lacks its semicolon. The parse fails, but partial keeps only the entry
    // read before the error.
    EXPECT_FALSE(parseStringsTable("\"a\" = \"1\";\n\"b\" = \"2\"\n\"c\" = \"3\";", &partial));
    EXPECT_EQ(partial, (StringsTable{{"a", "1"}}));
    // An unterminated comment fails too, and a null output pointer is accepted.
    EXPECT_FALSE(parseStringsTable("\"a\" = \"1\"; /* open", nullptr));
    // An unquoted key and value are accepted, and a quoted string standing alone maps to itself.
    EXPECT_EQ(*parseStringsTable("\xEF\xBB\xBF plain = word;\n\"alone\";"),
              (StringsTable{{"plain", "word"}, {"alone", "alone"}}));
    // The expected table shows a pair of escapes joined into one character, and the unpaired
    // escape at the end replaced by U+FFFD.
    EXPECT_EQ(*parseStringsTable("\"k\" = \"\\UD83D\\UDE00 \\UD83D\";"), (StringsTable{{"k", "😀 \uFFFD"}}));
}

TEST(PropertyList, ReadsEveryKindAndRejectsMalformedLists)
{
    // The list holds one of each element kind, with nesting, an entity and an empty string.
    auto value = PropertyList::parse(R"(<plist version="1.0"><dict>
        <key>text</key><string>a &amp; b</string>
        <key>count</key><integer> -42 </integer>
        <key>ratio</key><real>1.5</real>
        <key>yes</key><true/><key>no</key><false/>
        <key>bytes</key><data>AAEC</data>
        <key>when</key><date>2021-03-04T05:06:07Z</date>
        <key>list</key><array><string>x</string><dict/></array>
        <key>empty</key><string></string>
    </dict></plist>)");
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["text"], "a & b");
    // White space around an integer's digits is allowed.
    EXPECT_EQ((*value)["count"], -42);
    // A real stays a floating-point number even when its value is whole.
    EXPECT_TRUE((*value)["ratio"].is_number_float());
    EXPECT_EQ((*value)["yes"], true);
    EXPECT_EQ((*value)["no"], false);
    // data is Base64 and reads as a binary value, as the expected bytes show.
    EXPECT_EQ((*value)["bytes"], Json::binary({0, 1, 2}));
    // A date is kept as its text.
    EXPECT_EQ((*value)["when"], "2021-03-04T05:06:07Z");
    EXPECT_EQ((*value)["list"], Json::array({"x", Json::object()}));
    EXPECT_EQ((*value)["empty"], "");

    // The rejected cases are: empty text, a key without a value, a value without a key, an integer
    // with trailing characters, an unclosed dict, two roots and an unknown element.
    for (const char* bad : {"", "<plist><dict><key>a</key></dict></plist>",
                            "<plist><dict><string>x</string></dict></plist>",
                            "<plist><integer>12x</integer></plist>", "<plist><dict></plist>",
                            "<plist><string>a</string><string>b</string></plist>", "<plist><set/></plist>"}) {
        std::string error;
        EXPECT_FALSE(PropertyList::parse(bad, &error)) << bad;
    }
    // A missing file gives an empty result rather than an empty dictionary.
    EXPECT_FALSE(PropertyList::dictionaryWithContentsOfFile("/nonexistent/Info.plist"));
}
