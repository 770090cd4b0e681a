// Multicolour FLI cell scoring: a cell's pixels may show their line's background and the colour RAM
// of their 4 x 8 character cell beside the cell's own two screen colours, so every one of the 136
// screen pairs is costed with those two colours fixed from outside. Beside it, the colour-RAM
// choices of a character cell and two small colour-set helpers the FLI solvers share.
//
// A pixel's pair costs are 136 floats in ColorPairTable order: entry (x, y) is what the pixel costs
// when it may show x or y, (x, x) what it costs in x alone.
#pragma once

#include "core/color/quantize.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

inline constexpr std::size_t FLI_PAIRS = ColorPairTable::count;

// The mask of one colour (its low four bits), and of both colours of a pair of the table.
inline ColorMask color_bit(std::uint8_t c) { return static_cast<ColorMask>(1u << (c & 15)); }
inline ColorMask pair_bits(std::size_t pair) {
    const ColorPair& p = ColorPairTable::pairs().at(pair);
    return static_cast<ColorMask>(color_bit(p[0]) | color_bit(p[1]));
}

// A mask limited to the allowed colours; one that would hold none allows them all.
inline ColorMask within_allowed(ColorMask mask, ColorMask allowed) {
    const auto kept = static_cast<ColorMask>(mask & allowed);
    return kept == 0 ? allowed : kept;
}

// What a pair holding a colour the settings don't allow costs at every pixel in the FLI solvers:
// enough that it never wins while an allowed pair exists.
inline constexpr float DISALLOWED_PAIR_COST = 10'000.0f;
// Sets that cost for every such pair of every pixel (`costs` holds 136 a pixel), in parallel.
void price_disallowed_pairs(std::span<float> costs, ColorMask allowed);

// Adds to every pair's total the pixel's cost when it may show a, b or the pair's two colours: the
// cheapest pair those four colours form. Totals of another length than 136 and colours above 15
// are programming errors.
void add_pair_costs_with_fixed(std::span<const float> pixel, std::uint8_t a, std::uint8_t b, std::span<float> totals);

// Adds what pixel `pixel` (its index in the picture) costs under every screen pair, beside its
// line's background and colour-RAM colour `color_ram`, to `totals` (136 a pair, ColorPairTable
// order). The FLI solvers hand one in where what a pixel costs, and which pixels count, differ.
using FliPixelEvaluator = std::function<void(std::size_t pixel, std::uint8_t color_ram, std::span<float> totals)>;

// One colour-RAM value of a character cell: the total cost of its lines, and the cheapest screen
// pair (a ColorPairTable index) of each of the cell's lines or line pairs.
struct ColorRamCandidate {
    float cost = 0;
    std::uint8_t color = 0;
    std::vector<std::uint8_t> pairs;
    friend bool operator==(const ColorRamCandidate&, const ColorRamCandidate&) = default;
};

// The colour-RAM values of one character cell of a 160-wide picture whose cells are two lines high
// (FLI + sprites): each value scored over the cell's four line pairs.
struct ColorRamSearch {
    std::span<const std::uint8_t> line_colors;  // 200, one a raster line
    std::size_t row = 0;                        // character row, 0-24
    std::size_t column = 0;                     // 0-39
    std::span<const std::uint8_t> mask;         // a byte a pixel: 1 counts, 0 doesn't
    FliPixelEvaluator evaluate;
    std::uint8_t next = 0;  // the next value tried
    std::uint8_t end = 16;
};

// The next value's choice, or none when the values are used up. A value every line of the
// character row has as its colour is skipped: the colour RAM would add nothing. In row 24 the last
// two lines count with lines 196-197, which the picture's last FLI row shares with them.
std::optional<ColorRamCandidate> next_color_ram_pairs(ColorRamSearch& search);

// The colours from `start` to `end` - 1 that some pixel holds (count above 0), that `allowed`
// holds and that `used` doesn't, ascending.
std::vector<std::uint8_t> spare_allowed_colors(std::span<const std::uint64_t, 16> counts, ColorMask allowed,
                                               std::span<const std::uint8_t> used, std::uint8_t start = 0,
                                               std::uint8_t end = 16);

// The indices from `start` to `end` - 1 whose bit (index modulo 16) `mask` sets, ascending.
std::vector<std::size_t> mask_colors(std::size_t start, std::size_t end, ColorMask mask);

}  // namespace kelvorin::core
