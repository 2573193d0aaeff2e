#pragma once
// "Now" as seconds since 1970 with their fraction. Tests may put a clock of their own in place.

#include <functional>

namespace ns {

struct Clock {
    static double now();
    // Replaces the clock until `reset`; not thread-safe against concurrent `now` calls.
    static void setForTesting(std::function<double()> clock);
    static void reset();
};

} // namespace ns
