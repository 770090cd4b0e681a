// The blocks of a multicolour FLI picture as its solver sees them: 148 x 200 wide pixels, 37 x 25
// blocks of 4 wide pixels x 8 lines. A block holds one colour-RAM colour and one screen pair for
// each line; lines 197-199 have no colours of their own and show line 196's, so the block row 24
// has the lines 192-196, line 196 standing for lines 196-199. Every pixel may also show its own
// line's background.
#pragma once

#include "core/fli/cell_costs.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

inline constexpr std::size_t FLI_MC_WIDTH = 148, FLI_CELLS_ACROSS = 37, FLI_BLOCK_ROWS = 25;
inline constexpr std::size_t FLI_BLOCKS = FLI_CELLS_ACROSS * FLI_BLOCK_ROWS;
// The last line with screen colours of its own.
inline constexpr std::size_t FLI_LAST_COLOR_LINE = 196;

// The lines of block row `row` that hold a pair: eight, five in row 24.
std::size_t fli_block_lines(std::size_t row);

// The choices of block (row, column) under the pair costs (136 a pixel of the 148 x 200 picture,
// pixel after pixel) and the 200 line backgrounds, cheapest first, the lower colour RAM on equal
// costs: for every colour-RAM value each line's cheapest pair beside its background and that value
// (the lowest pair on equal sums). A value that is the background of every line of the block's
// character row (lines 192-199 in row 24) adds nothing and is left out, so at least 15 come back.
std::vector<ColorRamCandidate> solve_fli_block(std::span<const float> costs,
                                               std::span<const std::uint8_t> line_backgrounds, std::size_t row,
                                               std::size_t column);

// The first choice of block `cell` (0-924, 37 a row).
ColorRamCandidate best_color_ram_candidate(std::span<const float> costs, std::span<const std::uint8_t> line_backgrounds,
                                           std::size_t cell);

// Each pixel's colours under the first choice of every block (925, row by row): its block's colour
// RAM, its pair for the pixel's line (line 196's for lines 197-199) and its line's background (of
// 200), limited to the allowed colours, or all of them where that leaves none.
std::vector<ColorMask> fli_block_sets(std::span<const std::vector<ColorRamCandidate>> blocks,
                                      std::span<const std::uint8_t> line_backgrounds, ColorMask allowed);

}  // namespace kelvorin::core
