/*
 * Turns address text into one canonical string and reads its parts back by slicing that string.
 * parse checks the scheme and authority and lower-cases the scheme. It percent-encodes what may
 * not stand in the user part, path, query and fragment, then stores the result. The accessors
 * re-split the stored text with split, which relies on that canonical form.
 */
#include "platform/net/URL.h"

#include <algorithm>
#include <cctype>

namespace ns {

namespace {

bool isUnreserved(unsigned char c)
{
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelim(unsigned char c)
{
    return std::string_view("!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)); }

bool isValidEscape(std::string_view text, size_t at)
{
    // True when a percent sign at `at` is followed by two hex digits, as in %2F. A trailing %4
    // fails the bound check.
    return at + 2 < text.size() && text[at] == '%' && isHex(text[at + 1]) && isHex(text[at + 2]);
}

void appendEscaped(std::string& out, unsigned char c)
{
    // Upper-case hex is used, so a space (0x20) becomes %20.
    static const char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[c >> 4];
    out += digits[c & 15];
}

// Appends `text` with every character that may not stand in a path, query or fragment
// percent-encoded; a "#" opens the fragment once, later ones are escaped.
void appendEncoded(std::string& out, std::string_view text, bool fragmentAllowed)
{
    // With fragmentAllowed false, every # is escaped as %23. A valid escape such as %41 is copied,
    // a bare % becomes %25, and each byte of a non-ASCII character is escaped, so UTF-8 é becomes
    // %C3%A9.
    bool inFragment = !fragmentAllowed;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (isValidEscape(text, i))
                out += '%';
            else
                appendEscaped(out, c);
        } else if (c == '#' && !inFragment) {
            inFragment = true;
            out += '#';
        } else if (isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/' || c == '?') {
            out += static_cast<char>(c);
        } else {
            appendEscaped(out, c);
        }
    }
}

// Host of an authority: a bracketed IPv6 literal or a registered name. Characters outside
// ASCII pass as they are, for the resolver's own international-name handling.
bool isValidHost(std::string_view host)
{
    // A bracketed literal needs at least one character between the brackets, and only hex digits,
    // colons and dots.
    if (!host.empty() && host.front() == '[') {
        if (host.size() < 3 || host.back() != ']')
            return false;
        return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
            return isHex(c) || c == ':' || c == '.';
        });
    }
    for (size_t i = 0; i < host.size(); ++i) {
        const auto c = static_cast<unsigned char>(host[i]);
        if (c == '%' && !isValidEscape(host, i))
            return false;
        // ASCII characters outside the unreserved and sub-delimiter sets fail, so a space or slash
        // rejects the host.
        if (c < 0x80 && c != '%' && !isUnreserved(c) && !isSubDelim(c))
            return false;
    }
    return true;
}

} // namespace

struct URL::Parts {
    std::string_view scheme, authority, path, query, fragment;
    bool hasAuthority = false, hasQuery = false;
};

URL::Parts URL::split() const
{
    Parts parts;
    std::string_view rest = m_text;
    const size_t colon = rest.find(':');
    parts.scheme = rest.substr(0, colon);
    rest.remove_prefix(colon + 1);
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
        parts.fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    if (const size_t question = rest.find('?'); question != std::string_view::npos) {
        parts.hasQuery = true;
        parts.query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) == "//") {
        parts.hasAuthority = true;
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        parts.authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    parts.path = rest;
    return parts;
}

std::optional<URL> URL::parse(std::string_view text)
{
    size_t colon = 0;
    while (colon < text.size() && text[colon] != ':') {
        const auto c = static_cast<unsigned char>(text[colon]);
        // The scheme must start with a letter, then letters, digits, +, - or ., so 1http is
        // rejected.
        const bool ok = colon == 0 ? std::isalpha(c) : (std::isalnum(c) || c == '+' || c == '-' || c == '.');
        if (!ok)
            return std::nullopt;
        ++colon;
    }
    // Empty schemes and text with no colon are rejected.
    if (colon == 0 || colon == text.size())
        return std::nullopt;

    std::string scheme(text.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string out = scheme + ":";
    std::string_view rest = text.substr(colon + 1);

    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const size_t end = std::min(rest.find_first_of("/?#"), rest.size());
        const std::string_view authority = rest.substr(0, end);
        rest.remove_prefix(end);

        // User info ends at the last @, so in a@b@host the user part is a@b.
        const size_t at = authority.rfind('@');
        std::string_view hostPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
        std::string_view host = hostPort, port;
        const size_t portColon = hostPort.rfind(':');
        // A colon followed later by ] lies inside an IPv6 literal: [::1] has no port, while
        // [::1]:8080 has port 8080.
        if (portColon != std::string_view::npos && hostPort.find(']', portColon) == std::string_view::npos) {
            host = hostPort.substr(0, portColon);
            port = hostPort.substr(portColon + 1);
        }
        // The five-digit limit keeps stoi within int range before the 65535 check. An empty port,
        // as in host:, is accepted.
        if (!isValidHost(host) || port.size() > 5
            || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })
            || (!port.empty() && std::stoi(std::string(port)) > 65535))
            return std::nullopt;
        if (host.empty() && (scheme == "http" || scheme == "https"))
            return std::nullopt;

        out += "//";
        if (at != std::string_view::npos) {
            // a@b@host becomes a%40b@host, and a # in the user part becomes %23 because no
            // fragment is allowed there.
            std::string userInfo;
            appendEncoded(userInfo, authority.substr(0, at), false);
            // "@" and "/" and "?" may not stand in the user part; escape what is left of them.
            for (char c : userInfo) {
                if (c == '@' || c == '/' || c == '?')
                    appendEscaped(out, static_cast<unsigned char>(c));
                else
                    out += c;
            }
            out += '@';
        }
        // Host and port are copied as given, without lower-casing.
        out.append(hostPort);
    } else if (scheme == "http" || scheme == "https") {
        // http and https need an authority, so http:foo is rejected.
        return std::nullopt;
    }
    appendEncoded(out, rest, true);
    return URL(std::move(out));
}

URL URL::fileURL(std::string_view path)
{
    std::string out = "file://";
    std::string encoded;
    appendEncoded(encoded, path, false);
    for (char c : encoded) {
        if (c == '?')
            out += "%3F";
        else
            out += c;
    }
    return URL(std::move(out));
}

std::string URL::scheme() const { return std::string(split().scheme); }

std::string URL::host() const
{
    std::string_view authority = split().authority;
    // User info is dropped. An IPv6 host loses its brackets; any other host loses whatever follows
    // its last colon, so user@h:80 gives h.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[')
        return std::string(authority.substr(1, authority.find(']') - 1));
    return std::string(authority.substr(0, authority.rfind(':')));
}

std::optional<int> URL::port() const
{
    std::string_view authority = split().authority;
    const size_t colon = authority.rfind(':');
    // No colon, a colon inside brackets, or an empty port after host: all give none.
    if (colon == std::string_view::npos || authority.find(']', colon) != std::string_view::npos
        || colon + 1 == authority.size())
        return std::nullopt;
    return std::stoi(std::string(authority.substr(colon + 1)));
}

std::string URL::path() const { return std::string(split().path); }

std::optional<std::string> URL::query() const
{
    const Parts parts = split();
    // hasQuery separates an empty query, as in /a?, from no query at all.
    if (!parts.hasQuery)
        return std::nullopt;
    return std::string(parts.query);
}

} // namespace ns
