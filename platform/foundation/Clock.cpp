/*
 * Returns wall-clock seconds since the epoch as a double, or the result of a function a test has
 * installed in one function-local slot.
 */
#include "platform/foundation/Clock.h"

#include <chrono>

namespace ns {

namespace {
std::function<double()>& override()
{
    static std::function<double()> clock;
    return clock;
}
}

double Clock::now()
{
    // An empty std::function tests false, so reset() brings back the system clock.
    if (auto& clock = override())
        return clock();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void Clock::setForTesting(std::function<double()> clock) { override() = std::move(clock); }

void Clock::reset() { override() = nullptr; }

} // namespace ns
