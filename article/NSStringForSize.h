#pragma once
// NSStringForSize: the size text of an attached file or MP3 recording ("0 byte", "12 bytes",
// "3 KB", "5120 MB"; whole units, truncated). The one rule behind the stringForSize of the
// file and MP3 items. Pure, any thread.

#include <cstdint>
#include <string>

class NSStringForSize {
public:
    static std::string stringForSize(std::uint64_t size);
};
