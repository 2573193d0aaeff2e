#pragma once
// Where the application's server is: host, port and scheme. The built-in default is the
// site's server over HTTPS on port 443; the environment variable MARLOWEN_SERVER
// ("http[s]://host[:port]") points the application elsewhere, such as the development site
// on loopback. A value that is not such an address is refused (none), never guessed at.
// Plain values, any thread.

#include <cstdint>
#include <optional>
#include <string>

struct NSServerAddress {
    std::string host;
    std::int64_t port = 443;
    bool https = true;

    static constexpr const char* environmentKey = "MARLOWEN_SERVER";
    static NSServerAddress defaultAddress();
    // "http://host", "https://host:8443", "http://[::1]:8000", with or without a final "/";
    // none for anything else (other schemes, paths, queries, user names, bad ports).
    static std::optional<NSServerAddress> parse(const std::string& text);
    // The default when MARLOWEN_SERVER is unset or empty; none when it is set to no address.
    static std::optional<NSServerAddress> fromEnvironment();

    bool operator==(const NSServerAddress&) const = default;
};
