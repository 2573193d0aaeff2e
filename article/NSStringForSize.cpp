/*
 * Picks the unit by thresholds and truncating shifts: 1023 gives "1023 bytes", 1536 gives "1 KB"
 * (1536 >> 10), and sizes of 1 MB and up stay in MB.
 */
#include "article/NSStringForSize.h"

std::string NSStringForSize::stringForSize(std::uint64_t size)
{
    if (size == 0)
        return "0 byte";
    if (size < 1024)
        return std::to_string(size) + " bytes";
    if (size < 1024 * 1024)
        return std::to_string(size >> 10) + " KB";
    return std::to_string(size >> 20) + " MB";
}
