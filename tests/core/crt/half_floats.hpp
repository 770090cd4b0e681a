// Reading the television's binary16 samples back in the tests.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace kelvorin::core::testing {

inline float from_binary16(std::uint16_t bits) {
    const float sign = (bits & 0x8000) ? -1.0f : 1.0f;
    const int exponent = (bits >> 10) & 0x1F;
    const int fraction = bits & 0x3FF;
    if (exponent == 0) return sign * std::ldexp(static_cast<float>(fraction), -24);
    if (exponent == 31) return fraction ? std::numeric_limits<float>::quiet_NaN() : sign * INFINITY;
    return sign * std::ldexp(static_cast<float>(1024 + fraction), exponent - 25);
}

// Sample `index` (R, G, B counted apart) of a little-endian byte string.
inline float half_at(std::span<const std::uint8_t> bytes, std::size_t index) {
    return from_binary16(static_cast<std::uint16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8));
}

// The R, G, B of sample i of row r in a frame of `samples` a row.
struct Rgb3 {
    float r, g, b;
};
inline Rgb3 rgb_at(std::span<const std::uint8_t> bytes, std::size_t samples, std::size_t r, std::size_t i) {
    const std::size_t at = (r * samples + i) * 3;
    return {half_at(bytes, at), half_at(bytes, at + 1), half_at(bytes, at + 2)};
}

// Half a binary16 step at v: the most rounding can move a value.
inline float half_rounding(float v) {
    const float a = std::fabs(v);
    if (a < std::ldexp(1.0f, -14)) return std::ldexp(1.0f, -25);
    return std::ldexp(1.0f, std::ilogb(a) - 11);
}

}  // namespace kelvorin::core::testing
