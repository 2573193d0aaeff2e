// Address building and the verification digest, without the network.
#include "server/client/PelkServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// One table row: the scheme flag and port set on the server, the path handed to buildURL, and the
// address expected back, where nullopt means no address.
struct AddressCase {
    bool https;
    std::int64_t port;
    std::optional<std::string> path;
    std::optional<std::string> address;
};

// Ports 80 and 443 are left out whatever the scheme, as the https-on-80 and http-on-443 rows show,
// while other ports follow the host; a path gains one leading slash only when it lacks one and is
// otherwise kept raw, spaces and query included.
TEST(PelkServerBuildURL, Table)
{
    const AddressCase cases[] = {
        {false, 80, std::nullopt, std::nullopt},
        {false, 80, "", "http://site.test"},
        {false, 80, "pelk/iam", "http://site.test/pelk/iam"},
        {false, 80, "/pelk/iam", "http://site.test/pelk/iam"},
        {true, 80, "pelk/iam", "https://site.test/pelk/iam"},
        {true, 443, "/a?b=c d", "https://site.test/a?b=c d"},
        {false, 443, "pelk/iam", "http://site.test/pelk/iam"},
        {false, 8080, "pelk/iam", "http://site.test:8080/pelk/iam"},
        {true, 8443, "", "https://site.test:8443"},
        // Full addresses: "http" in any case at the start of 8 characters or more.
        {false, 8080, "HTTPS://other.test/x", "HTTPS://other.test/x"},
        {false, 8080, "http://o", "http://o"},
        {false, 8080, "httpabcd", "httpabcd"},
        // Too short to be full addresses: these are paths.
        {false, 80, "http", "http://site.test/http"},
        {false, 80, "https", "http://site.test/https"},
        {false, 80, "http://", "http://site.test/http://"},
        // Eight characters counted as the platform counts them, not as bytes.
        {false, 80, "http\xC3\xA9\xC3\xA9\xC3\xA9", "http://site.test/http\xC3\xA9\xC3\xA9\xC3\xA9"},
    };
    // One server serves every row, so each row sets both the scheme and the port before building.
    PelkServer server;
    server.setServer("site.test");
    for (const auto& c : cases) {
        server.setRequestHttps(c.https);
        server.setPort(c.port);
        EXPECT_EQ(server.buildURL(c.path), c.address) << c.path.value_or("(none)") << " " << c.port;
    }
}

// Without setServer no host is known, so a path cannot become an address, but a full address needs
// no host and comes back unchanged.
TEST(PelkServerBuildURL, NoHostGivesNoAddressForPathsOnly)
{
    PelkServer server;
    EXPECT_EQ(server.buildURL("pelk/iam"), std::nullopt);
    EXPECT_EQ(server.buildURL("https://site.test/x"), "https://site.test/x");
}

// makeVerify takes off one leading slash, appends the key and digests that with makePassword, so
// "pelk/iam" and "/pelk/iam" both digest "pelk/iamabcd" and share one 32-character uppercase
// value.
TEST(PelkServerDigest, VectorsWithKeyAbcd)
{
    PelkServer server;
    server.setVerifyAppendKey("abcd");
    const std::pair<std::string, std::string> cases[] = {
        {"pelk/iam", "33ABC90425E627B17F415B95D87547BA"},
        {"/pelk/iam", "33ABC90425E627B17F415B95D87547BA"},
        {"/article/articles_json.html", "94C1732921B4D346E5BFB10C9640792E"},
        {"article/image_update?id=5&value=0", "4159A943655068A59B32A406DC85506D"},
        {"/article/json_add_comment.html?id=42", "778F818378D66861EDAC46A512E6FDB7"},
        {"https://example.org/article/articles_json.html?page=2", "7ED461E1EEF8B8F3CDB0F2D331C55FBC"},
    };
    for (const auto& [path, digest] : cases)
        EXPECT_EQ(server.makeVerify(path), digest) << path;
    // Only one leading "/" goes: "//pelk/iam" signs "/pelk/iam".
    EXPECT_EQ(server.makeVerify("//pelk/iam"), server.makePassword("/pelk/iamabcd"));
    EXPECT_EQ(server.makePassword("001234.abc"), "5849638CBE4168102FD2610A611B52C4");
    // Empty input still gives a full 32-character digest, not an empty string.
    EXPECT_EQ(server.makePassword(""), "D495655882F9D46F63A4F23FEACB0C09");
}

TEST(PelkServerInit, Defaults)
{
    // The constructor reads this variable, as the next test shows, so it is cleared first to get
    // the built-in key.
    unsetenv("PELK_VERIFY_KEY");
    PelkServer server;
    EXPECT_EQ(server.port(), 80);
    EXPECT_FALSE(server.requestHttps());
    EXPECT_FALSE(server.isDevelopmentToken());
    EXPECT_FALSE(server.isShareExtensionLoginNow());
    EXPECT_EQ(server.server(), std::nullopt);
    EXPECT_EQ(server.userAgent(), "Pelk WebKit");
    EXPECT_EQ(server.verifyAppendKey(), "Qz7m");
    EXPECT_EQ(server.currentUser(), nullptr);
    EXPECT_EQ(server.bundleIdentifierForToken(), "com.velmora.Marlowen");
}

TEST(PelkServerInit, VerifyKeyFromTheEnvironment)
{
    setenv("PELK_VERIFY_KEY", "w9Xy", 1);
    PelkServer server;
    EXPECT_EQ(server.verifyAppendKey(), "w9Xy");
    // An empty value counts as none: a server built now falls back to the built-in key.
    setenv("PELK_VERIFY_KEY", "", 1);
    EXPECT_EQ(PelkServer().verifyAppendKey(), "Qz7m");
    // Cleared again so later tests in this process build servers with the built-in key.
    unsetenv("PELK_VERIFY_KEY");
}

} // namespace
