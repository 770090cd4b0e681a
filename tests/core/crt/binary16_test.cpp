#include "core/crt/binary16.hpp"

#include "tests/core/crt/half_floats.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace kelvorin::core {
namespace {

float bits_float(std::uint32_t bits) { return std::bit_cast<float>(bits); }

TEST(Binary16, RoundingAndTheEdgesOfTheRange) {
    const std::pair<float, std::uint16_t> cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.5f, 0x3800},
        {65504.0f, 0x7BFF},                 // the largest finite value
        {65519.99f, 0x7BFF},                // below the midpoint to the next power: stays finite
        {65520.0f, 0x7C00},                 // the midpoint: rounds to even, which is the infinity
        {-65520.0f, 0xFC00},
        {1e10f, 0x7C00},
        {INFINITY, 0x7C00},
        {-INFINITY, 0xFC00},
        // Ties go to the even neighbour: 1 + 2^-11 lies between 1 and 1 + 2^-10.
        {1.0f + std::ldexp(1.0f, -11), 0x3C00},
        {1.0f + 3 * std::ldexp(1.0f, -11), 0x3C02},
        {bits_float(0x3F801001), 0x3C01},   // just above the tie rounds up
        {bits_float(0x3F800FFF), 0x3C00},   // just below rounds down
        {2047.0f / 2048.0f * 2.0f, 0x3FFF},
        {bits_float(0x3FFFF000), 0x4000},   // the carry moves into the exponent
        // Subnormals, in steps of 2^-24.
        {std::ldexp(1.0f, -24), 0x0001},    // the smallest
        {-std::ldexp(1.0f, -24), 0x8001},
        {std::ldexp(1.0f, -25), 0x0000},    // half of it: a tie, to even zero
        {-std::ldexp(1.0f, -25), 0x8000},
        {bits_float(0x33000001), 0x0001},   // just above half
        {std::ldexp(3.0f, -25), 0x0002},    // 1.5 steps: a tie, to even 2
        {std::ldexp(5.0f, -25), 0x0002},    // 2.5 steps: to even 2
        {std::ldexp(1023.0f, -24), 0x03FF}, // the largest subnormal
        {std::ldexp(1.0f, -14), 0x0400},    // the smallest normal
        {std::ldexp(2047.0f, -25), 0x0400}, // 1023.5 steps round up into the normals
        {std::ldexp(1.0f, -30), 0x0000},
        {std::numeric_limits<float>::denorm_min(), 0x0000},
        {-std::numeric_limits<float>::denorm_min(), 0x8000},
    };
    for (const auto& [value, bits] : cases)
        EXPECT_EQ(to_binary16(value), bits) << std::hexfloat << value;
}

TEST(Binary16, NaNStaysNaN) {
    EXPECT_EQ(to_binary16(std::numeric_limits<float>::quiet_NaN()), 0x7E00);
    EXPECT_EQ(to_binary16(-std::numeric_limits<float>::quiet_NaN()), 0xFE00);
    // A payload only in the low bits still gives a NaN, not an infinity.
    EXPECT_EQ(to_binary16(bits_float(0x7F800001)), 0x7C01);
    EXPECT_EQ(to_binary16(bits_float(0xFFA00000)), 0xFD00);
}

TEST(Binary16, EveryHalfComesBackExactly) {
    for (std::uint32_t h = 0; h < 0x10000; ++h) {
        if ((h & 0x7C00) == 0x7C00 && (h & 0x3FF) != 0) continue;  // NaNs
        const float f = testing::from_binary16(static_cast<std::uint16_t>(h));
        ASSERT_EQ(to_binary16(f), h) << std::hex << h;
    }
}

}  // namespace
}  // namespace kelvorin::core
