// The shared instance and the framework's resources as the build lays them out.
#include "server/client/PelkServer.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringsTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The test passes only when nothing earlier in this process has called shareServer, because
// shareDjangoObject must still be null before the first call. That call creates the instance and
// stores it in the global, and a second call returns the same pointer.
TEST(PelkServerShared, FirstUseLoadsTheBundleAndTheFrameworkVersion)
{
    ns::LogCapture log;
    EXPECT_EQ(shareDjangoObject, nullptr);
    const auto server = PelkServer::shareServer();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(shareDjangoObject, server);
    EXPECT_EQ(PelkServer::shareServer(), server);
    EXPECT_FALSE(server->isShareExtensionLoginNow());
    // The welcome line is counted after both calls, so a count of one shows that the second call
    // reused the instance without logging again.
    EXPECT_EQ(log.count("Welcome PelkServer.framework 1.1(3)"), 1u);

    EXPECT_FLOAT_EQ(PelkServerVersion, 1.1f);
    EXPECT_EQ(PelkServerBuildNumber, 3);
    EXPECT_DOUBLE_EQ(PelkServerVersionNumber, 1.1);
    // The version string is searched for fragments rather than compared whole, so other text
    // around them does not fail the check.
    EXPECT_NE(std::string(PelkServerVersionString).find("PROGRAM:PelkServer"), std::string::npos);
    EXPECT_NE(std::string(PelkServerVersionString).find("PROJECT:Marlowen-1.1"), std::string::npos);

    ASSERT_NE(PelkServerBundle, nullptr);
    EXPECT_TRUE(PelkServerBundle->pathForResource("logo", "png"));
    EXPECT_EQ(PelkServerBundle->localizedStringForKey("Sign up", "", "PelkServer"), "Sign up");
    // A key missing from the table comes back as itself, so this lookup cannot tell a missing
    // entry from one whose English value equals its key. The next test reads the table directly
    // for that reason.
    EXPECT_EQ(PelkServerBundle->localizedStringForKey("No such text", "", "PelkServer"), "No such text");
}

// Every text the account screens look up has its English entry, so the table stays whole.
TEST(PelkServerShared, StringsTableHoldsEveryAccountScreenText)
{
    // The dereference assumes the main bundle lists a PelkServer.bundle resource.
    const auto bundle = ns::Bundle::bundleWithPath(
        *ns::Bundle::mainBundle().pathForResource("PelkServer", "bundle"));
    ASSERT_NE(bundle, nullptr);
    const auto path = bundle->pathForResource("PelkServer", "strings");
    ASSERT_TRUE(path);
    std::ifstream file(*path);
    std::stringstream text;
    text << file.rdbuf();
    const auto table = ns::parseStringsTable(text.str());
    ASSERT_TRUE(table) << "the table parses";
    for (const std::string key : {
             "Log In", "Log in with Email", "Forgot your password?", "Privacy Policy",
             "Terms of Service",
             "By continuing, you agree to %@'s Terms of Service and acknowledge %@'s Privacy Policy.",
             "Don't have a %@ Account? %@", "Sign up",
             "Don't worry, we won't post without your permission.", "Email Address", "Password"}) {
        const auto entry = table->find(key);
        ASSERT_NE(entry, table->end()) << key;
        // Each English entry must map to exactly its own key, including the ones with %@
        // placeholders.
        EXPECT_EQ(entry->second, key);
    }
}

} // namespace
