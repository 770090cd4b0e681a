// The cells of a hiresfli picture and what the sprites behind them can do for them.
//
// A cell is 8 pixels of one row pair (index 40 r + column): its 1-colour always shows, its
// 0-colour where no sprite pixel does. Sprites 1-6 lie behind the bitmap, so a sprite pixel cell
// (4 x 2 pixels, two a cell over columns 3-38) can only stand in for the 0-colour, in one of the
// colours it may show there. Columns 0-2 lie under sprite 0, column 39 beyond every sprite.
// Row pairs 98 and 99 (lines 196-199) share their cells.
#pragma once

#include "core/flispr/layers.hpp"
#include "core/flispr/pair_matrix.hpp"
#include "core/flispr/solver.hpp"
#include "core/flispr/sprite_cell_layers.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvorin::core {

// The solver's pair costs summed over the groups of pixels the cells decide on: each sprite pixel
// cell's 8 pixels (7,200, in cell order) and column 39's 16 pixels of each row pair (100).
struct HiresPairMatrices {
    std::vector<PairCostMatrix> sprite_cells;
    std::vector<PairCostMatrix> free_columns;
};
// Sprite pixel cell k's 8 pixels, line 2 r first, each left to right.
PairCostMatrix sprite_cell_pair_matrix(const FlisprSolver& solver, std::size_t k);
// The sprite pixel cells' in parallel, and the free columns'.
HiresPairMatrices sprite_cell_pair_matrices(const FlisprSolver& solver);

// The 1-colour and 0-colour of each of the 4,000 cells.
struct HiresCells {
    std::array<std::uint8_t, FLISPR_CELLS> one{};
    std::array<std::uint8_t, FLISPR_CELLS> zero{};
};

// Cell (row pair, column)'s cost for each (f, z): 0 under sprite 0; the free column's matrix at
// column 39; else the sum over its two sprite pixel cells of add_sprite_cell_costs.
CellCostMatrix hires_cell_sprite_table(const HiresPairMatrices& matrices, const SpriteCellLayers& layers,
                                       std::size_t row_pair, std::size_t column);
// The same, row pair 98 also counting row pair 99, whose cells it decides.
CellCostMatrix hires_cell_choice_table(const HiresPairMatrices& matrices, const SpriteCellLayers& layers,
                                       std::size_t row_pair, std::size_t column);

// Every cell the first cheapest entry of its table (16 f + z), row pairs 0-98 in parallel; row pair
// 99 takes row pair 98's.
HiresCells choose_hires_cells(const HiresPairMatrices& matrices, const SpriteCellLayers& layers);

// What each sprite pixel cell k costs under its cell's 1-colour f: in each colour x behind it
// (M_k[f][x]), and now, with the cell's 0-colour behind it.
struct HiresGridCosts {
    std::vector<std::array<float, 16>> costs;
    std::vector<float> current;
};
HiresGridCosts hires_grid_costs(const HiresPairMatrices& matrices, const HiresCells& cells);

// The cell over sprite pixel cell k.
constexpr std::size_t cell_over_sprite_cell(std::size_t k) {
    return k / SPRITE_CELL_COLUMNS * FLISPR_COLUMNS + SPRITE0_COLUMNS + k % SPRITE_CELL_COLUMNS / 2;
}

}  // namespace kelvorin::core
