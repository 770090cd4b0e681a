// The Best-quality refinement of the koalafli body: the shared cell solver re-chooses, against the
// perceptual error of the whole picture, first the colour RAM of every character cell right of
// sprite 0, then the two screen colours of every cell there under the new colour RAM. Owned sprite
// pixel cells keep their sprite colour in every candidate.
//
// Character cells take 4 x 8 slots of the solver's grid (column, character row); cells 4 x 2 slots
// (column, row pair), row pair 98 one 4 x 4 block with row pair 99, whose colours it decides.
#pragma once

#include "core/color/quantize.hpp"
#include "core/flispr/multicolor.hpp"
#include "core/optimize/cell_solver.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

inline constexpr cell_solver::CellGrid MC_FLISPR_COLOR_RAM_GRID{4, 8, 4, 8};
inline constexpr cell_solver::CellGrid MC_FLISPR_CELL_GRID{4, 2, 4, 4};
inline constexpr std::size_t MC_REFINED_COLUMNS = FLISPR_COLUMNS - SPRITE0_COLUMNS;
inline constexpr std::size_t MC_REFINED_COLOR_RAM = FLI_CHAR_ROWS * MC_REFINED_COLUMNS;  // 925
inline constexpr std::size_t MC_REFINED_CELLS = (LAST_CELL_ROW + 1) * MC_REFINED_COLUMNS;  // 3,663
// The cheapest colour RAM options and screen pairs a cell tries beside its current masks.
inline constexpr std::size_t MC_KEPT_COLOR_RAM = 8, MC_KEPT_PAIRS = 24;

// What the candidates are built from.
struct McRefinement {
    const FlisprSolver& solver;
    const McColors& colors;                    // its layer's colour RAM as the pass has it
    std::span<const std::uint8_t> visible;     // mc_fli_visible of the owners
    std::span<const ColorMask> masks;          // the picture's now, 160 a line
};

// Character cell `i` (column 3 + i mod 37, character row i div 37): beside its current masks, its 8
// cheapest colour RAM options (the lower colour on equal costs), each pixel the option's colour,
// its line's and the two of its line pair's cheapest screen pair, or the owning sprite colour; a
// block listed already is left out. `colors` the colour RAM each candidate stands for.
struct McColorRamCandidates {
    cell_solver::SolverCell cell;
    std::vector<std::uint8_t> colors;
};
McColorRamCandidates mc_color_ram_candidates(const McRefinement& refinement, std::size_t i);

// Cell `i` (column 3 + i mod 37, row pair i div 37): beside its current masks, its 24 cheapest
// screen pairs under its character cell's colour RAM, each pixel the pair's colours, the colour RAM
// and its line's, or the owning sprite colour; a block listed already is left out.
cell_solver::SolverCell mc_cell_candidates(const McRefinement& refinement, std::size_t i);

// Both passes on the masked rendering and its masks, in place.
void refine_mc_flispr(const FlisprSolver& solver, const McColors& colors, IndexImage& rendering,
                      std::vector<ColorMask>& masks);

}  // namespace kelvorin::core
