// The memory the process holds in RAM now, for the bounds that window tests and benchmarks keep.
#pragma once

#include <cstddef>
#include <cstdio>
#include <unistd.h>

namespace testsupport {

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

}
