#pragma once
// What the tests and benchmarks read of their own process in /proc (Linux): a field of
// /proc/self/status in kilobytes ("VmRSS:", "VmHWM:"), the resident bytes now, and a fresh
// start of the peak.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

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

// Resident bytes of this process (the second field of /proc/self/statm); 0 when unreadable.
inline std::size_t residentBytes()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return read == 2 ? std::size_t(resident) * std::size_t(sysconf(_SC_PAGESIZE)) : 0;
}

// Whether resident memory is the program's own: AddressSanitizer keeps freed blocks in
// quarantine and pads each with red zones, so in the sanitized build memory bounds say nothing.
constexpr bool residentMemoryIsTheProgramsOwn()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

// The peak resident size ("VmHWM:") starts again from the current one.
inline void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace testsupport
