// The ordered dither of a piece: the interface works out each pixel's threshold from its map and
// the pixel's place in the picture, and the engine picks the colour the threshold selects.
//
// The maps bayer2, bayer4, bayer8 and blue pick from a Knoll mix of L = 4, 16, 32 or 16 colours
// sorted dark to light; every other map picks one of the best two colours by comparing the
// threshold with their mixing fraction. A piece holds few distinct colours, so both branches keep
// their answer per (rounded colour, mask) for the call.
#pragma once

#include "api/dither/piece.hpp"
#include "core/color/quantize.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::api::dither {

// For every pair i < j of the palette as sent, the Lab colour of levels + 1 mixes in linear light,
// from all i (entry 0) to all j (entry levels).
class PairLevelTable {
public:
    PairLevelTable(const core::PaletteColors& palette, std::size_t levels);

    std::size_t levels() const { return levels_; }
    // Entry k of pair (i, j), i < j, k <= levels.
    const core::Lab& mix(std::uint8_t i, std::uint8_t j, std::size_t k) const;

private:
    std::size_t levels_;
    std::vector<core::Lab> mixes_;  // 120 × (levels + 1), pairs in ColorPairTable order without (i, i)
};

// The pair branch's levels: 16 when absent, held to 1-4096.
std::size_t pair_levels(const std::optional<std::uint64_t>& levels);

// One palette index a pixel of state 1, 0 for every other pixel; `masks` one a pixel.
std::vector<std::uint8_t> dither_piece_ordered(const Piece& piece, std::span<const core::ColorMask> masks);

}  // namespace kelvorin::api::dither
