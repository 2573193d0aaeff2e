/*
 * These are thin wrappers over arc4random; a zero bound or count skips the call and gives 0 or an
 * empty buffer.
 */
#include "platform/foundation/Random.h"

#include <stdlib.h>

namespace ns {

std::uint32_t random32() { return arc4random(); }

std::uint32_t randomUniform(std::uint32_t upperBound) { return upperBound ? arc4random_uniform(upperBound) : 0; }

Bytes randomBytes(size_t count)
{
    Bytes bytes(count);
    if (count)
        arc4random_buf(bytes.data(), count);
    return bytes;
}

} // namespace ns
