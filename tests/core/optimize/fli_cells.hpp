// Multicolour FLI cells as the FLI solver hands them to the shared cell solver, for the tests and the
// benchmarks: a 148 x 200 picture of 2 x 1 pixels on a black background, each block's first choice
// as the first solution, its 925 colour-RAM cells (at most 9 candidates) and its 7,289 line cells
// (at most 25) beside that solution's colour RAM.
#pragma once

#include "core/cells/solve.hpp"
#include "core/color/to_lab.hpp"
#include "core/fli/blocks.hpp"
#include "core/fli/refine.hpp"
#include "core/optimize/cell_solver.hpp"
#include "core/parallel.hpp"

#include <vector>

namespace kelvorin::core {

struct FliCells {
    std::vector<float> costs;               // 136 a pixel
    std::vector<std::uint8_t> backgrounds;  // 200 lines of black
    std::vector<std::vector<ColorRamCandidate>> blocks;
    std::vector<ColorMask> masks;                // the first solution's mask plane
    std::vector<cell_solver::SolverCell> ram;    // 925 colour-RAM cells
    std::vector<cell_solver::SolverCell> lines;  // 7,289 line cells
};

inline FliCells fli_cells(const RgbImage& target, const LabPalette& palette, const Dither& dither) {
    ensure(target.w == FLI_MC_WIDTH && target.h == 200, "fli_cells: not a 148 x 200 picture");
    FliCells out;
    out.costs = cell_solver::mix_plan_pair_costs(to_lab(target), palette,
                                                 drawn_mix_plan(palette, dither, dither.method, 2, 1), dither.spread);
    out.backgrounds.assign(200, 0);
    out.blocks.resize(FLI_BLOCKS);
    parallel_for(FLI_BLOCKS, [&](std::size_t i) {
        out.blocks[i] = solve_fli_block(out.costs, out.backgrounds, i / FLI_CELLS_ACROSS, i % FLI_CELLS_ACROSS);
    });
    out.masks = fli_block_sets(out.blocks, out.backgrounds, ALL_COLORS);
    std::vector<std::uint8_t> color_ram;
    for (std::size_t i = 0; i < FLI_BLOCKS; ++i) {
        out.ram.push_back(color_ram_cell(out.masks, out.blocks[i], out.backgrounds, ALL_COLORS, i).cell);
        color_ram.push_back(out.blocks[i].front().color);
    }
    out.lines.resize((FLI_LAST_COLOR_LINE + 1) * FLI_CELLS_ACROSS);
    parallel_for(out.lines.size(), [&](std::size_t n) {
        out.lines[n] = fli_line_cell(out.masks, out.costs, out.backgrounds, color_ram, ALL_COLORS, n / FLI_CELLS_ACROSS,
                                     n % FLI_CELLS_ACROSS);
    });
    return out;
}

}  // namespace kelvorin::core
