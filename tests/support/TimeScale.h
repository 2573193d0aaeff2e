// How much slower than a plain build the tests run: the sanitized run sets PELK_TEST_TIME_SCALE
// (scripts/sanitize/env.sh), so a bound on how long the main thread may be held grows with it.
#pragma once

#include <cstdlib>

namespace testsupport {

inline double timeScale()
{
    const char* scale = std::getenv("PELK_TEST_TIME_SCALE");
    const double value = scale ? std::atof(scale) : 1;
    return value >= 1 ? value : 1;
}

}
