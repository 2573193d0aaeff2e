/*
 * Parses "http[s]://host[:port]" strictly: a case-sensitive scheme, at most one trailing slash, a
 * host that is either a bracketed IPv6 literal or a run of letters, digits, hyphens and dots, then
 * an optional port. Any text left over refuses the whole value.
 */
#include "app/NSServerAddress.h"

#include <cstdlib>

namespace {

bool isHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isIPv6Character(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

} // namespace

NSServerAddress NSServerAddress::defaultAddress()
{
    return {"www.velmora.com", 443, true};
}

std::optional<NSServerAddress> NSServerAddress::parse(const std::string& text)
{
    NSServerAddress address;
    std::string rest;
    // A prefix test; the scheme fixes the default port, 443 or 80, which only an explicit port
    // replaces.
    if (text.rfind("https://", 0) == 0) {
        address.https = true;
        address.port = 443;
        rest = text.substr(8);
    } else if (text.rfind("http://", 0) == 0) {
        address.https = false;
        address.port = 80;
        rest = text.substr(7);
    } else {
        return std::nullopt;
    }
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();

    size_t hostEnd = 0;
    if (!rest.empty() && rest.front() == '[') {
        hostEnd = rest.find(']');
        if (hostEnd == std::string::npos || hostEnd == 1)
            return std::nullopt;
        for (size_t i = 1; i < hostEnd; ++i) {
            if (!isIPv6Character(rest[i]))
                return std::nullopt;
        }
        ++hostEnd;
    } else {
        while (hostEnd < rest.size() && isHostCharacter(rest[hostEnd]))
            ++hostEnd;
        if (hostEnd == 0)
            return std::nullopt;
    }
    address.host = rest.substr(0, hostEnd);

    std::string port = rest.substr(hostEnd);
    if (port.empty())
        return address;
    // A colon plus one to five digits, e.g. ":65536" passes here and is refused by the range
    // check, while ":08000" gives port 8000.
    if (port.front() != ':' || port.size() < 2 || port.size() > 6)
        return std::nullopt;
    std::int64_t value = 0;
    for (size_t i = 1; i < port.size(); ++i) {
        if (port[i] < '0' || port[i] > '9')
            return std::nullopt;
        value = value * 10 + (port[i] - '0');
    }
    if (value < 1 || value > 65535)
        return std::nullopt;
    address.port = value;
    return address;
}

std::optional<NSServerAddress> NSServerAddress::fromEnvironment()
{
    const char* value = std::getenv(environmentKey);
    // Unset or empty gives the default; any other value gives parse's result, which may be none.
    if (!value || !*value)
        return defaultAddress();
    return parse(value);
}
