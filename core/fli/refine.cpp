/*
 * Builds lists of alternative colour masks for FLI cells and lets the shared cell solver pick
 * among them, changing the caller's pixels and masks. The hires path is a single solve over line
 * cells. The multicolour path solves twice: the masks and the colour RAM that come out of the
 * first solve are inputs to the cells of the second, so the two cannot be swapped or merged. Cells
 * are built in parallel, each worker writing its own slot, while the solver runs once over the
 * finished list.
 */
#include "core/fli/refine.hpp"

#include "core/error.hpp"
#include "core/fli/blocks.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <array>

namespace kelvorin::core {
namespace {

using cell_solver::SolverCell;

constexpr std::size_t HIRES_WIDTH = 296, LINES = 200;

// Cells of one picture line after another, 37 a line, line 196 standing for lines 196-199.
std::size_t cell_height(std::size_t line) { return line == FLI_LAST_COLOR_LINE ? LINES - FLI_LAST_COLOR_LINE : 1; }

}  // namespace

// The order of `pairs` is the contract here: list n belongs to line n / 37 and column n % 37, the
// same numbering the cells get. `sets` must already hold the masks `pixels` was dithered under,
// because each cell starts from them.
void refine_hires_fli_cells(const FliContext& context, IndexImage& pixels, std::vector<ColorMask>& sets,
                            std::span<const std::vector<ColorPair>> pairs) {
    constexpr std::size_t CELLS = (FLI_LAST_COLOR_LINE + 1) * FLI_CELLS_ACROSS;
    ensure(pixels.w == HIRES_WIDTH && pixels.h == LINES && sets.size() == pixels.data.size() && pairs.size() == CELLS,
           "refine_hires_fli_cells: not a 296 x 200 picture with a pair list a cell");
    std::vector<SolverCell> cells(CELLS);
    parallel_for(CELLS, [&](std::size_t n) {
        const std::size_t line = n / FLI_CELLS_ACROSS, column = n % FLI_CELLS_ACROSS, h = cell_height(line);
        SolverCell& cell = cells[n];
        cell = cell_solver::cell_of_plane(sets, HIRES_WIDTH, 8 * column, line, 8, h, column, line);
        // A list may be shorter than the limit, even empty; the cell then keeps its current masks
        // and whatever candidates were added.
        for (std::size_t k = 0; k < pairs[n].size() && k < FLI_KEPT_PAIRS; ++k) {
            const ColorPair& pair = pairs[n][k];
            // A hires pair applies to the whole cell, so one mask is repeated for its 8 pixels, or
            // 32 in the bottom cells.
            cell_solver::add_candidate(
                cell, std::vector<ColorMask>(8 * h, static_cast<ColorMask>(color_bit(pair[0]) | color_bit(pair[1]))));
        }
    });
    const FliSolveInput& in = context.input;
    cell_solver::solve_cells_with_metric(in.target, pixels, sets, cells, FLI_HIRES_GRID, in.dither, in.palette, 1, 1,
                                         in.edges);
}

// Keeps `colors` in step with the cell's candidates, so the index the solver returns for a cell
// can be looked up directly as a colour.
ColorRamCell color_ram_cell(std::span<const ColorMask> sets, std::span<const ColorRamCandidate> choices,
                            std::span<const std::uint8_t> line_backgrounds, ColorMask allowed, std::size_t cell) {
    ensure(cell < FLI_BLOCKS && !choices.empty() && line_backgrounds.size() == LINES &&
               sets.size() == FLI_MC_WIDTH * LINES,
           "color_ram_cell: a cell outside the 148 x 200 picture");
    const std::size_t row = cell / FLI_CELLS_ACROSS, column = cell % FLI_CELLS_ACROSS;
    ColorRamCell out;
    out.cell = cell_solver::cell_of_plane(sets, FLI_MC_WIDTH, 4 * column, 8 * row, 4, 8, column, row);
    // Entry 0 stands for the cell's current masks, which were made from the first choice.
    out.colors.push_back(choices.front().color);
    for (std::size_t n = 0; n < choices.size() && n < FLI_KEPT_COLOR_RAMS; ++n) {
        const ColorRamCandidate& choice = choices[n];
        // One mask a pixel, row by row: k / 4 is the line within the block, so k = 13 lies on its
        // fourth line.
        std::vector<ColorMask> block(32);
        for (std::size_t k = 0; k < block.size(); ++k) {
            const std::size_t y = 8 * row + k / 4;
            // Lines 197-199 show line 196's pair.
            const std::size_t line = std::min(y, FLI_LAST_COLOR_LINE) - 8 * row;
            ensure(line < choice.pairs.size(), "color_ram_cell: a choice without a pair for a line");
            block[k] = within_allowed(static_cast<ColorMask>(color_bit(choice.color) | pair_bits(choice.pairs[line]) |
                                                     color_bit(line_backgrounds[y])),
                              allowed);
        }
        // A colour is recorded only when its block was accepted. Were it pushed for a rejected
        // duplicate too, every later colour would sit one index too high and the wrong colour RAM
        // would be read back.
        if (cell_solver::add_candidate(out.cell, std::move(block))) out.colors.push_back(choice.color);
    }
    return out;
}

// Ranks the pairs afresh with the background and the colour RAM both fixed, since the best pairs
// for a block's first choice need not suit the colour RAM finally taken.
SolverCell fli_line_cell(std::span<const ColorMask> sets, std::span<const float> costs,
                         std::span<const std::uint8_t> line_backgrounds, std::span<const std::uint8_t> color_ram,
                         ColorMask allowed, std::size_t line, std::size_t column) {
    ensure(line <= FLI_LAST_COLOR_LINE && column < FLI_CELLS_ACROSS && color_ram.size() == FLI_BLOCKS &&
               line_backgrounds.size() == LINES && sets.size() == FLI_MC_WIDTH * LINES &&
               costs.size() == FLI_MC_WIDTH * LINES * FLI_PAIRS,
           "fli_line_cell: a cell outside the 148 x 200 picture");
    const std::uint8_t ram = color_ram[column + line / 8 * FLI_CELLS_ACROSS];
    const std::size_t h = cell_height(line);
    std::array<float, FLI_PAIRS> sums{};
    // The bottom cell adds up 16 pixels instead of 4, each line against its own background, though
    // all four must share one pair.
    for (std::size_t y = line; y < line + h; ++y)
        for (std::size_t x = 4 * column; x < 4 * column + 4; ++x)
            add_pair_costs_with_fixed(costs.subspan((y * FLI_MC_WIDTH + x) * FLI_PAIRS, FLI_PAIRS),
                                      line_backgrounds[y] & 15, ram, sums);
    SolverCell cell = cell_solver::cell_of_plane(sets, FLI_MC_WIDTH, 4 * column, line, 4, h, column, line);
    for (const std::size_t pair : cell_solver::lowest_value_indices(sums, FLI_KEPT_PAIRS)) {
        std::vector<ColorMask> block(4 * h);
        for (std::size_t k = 0; k < block.size(); ++k)
            block[k] = within_allowed(
                static_cast<ColorMask>(color_bit(ram) | pair_bits(pair) | color_bit(line_backgrounds[line + k / 4])),
                allowed);
        // The result can be ignored here, as no second list has to match the candidates' indices.
        cell_solver::add_candidate(cell, std::move(block));
    }
    return cell;
}

// `blocks`, `line_backgrounds` and `sets` must come from the same solution, or the first stage
// would pair the current masks with a colour RAM they were not built from.
void refine_multicolor_fli(const FliContext& context, std::span<const std::vector<ColorRamCandidate>> blocks,
                           std::span<const float> costs, std::span<const std::uint8_t> line_backgrounds,
                           IndexImage& pixels, std::vector<ColorMask>& sets) {
    ensure(blocks.size() == FLI_BLOCKS && pixels.w == FLI_MC_WIDTH && pixels.h == LINES &&
               sets.size() == pixels.data.size(),
           "refine_multicolor_fli: not a 148 x 200 picture with its 925 blocks");
    const FliSolveInput& in = context.input;

    // Stage 1: the colour RAM.
    std::vector<ColorRamCell> ram_cells(FLI_BLOCKS);
    parallel_for(FLI_BLOCKS, [&](std::size_t i) {
        ram_cells[i] = color_ram_cell(sets, blocks[i], line_backgrounds, context.allowed, i);
    });
    std::vector<SolverCell> cells(FLI_BLOCKS);
    // Only the cells are moved out; the `colors` lists stay behind for the lookup after the solve.
    for (std::size_t i = 0; i < FLI_BLOCKS; ++i) cells[i] = std::move(ram_cells[i].cell);
    const cell_solver::CellSolution first = cell_solver::solve_cells_with_metric(
        in.target, pixels, sets, cells, FLI_COLOR_RAM_GRID, in.dither, in.palette, 2, 1, in.edges);
    std::vector<std::uint8_t> color_ram(FLI_BLOCKS);
    // Choice 0 yields the block's original colour RAM, any other the colour of the accepted
    // candidate at that index.
    for (std::size_t i = 0; i < FLI_BLOCKS; ++i) color_ram[i] = ram_cells[i].colors.at(first.choices.at(i));

    // Stage 2: the lines' pairs beside that colour RAM.
    constexpr std::size_t LINE_CELLS = (FLI_LAST_COLOR_LINE + 1) * FLI_CELLS_ACROSS;
    cells.assign(LINE_CELLS, {});
    // Has to follow the first solve: it reads the masks as that solve left them together with the
    // colour RAM just derived.
    parallel_for(LINE_CELLS, [&](std::size_t n) {
        cells[n] = fli_line_cell(sets, costs, line_backgrounds, color_ram, context.allowed, n / FLI_CELLS_ACROSS,
                                 n % FLI_CELLS_ACROSS);
    });
    cell_solver::solve_cells_with_metric(in.target, pixels, sets, cells, FLI_LINE_GRID, in.dither, in.palette, 2, 1,
                                         in.edges);
}

}  // namespace kelvorin::core
