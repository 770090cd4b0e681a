// AFLI and multicolour FLI: the conversion of a photo at Fast and Best under none, bayer4 and floyd,
// and its phases (the multicolour pair costs, the 925 block solves of one background, the hires
// pair ranking, the Best-quality refinement of each kind), and the encoder that every render runs
// on the current pixels; each at 1 and 8 workers.
#include "core/cells/solve.hpp"
#include "core/convert/prepare.hpp"
#include "core/convert/target.hpp"
#include "core/dither/dispatch.hpp"
#include "core/fli/blocks.hpp"
#include "core/fli/convert.hpp"
#include "core/fli/encode.hpp"
#include "core/fli/refine.hpp"
#include "core/fli/solve.hpp"
#include "core/optimize/cell_solver.hpp"
#include "core/parallel.hpp"
#include "tests/core/cells/photo.hpp"
#include "tests/core/convert/source_pictures.hpp"
#include "tests/core/optimize/fli_cells.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>

namespace {

using namespace kelvorin::core;

const PaletteColors& palette() { return BUILTIN_PALETTES[0].rgb; }

// The benchmarks' method arguments 0, 1 and 2 are indices into this list, so reordering it changes
// what each registered run measures.
constexpr std::array<DitherMethod::Value, 3> METHODS{DitherMethod::none, DitherMethod::bayer4, DitherMethod::floyd};

// A negative argument becomes a huge index in the cast, so at() throws for it just as for one past
// the end.
DitherMethod method_of(std::int64_t arg) { return METHODS.at(static_cast<std::size_t>(arg)); }

// convert_fli from the prepared photo: format (0 afli, 1 fli), quality (0 fast, 1 best), method, workers.
void BM_ConvertFli(benchmark::State& state) {
    Settings s;
    s.format = state.range(0) == 1 ? Format::fli : Format::afli;
    s.quality = state.range(1) == 1 ? Quality::best : Quality::fast;
    s.dither.method = method_of(state.range(2));
    const Settings eff = s.effective();
    // Static, so the photo is made once and shared by all the argument combinations; the
    // preparation below depends on the settings and is repeated for each.
    static const SourcePicture photo = testing_pictures::photo(320, 200);
    const PreparedSource prepared = *prepare_source(photo, eff, std::nullopt);
    const PaletteColors colors = eff.palette_colors();
    const ConvertContext context = prepared_context(prepared, eff, colors);
    // Made after the preparation and alive until the function returns, so it is in place for the
    // whole timed loop.
    const ThreadCap cap(static_cast<std::size_t>(state.range(3)));
    for (auto _ : state) benchmark::DoNotOptimize(convert_fli(context));
    state.SetLabel(fmt::format("{} {} {}", eff.format.name(), eff.quality.name(), eff.dither.method.name()));
}
// The lists stand in the order of range(0) to range(3), and their product gives 2 x 2 x 3 x 2 = 24
// runs.
BENCHMARK(BM_ConvertFli)->ArgsProduct({{0, 1}, {0, 1}, {0, 1, 2}, {1, 8}})->Unit(benchmark::kMillisecond);

// Multicolour: the 136 pair costs of every pixel under a method's plan.
void BM_FliPairCosts(benchmark::State& state) {
    const RgbImage target = photo_like(148, 200);
    const std::vector<Lab> lab = to_lab(target);
    Dither dither;
    const MixPlan plan = drawn_mix_plan(test_palette_lab(), dither, method_of(state.range(0)), 2, 1);
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    // The 136 pairs are the 120 of two different colours out of 16 and the 16 of a colour with
    // itself.
    for (auto _ : state)
        benchmark::DoNotOptimize(cell_solver::mix_plan_pair_costs(lab, test_palette_lab(), plan, dither.spread));
    state.SetLabel(std::string(method_of(state.range(0)).name()));
}
BENCHMARK(BM_FliPairCosts)->ArgsProduct({{0, 1, 2}, {1, 8}})->Unit(benchmark::kMillisecond);

// Multicolour: the 925 blocks solved for one background, as each background tried costs.
void BM_FliBlockSolves(benchmark::State& state) {
    // Solving the cells' costs is setup, done once for both worker counts and only read by the
    // loop below.
    static const FliCells cells = [] {
        Dither dither;
        dither.method = DitherMethod::bayer4;
        return fli_cells(photo_like(148, 200), test_palette_lab(), dither);
    }();
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    std::vector<std::vector<ColorRamCandidate>> blocks(FLI_BLOCKS);
    for (auto _ : state) {
        // Each index writes only its own element of blocks, which is sized beforehand, so the
        // workers need no lock. The index runs row by row: 148 pixels make 37 cells of 4, so block
        // 100 is row 2, column 26.
        parallel_for(FLI_BLOCKS, [&](std::size_t i) {
            blocks[i] = solve_fli_block(cells.costs, cells.backgrounds, i / FLI_CELLS_ACROSS, i % FLI_CELLS_ACROSS);
        });
        benchmark::DoNotOptimize(blocks.data());
    }
}
BENCHMARK(BM_FliBlockSolves)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// Hires: every cell's best pair (Fast) or 24 (Best) under bayer4's plan.
void BM_FliHiresPairs(benchmark::State& state) {
    const RgbImage target = photo_like(296, 200);
    Dither dither;
    dither.method = DitherMethod::bayer4;
    const FliSolveInput input{false, target, palette(), ALL_COLORS, dither, std::nullopt, {}, std::nullopt, false};
    const FliContext context(input);
    const std::size_t keep = state.range(0) == 1 ? FLI_KEPT_PAIRS : 1;
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(rank_fli_hires_pairs(context, DitherMethod::bayer4, keep));
    state.SetLabel(keep == 1 ? "fast" : "best");
}
BENCHMARK(BM_FliHiresPairs)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond);

