#pragma once
// An absolute address (scheme, authority, path, query, fragment), held as its text.
// A value type, usable on any thread. Parsing never fails on characters an address does not
// allow: those are percent-encoded as UTF-8 bytes; escapes already valid are kept.

#include <optional>
#include <string>
#include <string_view>

namespace ns {

class URL {
public:
    // None for text that does not form an absolute address: empty text, no scheme, an
    // "http"/"https" address without a host, or a port that is not a number.
    static std::optional<URL> parse(std::string_view text);
    // A "file://" address for an absolute local path.
    static URL fileURL(std::string_view path);

    const std::string& absoluteString() const { return m_text; }
    std::string scheme() const;   // lower-cased, without ":"
    std::string host() const;     // without brackets for IPv6; empty when none
    std::optional<int> port() const;
    std::string path() const;     // still percent-encoded
    std::optional<std::string> query() const;
    bool isFileURL() const { return scheme() == "file"; }

    bool operator==(const URL& other) const { return m_text == other.m_text; }

private:
    explicit URL(std::string text) : m_text(std::move(text)) {}
    struct Parts;
    Parts split() const;
    std::string m_text;
};

} // namespace ns
