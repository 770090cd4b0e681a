// Fitting a character picture into its glyph budget: characters merged greedily, each step removing
// the one whose cells take another remaining glyph at the least colour error, then every cell that
// lost its character drawn again with the best remaining one it can show.
#pragma once

#include "core/chars/glyph.hpp"
#include "core/color/palette.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

struct FittedChars {
    std::vector<CharCell> cells;         // one a cell, in input order
    std::vector<std::uint8_t> changed;   // 1 where the cell's character was replaced
};

// The cells fitted into `budget` characters besides the blank one; unchanged when they already fit.
FittedChars fit_charset(const CharsSetup& setup, const LabPalette& palette, std::span<const CharCell> cells,
                        std::size_t budget);

// How many pixels have role r in glyph a and role s in glyph b: 2 roles (bits) in hires and ECM,
// 4 (bit pairs) in multicolour.
std::array<std::array<std::uint32_t, 4>, 4> role_overlaps(CharMode mode, std::uint64_t a, std::uint64_t b);

}  // namespace kelvorin::core
