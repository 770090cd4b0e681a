// IEEE 754 binary16 (half precision) from a 32-bit float, as the television frames travel.
#pragma once

#include <cstdint>

namespace kelvorin::core {

// Rounded to nearest, ties to even: below half the smallest subnormal a signed zero, beyond the
// largest finite value a signed infinity, a NaN a NaN with its sign and upper payload bits.
std::uint16_t to_binary16(float value);

}  // namespace kelvorin::core
