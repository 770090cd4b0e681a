// Pair-mix dithering: every pixel shown as two palette colours in one of a few fixed proportions,
// the proportions laid out by a threshold matrix.
//
// `PairMixTable` holds, for every colour pair in `ColorPairTable` order, the Lab colour of each
// mixing level, mixed in linear light once per table; the cell solvers rate pairs with the same table.
#pragma once

#include "core/dither/pixel_lists.hpp"
#include "core/dither/threshold.hpp"
#include "core/image.hpp"
#include "core/color/quantize.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

struct PairMixTable {
    std::vector<Lab> mixes;       // 136 x (levels + 1): level l of pair p at p * (levels + 1) + l
    std::vector<float> distances;  // 136 squared Lab distances between each pair's colours
    std::vector<float> penalties;  // levels + 1: pair_mix_level_penalty of each level's share
    std::size_t levels = 0;        // a pair mixes 0/n … n/n of its second colour
    float wide_factor = 0;         // 0.3 on pixels wider than tall: uneven mixes cost more

    const Lab& mix(std::size_t pair, std::size_t level) const { return mixes.at(pair * (levels + 1) + level); }
};

struct PairMixPick {
    std::uint64_t level = 0;
    std::uint8_t first = 0;   // the pair's lower colour
    std::uint8_t second = 0;  // the pair's higher colour
    float error = 0;
};

PairMixTable build_pair_mix_table(const LabPalette& palette, std::size_t levels, float wide_factor);

// The pair and level of least cost for a target: its distance to the mix plus the pair's own
// distance × spread, weighted for uneven mixes; the first tried wins ties.
PairMixPick pick_pair_mix(const PairMixTable& table, const Lab& target, ColorMask mask, float spread);

// The wide factor of a pixel shape.
inline float pair_mix_wide_factor(std::size_t pixel_width, std::size_t pixel_height) {
    return pixel_width > pixel_height ? 0.3f : 0.0f;
}

// The level penalty f(1 − f) of a mix showing f of its second colour, raised for uneven mixes on
// wide pixels (a factor above 0) so they don't stripe.
inline float pair_mix_level_penalty(float f, float wide_factor) {
    float u = f * (1.0f - f);
    if (wide_factor > 0 && u > 0) u *= 1.0f + wide_factor * (0.5f / std::min(f, 1.0f - f) - 1.0f);
    return u;
}

// Whether a pick shows its second colour at a threshold.
inline bool shows_second(const PairMixPick& pick, std::size_t levels, float threshold) {
    return static_cast<float>(pick.level) / static_cast<float>(levels) > threshold;
}

std::vector<std::uint8_t> dither_pair_mix(const RgbImage& picture, const LabPalette& palette,
                                          OptionalMasks masks, OptionalEdges edges,
                                          const ThresholdMatrix& matrix, float spread, std::size_t pixel_width,
                                          std::size_t pixel_height, std::span<const Lab> lab = {});

}  // namespace kelvorin::core
