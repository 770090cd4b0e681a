/*
 * Sums the solver's pair costs into matrices once, then answers each later cell question from
 * those sums without going back to the pixels. A table for a cell is built from its matrices and
 * the sprite layers given, and its cheapest entry becomes the cell's two colours. The chosen cells
 * in turn select which matrix rows the sprite colours are scored from. Matrices are indexed 16 f +
 * z throughout, with f the 1-colour and z the 0-colour.
 */
#include "core/flispr/hires_cells.hpp"

#include "core/error.hpp"
#include "core/parallel.hpp"

#include <algorithm>

namespace kelvorin::core {
namespace {

constexpr std::size_t WIDTH = 320, PAIRS = ColorPairTable::count;

// The pair costs of the pixels x0 to x0 + n - 1 on both lines of a row pair, summed.
PairCostMatrix group_matrix(const FlisprSolver& solver, std::size_t row_pair, std::size_t x0, std::size_t n) {
    ensure(solver.width == WIDTH, "the hires cells: a picture that isn't 320 wide");
    // Costs are added over the pair list and expanded to the 16 x 16 matrix once at the end,
    // rather than for every pixel.
    std::array<float, PAIRS> sums{};
    for (std::size_t y = 2 * row_pair; y < 2 * row_pair + 2; ++y)
        for (std::size_t x = x0; x < x0 + n; ++x) {
            const std::span<const float> costs = solver.costs_of(y * WIDTH + x);
            for (std::size_t q = 0; q < PAIRS; ++q) sums[q] += costs[q];
        }
    return expand_pair_sums(sums);
}

}  // namespace

PairCostMatrix sprite_cell_pair_matrix(const FlisprSolver& solver, std::size_t k) {
    ensure(k < SPRITE_CELLS, "sprite_cell_pair_matrix: a cell past 7,199");
    // Cell 73 is row pair 1, column 1, so its pixels start at x 24 + 4 = 28.
    return group_matrix(solver, k / SPRITE_CELL_COLUMNS, SPRITE_CELLS_X + 4 * (k % SPRITE_CELL_COLUMNS), 4);
}

HiresPairMatrices sprite_cell_pair_matrices(const FlisprSolver& solver) {
    HiresPairMatrices out{std::vector<PairCostMatrix>(SPRITE_CELLS), std::vector<PairCostMatrix>(FLISPR_ROW_PAIRS)};
    // Each job writes only its own element of a vector already at full size, so the jobs need no
    // lock.
    parallel_for(SPRITE_CELLS, [&](std::size_t k) { out.sprite_cells[k] = sprite_cell_pair_matrix(solver, k); }, 16);
    for (std::size_t r = 0; r < FLISPR_ROW_PAIRS; ++r) out.free_columns[r] = group_matrix(solver, r, FREE_COLUMN_X, 8);
    return out;
}

CellCostMatrix hires_cell_sprite_table(const HiresPairMatrices& matrices, const SpriteCellLayers& layers,
                                       std::size_t row_pair, std::size_t column) {
    ensure(row_pair < FLISPR_ROW_PAIRS && column < FLISPR_COLUMNS && matrices.sprite_cells.size() == SPRITE_CELLS &&
               matrices.free_columns.size() == FLISPR_ROW_PAIRS,
           "hires_cell_sprite_table: a cell outside the picture");
    CellCostMatrix out{};
    // An all-zero table makes every pair cost the same, so the first entry wins and the cells of
    // columns 0-2 get colour 0 twice.
    if (column < SPRITE0_COLUMNS) return out;
    if (column == FREE_COLUMN) return matrices.free_columns[row_pair];
    // Two sprite pixel cells lie over one cell: column 3 takes 0 and 1 of its row pair, column 38
    // takes 70 and 71.
    const std::size_t first = row_pair * SPRITE_CELL_COLUMNS + 2 * (column - SPRITE0_COLUMNS);
    for (std::size_t k = first; k < first + 2; ++k) add_sprite_cell_costs(matrices.sprite_cells[k], layers, k, out);
    return out;
}

CellCostMatrix hires_cell_choice_table(const HiresPairMatrices& matrices, const SpriteCellLayers& layers,
                                       std::size_t row_pair, std::size_t column) {
    CellCostMatrix out = hires_cell_sprite_table(matrices, layers, row_pair, column);
    // Both row pairs must be weighed before the choice, because the pair picked for 98 is also
    // shown in 99.
    if (row_pair == LAST_CELL_ROW) {
        const CellCostMatrix next = hires_cell_sprite_table(matrices, layers, row_pair + 1, column);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] += next[i];
    }
    return out;
}

HiresCells choose_hires_cells(const HiresPairMatrices& matrices, const SpriteCellLayers& layers) {
    HiresCells out;
    parallel_for(LAST_CELL_ROW + 1, [&](std::size_t r) {
        for (std::size_t column = 0; column < FLISPR_COLUMNS; ++column) {
            // Entry 100 splits into 1-colour 6 and 0-colour 4.
            const std::size_t best = cheapest_entry(hires_cell_choice_table(matrices, layers, r, column));
            out.one[r * FLISPR_COLUMNS + column] = static_cast<std::uint8_t>(best / 16);
            out.zero[r * FLISPR_COLUMNS + column] = static_cast<std::uint8_t>(best % 16);
        }
    });
    // Runs after the parallel loop, since it copies row pair 98's finished cells.
    for (std::size_t column = 0; column < FLISPR_COLUMNS; ++column) {
        out.one[(LAST_CELL_ROW + 1) * FLISPR_COLUMNS + column] = out.one[LAST_CELL_ROW * FLISPR_COLUMNS + column];
        out.zero[(LAST_CELL_ROW + 1) * FLISPR_COLUMNS + column] = out.zero[LAST_CELL_ROW * FLISPR_COLUMNS + column];
    }
    return out;
}

HiresGridCosts hires_grid_costs(const HiresPairMatrices& matrices, const HiresCells& cells) {
    ensure(matrices.sprite_cells.size() == SPRITE_CELLS, "hires_grid_costs: a matrix a sprite pixel cell");
    HiresGridCosts out{std::vector<std::array<float, 16>>(SPRITE_CELLS), std::vector<float>(SPRITE_CELLS)};
    for (std::size_t k = 0; k < SPRITE_CELLS; ++k) {
        const std::size_t cell = cell_over_sprite_cell(k);
        const std::uint8_t f = cells.one[cell], z = cells.zero[cell];
        // A larger colour would read past the matrix or into another 1-colour's row.
        ensure(f < 16 && z < 16, "hires_grid_costs: a cell colour above 15");
        const PairCostMatrix& m = matrices.sprite_cells[k];
        // For f = 6 and z = 4 this copies entries 96 to 111, and the current cost is entry 100.
        // That is the cost with the plain 0-colour behind, even where a sprite colour would be
        // cheaper.
        std::copy_n(m.begin() + 16 * f, 16, out.costs[k].begin());
        out.current[k] = m[16 * f + z];
    }
    return out;
}

}  // namespace kelvorin::core
