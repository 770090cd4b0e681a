// The shared cell solver on multicolour FLI's cells (148 x 200 pixels of 2 x 1): one refinement pass
// over the 7,289 line cells of at most 25 candidates and over the 925 colour-RAM cells of at most 9,
// under an ordered dither (each cell rendered pixel by pixel) and under Floyd-Steinberg (each cell
// walked by the diffusion), with one worker and with eight; and the whole solve of each stage.
#include "core/color/to_lab.hpp"
#include "core/dither/dispatch.hpp"
#include "core/optimize/block_renderers.hpp"
#include "core/optimize/cell_solver.hpp"
#include "core/parallel.hpp"
#include "tests/core/cells/photo.hpp"
#include "tests/core/optimize/fli_cells.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

using namespace kelvorin::core;
using namespace kelvorin::core::cell_solver;

const PaletteColors& palette() { return BUILTIN_PALETTES[0].rgb; }

// Everything a pass starts from, for one dither method.
struct Start {
    Dither dither;
    // Members are initialised in the order they are declared: lab and linear are computed from
    // target, so target has to stay above them.
    RgbImage target = photo_like(148, 200, 7);
    std::vector<Lab> lab = to_lab(target);
    FliCells cells;
    std::vector<WorkColor> linear = linear_picture(target);
    // Filled for Floyd-Steinberg only; one_pass tests it to choose between the diffused and the
    // plain block renderer.
    std::optional<DiffusionSetup> setup;
    DiffusionOutput diffused;
    IndexImage rendering;
    std::unique_ptr<PerceptualModel> model;

    explicit Start(DitherMethod method) {
        dither.method = method;
        cells = fli_cells(target, test_palette_lab(), dither);
        const OptionalMasks masks = std::span<const ColorMask>(cells.masks);
        // Only floyd goes through the diffusion; any other method is drawn by dither_picture and
        // leaves setup and diffused empty.
        if (method == DitherMethod::floyd) {
            // Kernel, palette, prepass and strength are stored, not just used here, because
            // one_pass hands the same setup to its block walk. The walk must diffuse by the inputs
            // that made the starting picture.
            setup.emplace(DiffusionSetup{get_diffusion_kernel(dither, 2, 1), DiffusionPalette(test_palette_lab(), true),
                                         diffusion_prepass(target, test_palette_lab(), masks), dither.strength,
                                         dither.serpentine});
            // The output is kept whole: its indices become the starting rendering, and its work
            // buffer is what the block walk in one_pass reads.
            diffused = diffuse_error(target, test_palette_lab(), masks, std::nullopt, setup->kernel, setup->strength,
                                     setup->serpentine, true, setup->prepass);
            rendering = IndexImage(diffused.indices, 148, 200);
        } else {
            rendering = IndexImage(dither_picture(target, test_palette_lab(), dither, masks, std::nullopt, 2, 1), 148, 200);
        }
        // Comes last because it compares the target with the finished rendering.
        model = std::make_unique<PerceptualModel>(target, rendering, palette(), 2, 1);
    }
};

// The first call builds both starts, whichever method it asks for; later calls share them as
// constants. A method other than floyd gets the bayer4 start.
const Start& start(DitherMethod method) {
    static const Start bayer4(DitherMethod::bayer4), floyd(DitherMethod::floyd);
    return method == DitherMethod::floyd ? floyd : bayer4;
}

