#pragma once
// Whole-text regular-expression match ("SELF MATCHES pattern") on GLib's GRegex (PCRE2), on
// the UTF-8 bytes, so ASCII classes never match letters outside ASCII. PCRE2 keeps its
// backtracking on the heap, so a text of any length is matched without deep recursion (a
// million characters take milliseconds). Perl syntax, which agrees with ECMAScript on
// classes, escapes, groups, alternation and counted repeats. Any thread.

#include <optional>
#include <string>
#include <string_view>

namespace ns {

// True when the whole `text` matches `pattern`; none never matches. An invalid pattern is a
// programmer error: it asserts in debug builds and matches nothing. A match the engine gives
// up on (its backtracking limit) is logged and counts as no match.
bool matchesWhole(const std::optional<std::string>& text, const std::string& pattern);

} // namespace ns
