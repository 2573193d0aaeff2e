/*
 * Makes times from seconds and compares them exactly across timescales.
 */
#include "platform/media/Time.h"

#include <cmath>

namespace av {

__extension__ typedef __int128 Wide;

Time Time::fromSeconds(double seconds, int32_t timescale)
{
    // A non-positive timescale or a non-finite number gives the default time. Otherwise the value
    // is rounded to the nearest tick: 2.5 s at 600 gives 1500.
    if (timescale <= 0 || !std::isfinite(seconds))
        return {};
    return {int64_t(std::llround(seconds * timescale)), timescale};
}

bool Time::operator==(const Time& other) const
{
    // Two invalid times are equal; an invalid time never equals a valid one.
    if (!isValid() || !other.isValid())
        return isValid() == other.isValid();
    // Cross-multiplied in 128 bits so large values of different timescales compare exactly.
    return Wide(value) * other.timescale == Wide(other.value) * timescale;
}

bool Time::operator<(const Time& other) const
{
    // With an invalid side, the comparison falls back to `seconds()`.
    if (!isValid() || !other.isValid())
        return seconds() < other.seconds();
    return Wide(value) * other.timescale < Wide(other.value) * timescale;
}

} // namespace av
