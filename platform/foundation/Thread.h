#pragma once
// Detached worker threads and sleeps, for the few places that poll on a thread of their own.

#include <functional>

namespace ns {

// Starts `work` on a new detached thread.
void detachThread(std::function<void()> work);
// Blocks the calling thread for `seconds`.
void sleepFor(double seconds);

} // namespace ns
