/*
 * Wraps std::thread for work that is detached at once, and wraps a sleep that does nothing for a
 * zero, negative or NaN duration.
 */
#include "platform/foundation/Thread.h"

#include <chrono>
#include <thread>

namespace ns {

void detachThread(std::function<void()> work) { std::thread(std::move(work)).detach(); }

void sleepFor(double seconds)
{
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

} // namespace ns