// The Best-quality refinement from the first solution: multicolour's two stages, hires's cells;
// kind (0 hires, 1 multicolour), method, workers.
void BM_FliRefinement(benchmark::State& state) {
    const bool mc = state.range(0) == 1;
    const RgbImage target = photo_like(mc ? 148 : 296, 200);
    Dither dither;
    dither.method = method_of(state.range(1));
    const FliSolveInput input{mc, target, palette(), ALL_COLORS, dither, 0, {}, std::nullopt, true};
    const FliContext context(input);
    // A multicolour pixel is two hires pixels wide, which is also why its target is 148 wide and
    // not 296.
    const std::size_t pw = mc ? 2 : 1;
    const ThreadCap cap(static_cast<std::size_t>(state.range(2)));
    // Only the chosen kind's input is computed; the other stays empty and is not read, since the
    // loop branches on the same mc.
    const FliCells cells = mc ? fli_cells(target, test_palette_lab(), dither) : FliCells{};
    const auto pairs = mc ? std::vector<std::vector<ColorPair>>{} : rank_fli_hires_pairs(context, dither.method, 24);
    // Both kinds are brought to one form here, a list of colour sets, so that the same call can
    // draw the first rendering the refinement starts from.
    const std::vector<ColorMask> first = mc ? cells.masks : fli_pair_sets(pairs);
    const IndexImage rendering(
        dither_picture(target, context.palette_lab, dither, OptionalMasks(first), std::nullopt, pw, 1), target.w,
        target.h);
    for (auto _ : state) {
        state.PauseTiming();
        // The refinement takes both the sets and the pixels to work on, so each iteration starts
        // from fresh copies of the first solution; otherwise later iterations would refine an
        // already refined picture and measure less work. The copying is kept out of the time.
        std::vector<ColorMask> sets = first;
        IndexImage pixels = rendering;
        state.ResumeTiming();
        if (mc)
            refine_multicolor_fli(context, cells.blocks, cells.costs, cells.backgrounds, pixels, sets);
        else
            refine_hires_fli_cells(context, pixels, sets, pairs);
        benchmark::DoNotOptimize(pixels.data.data());
    }
    state.SetLabel(fmt::format("{} {}", mc ? "fli" : "afli", dither.method.name()));
}
BENCHMARK(BM_FliRefinement)->ArgsProduct({{0, 1}, {0, 1, 2}, {1, 8}})->Unit(benchmark::kMillisecond);

void BM_EncodeFli(benchmark::State& state) {
    const bool mc = state.range(0) == 1;
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    std::vector<std::uint8_t> pixels((mc ? 148 : 296) * 200);
    std::uint32_t seed = 7;
    // The assignment inside the expression advances the seed for each pixel, and bits 16-19 give
    // the colour: seed 7 becomes 3429651764, which shifted is 52332, and % 16 gives 12. The
    // colours ignore any cell limits, so the encoder gets rows with far more colours than a real
    // picture's cells would hold.
    for (auto& p : pixels) p = static_cast<std::uint8_t>(((seed = seed * 1103515245u + 12345u) >> 16) % 16);
    ResolvedLines lines;
    // Multicolour gets a background for each of the 200 lines, the same 6 as the single background
    // passed to encode_fli; hires leaves both unset.
    if (mc) lines.bg = LineList(200, 6);
    for (auto _ : state) {
        const FliEncoding e =
            encode_fli(pixels, mc, mc ? OptionalColor{6} : std::nullopt, lines, builtin_palette("colodore"));
        benchmark::DoNotOptimize(e.data.bitmap.data());
    }
    state.SetLabel(mc ? "fli 148 x 200" : "afli 296 x 200");
}
BENCHMARK(BM_EncodeFli)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond);

}  // namespace
