// The IEEE 754 total order of floats and doubles, in which the dither tables, ranked lists and the
// sprite placement's candidates compare values, so that a NaN or a negative zero never makes a
// comparison ambiguous.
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

// The same for doubles.
inline std::int64_t total_order_key(double value) {
    const auto bits = std::bit_cast<std::int64_t>(value);
    return bits ^ ((bits >> 63) & 0x7FFFFFFFFFFFFFFF);
}

inline bool total_less(double a, double b) { return total_order_key(a) < total_order_key(b); }

}  // namespace kelvorin::core
