// The server address setting: the default, the addresses it takes and those it refuses.
#include "app/NSServerAddress.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Only lowercase "http" and "https" are taken. A missing port becomes 80 or 443, and ports outside
// 1 to 65535 are refused. A lone trailing "/" passes, but any path, query or user part is refused,
// and an IPv6 host keeps its brackets.
TEST(NSServerAddress, ParsesAddressesAndRefusesTheRest)
{
    struct Case {
        const char* text;
        std::optional<NSServerAddress> expected;
    };
    for (const auto& [text, expected] : std::vector<Case> {
             {"http://127.0.0.1:8000", NSServerAddress {"127.0.0.1", 8000, false}},
             {"http://127.0.0.1:8000/", NSServerAddress {"127.0.0.1", 8000, false}},
             {"http://localhost", NSServerAddress {"localhost", 80, false}},
             {"https://www.example.org", NSServerAddress {"www.example.org", 443, true}},
             {"https://site.example:8443", NSServerAddress {"site.example", 8443, true}},
             {"http://[::1]:8000", NSServerAddress {"[::1]", 8000, false}},
             {"127.0.0.1:8000", std::nullopt},
             {"ftp://host", std::nullopt},
             {"HTTP://host", std::nullopt},
             {"http://", std::nullopt},
             {"http://:8000", std::nullopt},
             {"http://host:", std::nullopt},
             {"http://host:0", std::nullopt},
             {"http://host:65536", std::nullopt},
             {"http://host:80a", std::nullopt},
             {"http://host/path", std::nullopt},
             {"http://host?x=1", std::nullopt},
             {"http://user@host", std::nullopt},
             {"http://[::1", std::nullopt},
             {"http://[]:80", std::nullopt},
             {"http://ho st", std::nullopt},
         }) {
        EXPECT_EQ(NSServerAddress::parse(text), expected) << text;
    }
}

// Unset and empty both fall back to defaultAddress, a secure address on port 443. A valid value is
// parsed, and an invalid one gives none rather than the default.
TEST(NSServerAddress, EnvironmentOrTheSitesServer)
{
    // The variable is cleared first so the result does not depend on the process environment.
    unsetenv("MARLOWEN_SERVER");
    auto fallback = NSServerAddress::fromEnvironment();
    ASSERT_TRUE(fallback);
    EXPECT_EQ(*fallback, NSServerAddress::defaultAddress());
    EXPECT_EQ(fallback->port, 443);
    EXPECT_TRUE(fallback->https);
    EXPECT_FALSE(fallback->host.empty());

    setenv("MARLOWEN_SERVER", "", 1);
    EXPECT_EQ(NSServerAddress::fromEnvironment(), NSServerAddress::defaultAddress()) << "empty counts as unset";
    setenv("MARLOWEN_SERVER", "http://127.0.0.1:8123", 1);
    EXPECT_EQ(NSServerAddress::fromEnvironment(), (NSServerAddress {"127.0.0.1", 8123, false}));
    setenv("MARLOWEN_SERVER", "127.0.0.1", 1);
    EXPECT_EQ(NSServerAddress::fromEnvironment(), std::nullopt) << "a wrong value is refused, not replaced by the default";
    // The variable is left unset so tests that run afterwards do not inherit the loopback address.
    unsetenv("MARLOWEN_SERVER");
}
