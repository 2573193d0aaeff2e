#pragma once
// The platform's number readings of a text: leading white space is skipped, then an optional
// sign and the longest numeric prefix are read; a text with no number reads as 0 (or false).
// Whatever follows the prefix is ignored. Pure functions, any thread.

#include <string_view>

namespace ns {

// Decimal digits; saturates at the limits of the type instead of wrapping.
long long integerValue(std::string_view text);
int intValue(std::string_view text);
// Digits with an optional fraction and exponent ("12abc" -> 12, "-.5e1x" -> -5).
double doubleValue(std::string_view text);
float floatValue(std::string_view text);
// True when, after white space, an optional sign and leading zeros, the text starts with
// 'Y', 'y', 'T', 't' or a digit 1-9.
bool boolValue(std::string_view text);

} // namespace ns
