/*
 * Improves a finished multicolour rendering in two passes of the shared cell solver, first over
 * the colour RAM, then over the screen colour pairs. For each cell, a candidate function lists the
 * current masks and the cheapest alternatives as blocks of allowed colours per pixel, and the
 * solver picks one block a cell. The second pass depends on the first: it scores pairs under the
 * colour RAM just chosen and starts from the masks the first pass left. Both read the same sprite
 * owners, which stay fixed throughout.
 */
#include "core/flispr/mc_refine.hpp"

#include "core/dither/total_order.hpp"
#include "core/error.hpp"
#include "core/fli/cell_costs.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <array>

namespace kelvorin::core {
namespace {

using cell_solver::SolverCell;

constexpr std::size_t WIDTH = MC_FLISPR_WIDTH, PAIRS = ColorPairTable::count;

// The colour pixel (x, y) is fixed to by the sprite in front of it, if one is.
std::optional<std::uint8_t> sprite_shown(const McRefinement& r, std::size_t x, std::size_t y) {
    // Owners exist just for the columns between these bounds; an index made from any other x would
    // land in a wrong cell.
    if (x < MC_SPRITE0_PIXELS || x >= MC_SPRITES_END) return std::nullopt;
    return r.colors.owners[y / 2 * SPRITE_CELL_COLUMNS + (x - MC_SPRITE0_PIXELS) / 2];
}

// A block's mask at (x, y): the sprite's colour where one shows, else the four FLI colours.
ColorMask fli_mask(const McRefinement& r, std::size_t x, std::size_t y, std::uint8_t color_ram, std::size_t pair) {
    if (const std::optional<std::uint8_t> sprite = sprite_shown(r, x, y))
        return within_allowed(color_bit(*sprite), r.solver.allowed);
    return within_allowed(
        static_cast<ColorMask>(color_bit(r.colors.line_colors[y]) | color_bit(color_ram) | pair_bits(pair)),
        r.solver.allowed);
}

// The evaluator holds a reference to the refinement, so it must not outlive it.
FliPixelEvaluator evaluator(const McRefinement& r) {
    return [&r](std::size_t p, std::uint8_t color_ram, std::span<float> totals) {
        pixel_cost_in_line(r.solver, r.colors.line_colors, p, color_ram, totals);
    };
}

}  // namespace

McColorRamCandidates mc_color_ram_candidates(const McRefinement& r, std::size_t i) {
    ensure(i < MC_REFINED_COLOR_RAM && r.masks.size() == WIDTH * FLISPR_LINES,
           "mc_color_ram_candidates: a character cell outside columns 3-39");
    const std::size_t column = SPRITE0_COLUMNS + i % MC_REFINED_COLUMNS, row = i / MC_REFINED_COLUMNS;
    const std::size_t x0 = 4 * column, y0 = 8 * row;
    ColorRamSearch search{r.colors.line_colors, row, column, r.visible, evaluator(r)};
    std::vector<ColorRamCandidate> options;
    while (std::optional<ColorRamCandidate> option = next_color_ram_pairs(search)) options.push_back(std::move(*option));
    // total_less orders costs that are not numbers too, which keeps the comparison valid for the
    // sort. Equal costs go to the lower colour.
    std::ranges::stable_sort(options, [](const ColorRamCandidate& a, const ColorRamCandidate& b) {
        return total_less(a.cost, b.cost) || (!total_less(b.cost, a.cost) && a.color < b.color);
    });
    if (options.size() > MC_KEPT_COLOR_RAM) options.resize(MC_KEPT_COLOR_RAM);

    // Candidate 0 is the cell as it stands, paired with its present colour RAM, so the solver can
    // keep it.
    McColorRamCandidates out{cell_solver::cell_of_plane(r.masks, WIDTH, x0, y0, 4, 8, column, row),
                             {r.colors.layer.color_ram[row * FLISPR_COLUMNS + column]}};
    for (const ColorRamCandidate& option : options) {
        std::vector<ColorMask> block(4 * 8);
        for (std::size_t b = 0; b < block.size(); ++b) {
            // Lines 198-199 show row pair 98's colours.
            const std::size_t line_pair = std::min<std::size_t>(b / 4 / 2, row == FLI_CHAR_ROWS - 1 ? 2 : 3);
            block[b] = fli_mask(r, x0 + b % 4, y0 + b / 4, option.color, option.pairs.at(line_pair));
        }
        // A colour is added just when its block was, so that colors[n] still belongs to candidate
        // n when the solver's choice is looked up.
        if (cell_solver::add_candidate(out.cell, std::move(block))) out.colors.push_back(option.color);
    }
    return out;
}

SolverCell mc_cell_candidates(const McRefinement& r, std::size_t i) {
    ensure(i < MC_REFINED_CELLS && r.masks.size() == WIDTH * FLISPR_LINES,
           "mc_cell_candidates: a cell outside columns 3-39 of row pairs 0-98");
    const std::size_t column = SPRITE0_COLUMNS + i % MC_REFINED_COLUMNS, row_pair = i / MC_REFINED_COLUMNS;
    const std::size_t h = row_pair == LAST_CELL_ROW ? 4 : 2, x0 = 4 * column, y0 = 2 * row_pair;
    const std::uint8_t color_ram = r.colors.layer.color_ram[row_pair / 4 * FLISPR_COLUMNS + column];
    // The sums run over visible pixels alone: a pixel under a sprite must not sway the choice of
    // pair.
    std::array<float, PAIRS> sums{};
    const FliPixelEvaluator evaluate = evaluator(r);
    for (std::size_t y = y0; y < y0 + h; ++y)
        for (std::size_t x = x0; x < x0 + 4; ++x)
            if (r.visible[y * WIDTH + x] != 0) evaluate(y * WIDTH + x, color_ram, sums);
    SolverCell out = cell_solver::cell_of_plane(r.masks, WIDTH, x0, y0, 4, h, column, row_pair);
    for (const std::size_t pair : cell_solver::lowest_value_indices(sums, MC_KEPT_PAIRS)) {
        std::vector<ColorMask> block(4 * h);
        for (std::size_t b = 0; b < block.size(); ++b) block[b] = fli_mask(r, x0 + b % 4, y0 + b / 4, color_ram, pair);
        cell_solver::add_candidate(out, std::move(block));
    }
    return out;
}

void refine_mc_flispr(const FlisprSolver& solver, const McColors& colors, IndexImage& rendering,
                      std::vector<ColorMask>& masks) {
    const std::vector<std::uint8_t> visible = mc_fli_visible(colors.owners);
    const auto solve = [&](std::span<const SolverCell> cells, const cell_solver::CellGrid& grid) {
        return cell_solver::solve_cells_with_metric(solver.target, rendering, masks, cells, grid, solver.dither,
                                                    solver.palette, solver.pixel_width, solver.pixel_height,
                                                    solver.edges);
    };

    const McRefinement first{solver, colors, visible, masks};
    std::vector<McColorRamCandidates> candidates(MC_REFINED_COLOR_RAM);
    // Every candidate is built before the solver runs, since it rewrites the masks they start
    // from.
    parallel_for(MC_REFINED_COLOR_RAM, [&](std::size_t i) { candidates[i] = mc_color_ram_candidates(first, i); });
    std::vector<SolverCell> cells(MC_REFINED_COLOR_RAM);
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = std::move(candidates[i].cell);
    const cell_solver::CellSolution chosen = solve(cells, MC_FLISPR_COLOR_RAM_GRID);

    // The cell pass scores its pairs under the colour RAM the first pass chose.
    McColors updated = colors;
    // Maps the 37 refined columns back to the 40 of the colour RAM: i = 38 is row 1, column 4,
    // entry 44.
    for (std::size_t i = 0; i < MC_REFINED_COLOR_RAM; ++i)
        updated.layer.color_ram[i / MC_REFINED_COLUMNS * FLISPR_COLUMNS + SPRITE0_COLUMNS + i % MC_REFINED_COLUMNS] =
            candidates[i].colors.at(chosen.choices.at(i));
    const McRefinement second{solver, updated, visible, masks};
    cells.assign(MC_REFINED_CELLS, {});
    parallel_for(MC_REFINED_CELLS, [&](std::size_t i) { cells[i] = mc_cell_candidates(second, i); }, 8);
    // The choices are not read back. The result is in the rendering and the masks, and the updated
    // colour RAM ends with this function.
    solve(cells, MC_FLISPR_CELL_GRID);
}

}  // namespace kelvorin::core
