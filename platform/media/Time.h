#pragma once
// A media time as a rational number: a 64-bit count of units and a 32-bit number of units per
// second. A timescale of 0 marks a time that is not known (the player before it has read the
// length, an asset whose length cannot be told); such a time counts as 0 seconds.

#include <cstdint>

namespace av {

struct Time {
    int64_t value = 0;
    int32_t timescale = 0;

    constexpr Time() = default;
    constexpr Time(int64_t value, int32_t timescale) : value(value), timescale(timescale) {}
    static constexpr Time make(int64_t value, int32_t timescale) { return {value, timescale}; }
    static Time fromSeconds(double seconds, int32_t timescale);

    bool isValid() const { return timescale > 0; }
    double seconds() const { return timescale > 0 ? double(value) / timescale : 0.0; }
    // Same instant, whatever the timescales; two unknown times are equal.
    bool operator==(const Time& other) const;
    bool operator<(const Time& other) const;
};

} // namespace av
