#pragma once
// Uniform random numbers from the system's generator (arc4random: seeded by the kernel, never
// the same sequence twice, any thread).

#include "platform/foundation/Forward.h"

#include <cstddef>
#include <cstdint>

namespace ns {

std::uint32_t random32();
// Uniform in [0, upperBound) without modulo bias; 0 for a bound of 0.
std::uint32_t randomUniform(std::uint32_t upperBound);
Bytes randomBytes(size_t count);

} // namespace ns
