#pragma once
// Percent-encoding of values for the site's server: a fixed set of reserved ASCII characters
// and every byte of a non-ASCII character become "%" and two upper-case hexadecimal digits;
// every other ASCII character, control characters included, passes unchanged.
// Pure functions, safe on any thread; they never fail.

#include <optional>
#include <string>

class NSDjangoStringEncoder {
public:
    // Query values: the form set plus carriage return and line feed. No text gives "".
    static std::string encoder(const std::optional<std::string>& text);
    // Form bodies and the sign-in queries: the 29-character form set, so CR and LF stay raw.
    static std::string formEncoder(const std::string& text);
};
