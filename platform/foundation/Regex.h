#pragma once
// Whole-text regular-expression match ("SELF MATCHES pattern"), ECMAScript syntax on the UTF-8
// bytes, so ASCII classes never match letters outside ASCII. Any thread.

#include <optional>
#include <string>
#include <string_view>

namespace ns {

// True when the whole `text` matches `pattern`; none never matches. An invalid pattern is a
// programmer error: it asserts in debug builds and matches nothing.
bool matchesWhole(const std::optional<std::string>& text, const std::string& pattern);

} // namespace ns
