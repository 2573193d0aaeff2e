// Waits on the main loop whose limits only catch a hang: a limit is given in a plain build's
// time and stretched as the run is slowed (TimeScale.h).
#pragma once

#include "platform/foundation/RunLoop.h"
#include "tests/support/TimeScale.h"

#include <functional>

namespace testsupport {

// Runs the main loop until `condition` holds; false once the limit has passed.
inline bool waitUntil(const std::function<bool()>& condition, double seconds)
{
    return ns::RunLoop::main().runUntil(condition, seconds * timeScale());
}

}
