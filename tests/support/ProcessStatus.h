#pragma once
// What the tests and benchmarks read of their own process in /proc (Linux): a field of
// /proc/self/status in kilobytes ("VmRSS:", "VmHWM:"), and a fresh start of the peak.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace testsupport {

inline long statusKilobytes(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    }
    return 0;
}

// The peak resident size ("VmHWM:") starts again from the current one.
inline void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace testsupport
