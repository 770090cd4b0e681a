// The 16-colour packer's coder tables, shared by the host coder and the C64 unpacker, which copies
// them into its program: both ends must read the same numbers, so the stream carries no header.
//
// A model state is one byte 2 × i + s: i (0-121) indexes the state tables, s is the bit the state
// expects. States 0-41 count the bits seen as pairs (a, b), a ≤ b, a + b ≤ 11; states 42-121 are
// probabilities 0.5 × 0.937^j. A coder state is one byte 0-127: bit 0 the more probable bit, bits
// 1-6 the row k of RANGE_LPS and LPS_PROB.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvorin::core {

inline constexpr std::size_t CODER_ROWS = 64;
inline constexpr std::size_t MODEL_STATES = 244;  // 2 × 122; the entries above stay 0

struct Pack16Tables {
    // The less probable bit's share of the range, by coder row k and the range's quarter
    // ((range ÷ 8192) AND 3): LPS_PROB[k] × the quarter's middle, rounded, 1-65535.
    std::array<std::array<std::uint16_t, 4>, CODER_ROWS> RANGE_LPS{};
    // The less probable bit's probability of row k: 0.5 × (0.004^(1/63))^k.
    std::array<double, CODER_ROWS> LPS_PROB{};
    // The model state after a decision: [state] when the bit was the expected one,
    // [256 + state] when it was the other.
    std::array<std::uint8_t, 512> MODEL_NEXT{};
    // The state's probability of a 1 cut into 16 classes, 0 (surely 0) to 15 (surely 1).
    std::array<std::uint8_t, 256> MODEL_CLASS{};
};

// Built once per process on first use; every thread reads the same tables.
const Pack16Tables& pack16_tables();

// The coder state for two models' classes, [class A × 16 + class B]; then the single-model row,
// [256 + class A], for the fourth decision of a pixel, which has no second model.
inline constexpr std::array<std::uint8_t, 272> MIX_STATE{
    126, 100, 98, 92, 82, 72, 60, 46, 36, 22, 16, 6,  2,  3,  3,  9,    //
    92,  80,  78, 76, 66, 58, 48, 36, 28, 16, 10, 4,  5,  5,  5,  13,   //
    90,  80,  76, 72, 64, 56, 44, 32, 26, 14, 6,  2,  5,  3,  5,  9,    //
    86,  76,  72, 68, 60, 52, 42, 30, 22, 12, 6,  0,  5,  7,  7,  11,   //
    76,  66,  64, 60, 52, 44, 34, 24, 16, 8,  2,  3,  9,  9,  11, 13,   //
    68,  58,  56, 52, 44, 36, 26, 18, 12, 4,  3,  9,  15, 17, 19, 19,   //
    56,  48,  46, 42, 36, 26, 18, 12, 6,  0,  5,  11, 15, 17, 19, 25,   //
    44,  38,  36, 32, 26, 18, 10, 6,  2,  5,  11, 17, 21, 25, 27, 33,   //
    32,  28,  26, 24, 18, 12, 6,  0,  5,  11, 17, 23, 29, 33, 35, 39,   //
    22,  18,  18, 16, 10, 6,  0,  5,  11, 19, 27, 33, 39, 43, 45, 53,   //
    18,  14,  14, 14, 8,  4,  5,  11, 17, 27, 35, 43, 51, 53, 57, 69,   //
    12,  12,  12, 8,  4,  1,  9,  15, 23, 33, 43, 51, 59, 63, 65, 75,   //
    8,   4,   6,  6,  0,  7,  13, 19, 29, 41, 51, 59, 67, 71, 73, 83,   //
    4,   6,   4,  2,  3,  9,  15, 23, 31, 43, 55, 63, 71, 77, 79, 89,   //
    0,   6,   4,  2,  5,  11, 17, 23, 35, 47, 59, 65, 75, 79, 83, 91,   //
    5,   4,   1,  5,  9,  17, 25, 31, 43, 59, 73, 81, 93, 95, 97, 117,  //
    126, 88,  82, 70, 52, 34, 18, 4,  3,  19, 35, 51, 71, 81, 91, 127,  // single model
};

}  // namespace kelvorin::core