// Times one refinement pass, each round from the same starting state. `lines` chooses the cell
// list and its grid; the two describe the same layout and must be switched together.
void one_pass(benchmark::State& state, DitherMethod method, bool lines) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    const Start& s = start(method);
    const std::vector<SolverCell>& cells = lines ? s.cells.lines : s.cells.ram;
    const CellGrid grid = lines ? FLI_LINE_GRID : FLI_COLOR_RAM_GRID;
    const DitherContext context(s.dither, test_palette_lab(), 2, 1);
    std::size_t changed = 0;
    for (auto _ : state) {
        // The pass works on the model, rendering, masks and choices it is handed, so each round
        // copies them with the clock stopped. Without fresh copies the second round would begin
        // with cells already refined and have less to do.
        state.PauseTiming();
        PerceptualModel model = *s.model;
        IndexImage rendering = s.rendering;
        std::vector<ColorMask> masks = s.cells.masks;
        // One entry per cell, all starting at index 0.
        std::vector<std::size_t> choices(cells.size(), 0);
        std::unique_ptr<cell_solver::CellRenderer> renderer;
        // Declared outside the branch so that the walk given to the renderer still exists while
        // the pass runs.
        std::optional<BlockWalk> walk;
        if (s.setup) {
            walk.emplace(BlockWalk{*s.setup, s.diffused.work, s.lab, s.linear, std::nullopt, 148,
                                   diffusion_pattern(s.setup->kernel)});
            renderer = std::make_unique<DiffusedBlockRenderer>(*walk, s.cells.masks);
        } else {
            renderer = std::make_unique<PlainBlockRenderer>(
                PlainBlockContext{context, s.target, s.lab, test_palette_lab(), std::nullopt}, cells);
        }
        state.ResumeTiming();
        changed = refine_cell_choices(model, rendering, masks, cells, choices, grid, *renderer);
        benchmark::DoNotOptimize(rendering.data.data());
    }
    // Holds the last round's count, which stands for all of them since each round starts alike.
    state.counters["changed"] = static_cast<double>(changed);
}

// Times solve_cells_with_metric from the starting rendering and masks. The clock is never paused
// here, so copying those two is part of the figure, unlike in one_pass.
void whole_solve(benchmark::State& state, DitherMethod method, bool lines) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    const Start& s = start(method);
    for (auto _ : state) {
        IndexImage rendering = s.rendering;
        std::vector<ColorMask> masks = s.cells.masks;
        const CellGrid grid = lines ? FLI_LINE_GRID : FLI_COLOR_RAM_GRID;
        // Taking mean_error into DoNotOptimize gives the result a use, so the solve can't be
        // dropped as dead code.
        benchmark::DoNotOptimize(solve_cells_with_metric(s.target, rendering, masks, lines ? s.cells.lines : s.cells.ram,
                                                         grid, s.dither, palette(), 2, 1, std::nullopt)
                                     .mean_error);
    }
}

// The last argument picks the cells: true for the line cells, false for the colour-RAM cells.
void BM_PassLines_Bayer4(benchmark::State& s) { one_pass(s, DitherMethod::bayer4, true); }
void BM_PassLines_Floyd(benchmark::State& s) { one_pass(s, DitherMethod::floyd, true); }
void BM_PassColorRam_Bayer4(benchmark::State& s) { one_pass(s, DitherMethod::bayer4, false); }
void BM_PassColorRam_Floyd(benchmark::State& s) { one_pass(s, DitherMethod::floyd, false); }
void BM_SolveLines_Bayer4(benchmark::State& s) { whole_solve(s, DitherMethod::bayer4, true); }
void BM_SolveLines_Floyd(benchmark::State& s) { whole_solve(s, DitherMethod::floyd, true); }
void BM_SolveColorRam_Bayer4(benchmark::State& s) { whole_solve(s, DitherMethod::bayer4, false); }
void BM_SolveColorRam_Floyd(benchmark::State& s) { whole_solve(s, DitherMethod::floyd, false); }

// The argument is the worker cap that one_pass and whole_solve read from state.range(0). Passes
// run at 1 and 8, whole solves at 8 alone.
BENCHMARK(BM_PassLines_Bayer4)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassLines_Floyd)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassColorRam_Bayer4)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassColorRam_Floyd)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveLines_Bayer4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveLines_Floyd)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveColorRam_Bayer4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveColorRam_Floyd)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
