/*
 * Reads numbers and flags out of text by hand, so that the result never depends on the process
 * locale. Integers build up their value digit by digit and check each step against the type's
 * limit. Doubles have their numeric prefix measured here, and only that prefix goes to strtod_l in
 * the C locale. Flags look only at the first significant character.
 */
#include "platform/foundation/TextNumbers.h"

#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace ns {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t skipSpace(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i;
}

} // namespace

long long integerValue(std::string_view text)
{
    // The sign is optional, and only one sign character is taken, so "--5" has no digits and reads
    // as 0.
    size_t i = skipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    unsigned long long magnitude = 0;
    // A negative number may reach one more than LLONG_MAX in magnitude, so that LLONG_MIN itself
    // can be read and does not saturate.
    const unsigned long long limit = negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : LLONG_MAX;
    bool saturated = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        unsigned digit = static_cast<unsigned>(text[i] - '0');
        // The test magnitude * 10 + digit > limit is rearranged so that it never overflows. For a
        // positive number, 922337203685477580 followed by 7 gives exactly LLONG_MAX, while
        // followed by 8 it saturates.
        if (saturated || magnitude > (limit - digit) / 10) {
            saturated = true;
            // Once saturated, the loop still runs over the rest of the digits, but they no longer
            // change anything.
            continue;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (saturated)
        return negative ? LLONG_MIN : LLONG_MAX;
    // Negation is done in unsigned arithmetic, so a magnitude of 2^63 becomes LLONG_MIN without
    // any signed overflow.
    return negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
}

int intValue(std::string_view text)
{
    // Reading through long long clamps an out-of-range int to INT_MAX or INT_MIN. "99999999999"
    // reads as INT_MAX.
    long long value = integerValue(text);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double doubleValue(std::string_view text)
{
    size_t start = skipSpace(text);
    size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Integer and fraction digits are counted together. So ".5" and "5." are numbers, while ".",
    // "-" and "e5" read as 0.
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    // An exponent counts only when digits follow it ("2e" reads as 2).
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent is only tried here. i moves past it only once a digit has been found, so in
        // "2e+" the "e+" stays outside the prefix.
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        if (e < text.size() && isDigit(text[e])) {
            while (e < text.size() && isDigit(text[e]))
                ++e;
            i = e;
        }
    }
    // strtod_l in the C locale: a decimal point whatever the user's locale, infinity on overflow
    // and zero on underflow.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // Copying gives strtod_l a NUL-terminated text that holds just the scanned prefix. As a
    // result, forms such as "inf" or "0x1p3" never reach strtod_l whole: they read as 0.
    std::string number(text.substr(start, i - start));
    double value = strtod_l(number.c_str(), nullptr, cLocale);
    return value;
}

float floatValue(std::string_view text) { return static_cast<float>(doubleValue(text)); }

bool boolValue(std::string_view text)
{
    size_t i = skipSpace(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Leading zeros are skipped, so "007" is true. "0", "000" and "0.5" are false, because after
    // the zeros comes nothing or '.'.
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i >= text.size())
        return false;
    char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

} // namespace ns
