// The IEEE 754 total order of floats, in which the dither tables and ranked lists compare values,
// so that a NaN or a negative zero never makes a comparison ambiguous.
#pragma once

#include <bit>
#include <cstdint>

namespace kelvorin::core {

// A key whose signed order is the total order of the float: negative floats have every bit but the
// sign flipped, so larger magnitudes sort lower.
inline std::int32_t total_order_key(float value) {
    const auto bits = std::bit_cast<std::int32_t>(value);
    return bits ^ ((bits >> 31) & 0x7FFFFFFF);
}

inline bool total_less(float a, float b) { return total_order_key(a) < total_order_key(b); }

}  // namespace kelvorin::core
