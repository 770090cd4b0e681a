/*
 * Builds lists of candidate mask blocks and hands them to the cell solver in two passes that share
 * one rendering and one set of masks. The first pass settles a colour pair for each refined cell;
 * its choices are mapped back to pairs. The second pass offers each sprite pixel cell the colours
 * possible behind its cell's settled 1-colour, so it can't start before the first has ended.
 */
#include "core/flispr/hires_refine.hpp"

#include "core/error.hpp"
#include "core/fli/cell_costs.hpp"
#include "core/parallel.hpp"

#include <algorithm>

namespace kelvorin::core {
namespace {

using cell_solver::SolverCell;

constexpr std::size_t WIDTH = 320;

// What sprite pixel cell k's 0 bits show behind 1-colour f where the cell's 0-colour is z.
std::uint8_t shown_behind(const HiresRefinement& r, std::uint8_t f, std::uint8_t z, std::size_t k) {
    // The same rule that fills the shown colours of the first choice, so a candidate stands for
    // what the sprites would show there.
    const std::optional<std::size_t> layer = sprite_cell_layer(r.matrices.sprite_cells.at(k), f, z, r.layers, k);
    return layer ? r.layers.colors[*layer][k] : z;
}

// Equal colours give a mask with a single bit.
ColorMask pair_mask(std::uint8_t a, std::uint8_t b, ColorMask allowed) {
    return within_allowed(static_cast<ColorMask>(color_bit(a) | color_bit(b)), allowed);
}

}  // namespace

HiresCellCandidates hires_cell_candidates(const HiresRefinement& r, std::size_t i) {
    ensure(i < HIRES_REFINED_CELLS && r.masks.size() == WIDTH * FLISPR_LINES,
           "hires_cell_candidates: a cell outside columns 3-39 of row pairs 0-98");
    const std::size_t column = SPRITE0_COLUMNS + i % HIRES_REFINED_COLUMNS, row_pair = i / HIRES_REFINED_COLUMNS;
    // Row pair 98's block is four lines high, 196 to 199, because its pair also colours row pair
    // 99.
    const std::size_t h = row_pair == LAST_CELL_ROW ? 4 : 2, x0 = 8 * column, y0 = 2 * row_pair;
    const std::size_t cell = row_pair * FLISPR_COLUMNS + column;
    // The current pair goes in first, beside the current masks, so index 0 means "unchanged" in
    // both lists.
    HiresCellCandidates out{cell_solver::cell_of_plane(r.masks, WIDTH, x0, y0, 8, h, column, row_pair),
                            {{r.colors.cells.one[cell], r.colors.cells.zero[cell]}}};
    const CellCostMatrix table = hires_cell_choice_table(r.matrices, r.layers, row_pair, column);
    for (const std::size_t entry : cell_solver::lowest_value_indices(table, HIRES_KEPT_PAIRS)) {
        const auto f = static_cast<std::uint8_t>(entry / 16), z = static_cast<std::uint8_t>(entry % 16);
        std::vector<ColorMask> block(8 * h);
        for (std::size_t b = 0; b < block.size(); ++b) {
            const std::size_t x = x0 + b % 8, y = y0 + b / 8;
            const std::uint8_t behind =
                column == FREE_COLUMN ? z : shown_behind(r, f, z, y / 2 * SPRITE_CELL_COLUMNS + (x - SPRITE_CELLS_X) / 4);
            block[b] = pair_mask(f, behind, r.allowed);
        }
        // The pair is added only if the block was taken; adding it for a rejected duplicate would
        // shift the later pairs away from their blocks.
        if (cell_solver::add_candidate(out.cell, std::move(block))) out.pairs.push_back({f, z});
    }
    return out;
}

SolverCell hires_sprite_cell_candidates(const HiresRefinement& r, std::span<const std::array<std::uint8_t, 2>> cell_pairs,
                                        std::size_t k) {
    ensure(k < SPRITE_CELLS && cell_pairs.size() == HIRES_REFINED_CELLS && r.masks.size() == WIDTH * FLISPR_LINES,
           "hires_sprite_cell_candidates: a sprite pixel cell past 7,199, or not a pair a refined cell");
    const std::size_t row_pair = k / SPRITE_CELL_COLUMNS, c = k % SPRITE_CELL_COLUMNS;
    // Row pair 99 has no entry of its own and reads 98's: cell 7,199 has c = 71, giving entry 98 *
    // 37 + 35 = 3,661, which is column 38.
    const auto [f, z] = cell_pairs[std::min(row_pair, LAST_CELL_ROW) * HIRES_REFINED_COLUMNS + c / 2];
    const std::size_t x0 = SPRITE_CELLS_X + 4 * c;
    SolverCell out = cell_solver::cell_of_plane(r.masks, WIDTH, x0, 2 * row_pair, 4, 2, x0 / 4, row_pair);
    const auto offer = [&](std::uint8_t behind) {
        // One sprite colour covers the whole sprite pixel cell, so its eight pixels share a mask.
        cell_solver::add_candidate(out, std::vector<ColorMask>(8, pair_mask(f, behind, r.allowed)));
    };
    offer(z);
    // A layer the cell may not show is marked with the no-colour value, which must not reach the
    // mask.
    for (const auto& layer : r.layers.colors)
        if (layer[k] != NO_SPRITE_COLOR) offer(layer[k]);
    return out;
}

void refine_hires_flispr(const FlisprSolver& solver, const HiresPairMatrices& matrices, const HiresColors& colors,
                         IndexImage& rendering, std::vector<ColorMask>& masks) {
    // The masks are held as a view, not a copy: the second pass's candidates start from what the
    // first pass wrote. The vector must not be resized while this is in use.
    const HiresRefinement r{matrices, colors, sprite_cell_layers(colors.shared, colors.band_colors), masks,
                            solver.allowed};
    const auto solve = [&](std::span<const SolverCell> cells, const cell_solver::CellGrid& grid) {
        return cell_solver::solve_cells_with_metric(solver.target, rendering, masks, cells, grid, solver.dither,
                                                    solver.palette, solver.pixel_width, solver.pixel_height,
                                                    solver.edges);
    };

    std::vector<HiresCellCandidates> candidates(HIRES_REFINED_CELLS);
    parallel_for(HIRES_REFINED_CELLS, [&](std::size_t i) { candidates[i] = hires_cell_candidates(r, i); });
    std::vector<SolverCell> cells(HIRES_REFINED_CELLS);
    // Only the solver cells are moved out; the pairs stay behind for decoding the choices.
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = std::move(candidates[i].cell);
    const cell_solver::CellSolution chosen = solve(cells, HIRES_FLISPR_CELL_GRID);
    std::vector<std::array<std::uint8_t, 2>> pairs(HIRES_REFINED_CELLS);
    // A choice is an index into the cell's candidate list, and so into its pairs; the checked
    // access throws if the two ever disagree.
    for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = candidates[i].pairs.at(chosen.choices.at(i));

    cells.assign(SPRITE_CELLS, {});
    parallel_for(SPRITE_CELLS, [&](std::size_t k) { cells[k] = hires_sprite_cell_candidates(r, pairs, k); }, 16);
    // The returned choices aren't needed, since the result is already in the rendering and masks.
    solve(cells, HIRES_FLISPR_SPRITE_GRID);
}

}  // namespace kelvorin::core
