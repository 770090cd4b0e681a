/*
 * Pins down the text written for doubles and floats, and the narrowing from one to the other.
 * Tables fix the switch between plain and exponent notation, and random bit patterns then confirm
 * that the text reads back to the same value.
 */
#include "core/json/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <cstring>

namespace kelvorin::core::json {
namespace {

TEST(JsonNumberText, DoublesPlainFromExponentMinus5To15) {
    // Whole numbers keep `.0`, so they read back as floating-point numbers, and negative zero
    // keeps its sign. From 1e16 up the exponent is written with a plus.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {160.0, "160.0"},
        {-2.5, "-2.5"},
        {0.5, "0.5"},
        {0.15, "0.15"},
        {12.25, "12.25"},
        {1e-5, "0.00001"},
        {1.5e-5, "0.000015"},
        {1e-6, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.25e16, "1.25e+16"},
        {1e13, "10000000000000.0"},
        {123456789012345.6, "123456789012345.6"},
        {static_cast<double>(0.15f), "0.15000000596046448"},
        {static_cast<double>(9.999999974752427e-7f), "9.999999974752427e-7"},
        {1.8446744073709552e19, "1.8446744073709552e+19"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(f64_text(value), text) << value;
}

TEST(JsonNumberText, FloatsAtFloatPrecisionPlainFromExponentMinus6To12) {
    // Digits are the fewest that identify the float among floats. 9.999999974752427e-7f is the
    // same float as 1e-6f and prints as 0.000001, while the table above needs the long form for it
    // as a double.
    const std::pair<float, const char*> cases[] = {
        {0.15f, "0.15"},
        {0.5f, "0.5"},
        {1.0f, "1.0"},
        {-0.0f, "-0.0"},
        {1e-6f, "0.000001"},
        {1e-7f, "1e-7"},
        {9.999999974752427e-7f, "0.000001"},
        {1e12f, "1000000000000.0"},
        {1e13f, "1e+13"},
        {16777216.0f, "16777216.0"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {0.1f, "0.1"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(f32_text(value), text) << value;
}

TEST(JsonNumberText, ShortestDigitsReadBackExactly) {
    // The fixed seed yields the same sequence on every run, so a failure can be repeated.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        double d = 0;
        // Copying random bits reaches all magnitudes, including subnormals. Patterns for infinity
        // and NaN are skipped, as they have no number to read back.
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) {
            EXPECT_EQ(std::strtod(f64_text(d).c_str(), nullptr), d) << f64_text(d);
        }
        // The low 32 bits of the same draw serve as the float.
        const auto small = static_cast<std::uint32_t>(bits);
        float f = 0;
        std::memcpy(&f, &small, sizeof f);
        if (std::isfinite(f)) {
            EXPECT_EQ(std::strtof(f32_text(f).c_str(), nullptr), f) << f32_text(f);
        }
    }
}

TEST(JsonNumberText, NarrowingRoundsToNearestAndOverflowsToInfinity) {
    EXPECT_EQ(narrow_to_f32(0.15), 0.15f);
    EXPECT_EQ(narrow_to_f32(1e39), std::numeric_limits<float>::infinity());
    EXPECT_EQ(narrow_to_f32(-1e39), -std::numeric_limits<float>::infinity());
    // Just below the halfway point to 2^128 still rounds down to the largest float.
    EXPECT_EQ(narrow_to_f32(std::nextafter(0x1.ffffffp127, 0.0)), std::numeric_limits<float>::max());
    // This is exactly halfway between the largest float and 2^128. The tie rounds up, which
    // overflows to infinity.
    EXPECT_EQ(narrow_to_f32(0x1.ffffffp127), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(narrow_to_f32(std::nan(""))));
    // 1e-50 lies far below the smallest subnormal float and rounds to zero.
    EXPECT_EQ(narrow_to_f32(1e-50), 0.0f);
}

}  // namespace
}  // namespace kelvorin::core::json
