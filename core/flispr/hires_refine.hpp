// The Best-quality refinement of the hiresfli body: the shared cell solver re-chooses, against the
// perceptual error of the whole picture, first the two colours of every cell right of sprite 0,
// then what every sprite pixel cell shows. The band colours, $D025 and $D026 stay as chosen.
//
// Cells take 8 x 2 slots of the solver's grid (column, row pair), row pair 98 one 8 x 4 block with
// row pair 99, whose colours it decides; sprite pixel cells 4 x 2 slots (x0 / 4 = 6 + c, row pair).
#pragma once

#include "core/color/quantize.hpp"
#include "core/flispr/hires.hpp"
#include "core/optimize/cell_solver.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

inline constexpr cell_solver::CellGrid HIRES_FLISPR_CELL_GRID{8, 2, 8, 4};
inline constexpr cell_solver::CellGrid HIRES_FLISPR_SPRITE_GRID{4, 2, 4, 2};
// The refined cells: columns 3-39 of row pairs 0-98.
inline constexpr std::size_t HIRES_REFINED_COLUMNS = FLISPR_COLUMNS - SPRITE0_COLUMNS;
inline constexpr std::size_t HIRES_REFINED_CELLS = (LAST_CELL_ROW + 1) * HIRES_REFINED_COLUMNS;
// The cheapest entries a cell tries beside its current masks.
inline constexpr std::size_t HIRES_KEPT_PAIRS = 24;

// What the candidates are built from.
struct HiresRefinement {
    const HiresPairMatrices& matrices;
    const HiresColors& colors;
    SpriteCellLayers layers;             // of the final sprite colours
    std::span<const ColorMask> masks;    // the picture's now, 320 a line
    ColorMask allowed = ALL_COLORS;
};

// A cell's candidate blocks and the (1-colour, 0-colour) each stands for; the first is its current
// masks and pair.
struct HiresCellCandidates {
    cell_solver::SolverCell cell;
    std::vector<std::array<std::uint8_t, 2>> pairs;
};

// Cell `i` (column 3 + i mod 37, row pair i div 37): beside its current masks, its 24 cheapest
// entries under the sprites, each pixel the entry's 1-colour and what its sprite pixel cell's 0 bits
// would show there (the 0-colour, or a sprite colour strictly cheaper); column 39 the entry's two
// colours. A block listed already is left out.
HiresCellCandidates hires_cell_candidates(const HiresRefinement& refinement, std::size_t i);

// Sprite pixel cell k under the pair its cell took (`cell_pairs`, one a refined cell): beside its
// current masks, the pair's 1-colour with each of the 0-colour, $D025, $D026 and the band colour
// where the cell may show it, a block listed already left out.
cell_solver::SolverCell hires_sprite_cell_candidates(const HiresRefinement& refinement,
                                                     std::span<const std::array<std::uint8_t, 2>> cell_pairs,
                                                     std::size_t k);

// Both passes on the masked rendering and its masks, in place.
void refine_hires_flispr(const FlisprSolver& solver, const HiresPairMatrices& matrices, const HiresColors& colors,
                         IndexImage& rendering, std::vector<ColorMask>& masks);

}  // namespace kelvorin::core
