// The Best-quality refinement of FLI pictures: the cells the solver chose, handed to the shared cell
// solver with their alternatives, so each cell takes the candidate that lowers the perceptual error.
//
// Hires FLI has one kind of cell, 8 x 1 on every line (8 x 4 for line 196, which lines 197-199
// repeat), whose candidates are its best colour pairs. Multicolour FLI is refined in two stages:
// first the 4 x 8 colour-RAM cells, each trying its block's cheapest colour-RAM choices with their
// pairs, then the 4 x 1 line cells (4 x 4 for line 196), each trying its 24 cheapest pairs beside
// the colour RAM the first stage left. Every candidate mask holds only allowed colours; one that
// would hold none allows them all.
#pragma once

#include "core/fli/cell_costs.hpp"
#include "core/fli/solve.hpp"
#include "core/optimize/cell_solver.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

inline constexpr cell_solver::CellGrid FLI_HIRES_GRID{8, 1, 8, 4};
inline constexpr cell_solver::CellGrid FLI_COLOR_RAM_GRID{4, 8, 4, 8};
inline constexpr cell_solver::CellGrid FLI_LINE_GRID{4, 1, 4, 4};
// The candidates a cell takes beside its current masks.
inline constexpr std::size_t FLI_KEPT_PAIRS = 24, FLI_KEPT_COLOR_RAMS = 8;

// Refines the hires rendering and its colour sets over the 7,289 cells of lines 0-196 (37 a line),
// each cell's candidates its current sets and then its kept pairs (`pairs`, one list a cell in
// that order, best first).
void refine_hires_fli_cells(const FliContext& context, IndexImage& pixels, std::vector<ColorMask>& sets,
                            std::span<const std::vector<ColorPair>> pairs);

// A colour-RAM cell of the multicolour picture, and the colour RAM of each of its candidates.
struct ColorRamCell {
    cell_solver::SolverCell cell;
    std::vector<std::uint8_t> colors;
};

// Colour-RAM cell `cell` (0-924, 37 a row): its current sets (whose colour RAM is the first of
// `choices`, its block's choices cheapest first), then the first 8 choices' masks, each pixel
// holding the choice's colour RAM, its pair for the pixel's line (line 196's for lines 197-199) and
// the line's background. A block equal to one listed already is left out.
ColorRamCell color_ram_cell(std::span<const ColorMask> sets, std::span<const ColorRamCandidate> choices,
                            std::span<const std::uint8_t> line_backgrounds, ColorMask allowed, std::size_t cell);

// The line cell of `line` (0-196) and `column` (0-36) beside the colour RAM `color_ram` (925, 37 a
// row): its current sets, then its 24 cheapest pairs under the pair costs (136 a pixel).
cell_solver::SolverCell fli_line_cell(std::span<const ColorMask> sets, std::span<const float> costs,
                                      std::span<const std::uint8_t> line_backgrounds,
                                      std::span<const std::uint8_t> color_ram, ColorMask allowed, std::size_t line,
                                      std::size_t column);

// Both stages on the multicolour rendering and its colour sets, from the 925 blocks' choices of the
// first solution (each block's colour RAM is its first choice's).
void refine_multicolor_fli(const FliContext& context, std::span<const std::vector<ColorRamCandidate>> blocks,
                           std::span<const float> costs, std::span<const std::uint8_t> line_backgrounds,
                           IndexImage& pixels, std::vector<ColorMask>& sets);

}  // namespace kelvorin::core
