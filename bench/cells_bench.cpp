// Cell colour solving and refinement on a 320 x 200 photo-like picture, for koala (160 x 200 pixels of
// 2 x 1) and hires (8 x 8 cells of two colours), at quality fast (one colour set a cell) and best
// (32 kept, every background tried, then refined), whole and phase by phase.
#include "core/cells/solve.hpp"
#include "core/cells/texture.hpp"
#include "core/dither/dispatch.hpp"
#include "core/optimize/refine.hpp"
#include "core/optimize/refine_diffused.hpp"
#include "core/parallel.hpp"
#include "core/color/to_lab.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using namespace kelvorin::core;

// The built-in palette in Lab, converted on first use and then shared.
const LabPalette& palette_lab() {
    static const LabPalette lab = palette_to_lab(BUILTIN_PALETTES[0].rgb);
    return lab;
}
// The same palette in RGB, which the model and the refinement take. Both functions must name the
// same entry, so that a colour index means one colour in both forms.
const PaletteColors& palette() { return BUILTIN_PALETTES[0].rgb; }

// Gradients, a few hard shapes and texture, as a framed photograph gives.
const RgbImage& photo() {
    static const RgbImage p = [] {
        // The fixed seed repeats the same noise in every run, which keeps timings comparable.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> jitter(-10, 10);
        RgbImage out(320, 200);
        for (std::size_t y = 0; y < 200; ++y)
            for (std::size_t x = 0; x < 320; ++x) {
                // Red climbs from 30 at the left edge to about 221 at x = 319, green from 20 to
                // 219 down the picture, and blue swings between 48 and 208 along slanted waves.
                float r = 30 + x * 0.6f, g = 20 + y * 1.0f, b = 128 + 80 * std::sin(x * 0.04f + y * 0.02f);
                const float dx = x - 200.0f, dy = y - 80.0f;
                // A flat disc of radius 40 (40 * 40 = 1600) around (200, 80), whose hard edge cuts
                // through cells.
                if (dx * dx + dy * dy < 1600) r = 230, g = 200, b = 60;
                // With the jitter of 10 the values stay between 10 and 240, so the clamp matters
                // only if the numbers above are changed. The braced list also fixes the order of
                // the three random draws.
                out.at(x, y) = {std::clamp(r + jitter(random), 0.0f, 255.0f),
                                std::clamp(g + jitter(random), 0.0f, 255.0f),
                                std::clamp(b + jitter(random), 0.0f, 255.0f)};
            }
        return out;
    }();
    return p;
}

// The input shared by the solve, render and refine steps of one format. `lab` must be the Lab form
// of `target`, pixel for pixel. `pw` is 2 where the target was halved to 160 pixels wide and 1 at
// 320, and is passed on as the pixel's width.
struct Job {
    RgbImage target;
    std::vector<Lab> lab;
    Settings settings;
    CellRule cells;
    std::size_t pw;
};

const Job& koala() {
    static const Job job = [] {
        // Cells of 4 x 8 pixels with three colours of their own beside one shared background: 160
        // / 4 by 200 / 8 gives 40 x 25 = 1,000 cells.
        Job j{photo().halve_width(), {}, {}, {CellRule::Kind::background, 4, 8, 3}, 2};
        j.lab = to_lab(j.target);
        j.settings.format = Format::koala;
        // Resolved only after the format is set, because effective() works from the settings as
        // they stand.
        j.settings = j.settings.effective();
        return j;
    }();
    return job;
}

const Job& hires() {
    static const Job job = [] {
        // Cells of 8 x 8 pixels with two free colours and no shared background, again 40 x 25 =
        // 1,000 of them.
        Job j{photo(), {}, {}, {CellRule::Kind::free, 8, 8, 2}, 1};
        j.lab = to_lab(j.target);
        j.settings.format = Format::hires;
        j.settings = j.settings.effective();
        return j;
    }();
    return job;
}

// Solves the job's cells with its own dither method, keeping `keep` colour sets a cell. The mask
// 0xFFFF has a bit for each of the sixteen colours, so none is ruled out.
CellSolution solve(const Job& j, std::size_t keep) {
    return *solve_cells(j.lab, j.target.w, j.target.h, palette_lab(), j.cells, CellOptions::of(j.settings), 0xFFFF,
                        j.settings.dither.method, j.pw, 1, keep);
}

// Draws the picture with each cell held to its solved colours: the solution's cell masks are first
// spread over the picture's pixels, then given to the dither. Changes to `s` therefore show only
// if they are made before this call.
IndexImage render(const Job& j, const CellSolution& s) {
    const auto masks = expand_cell_masks_with_lines(s.masks, j.target.w, j.target.h, s.cell_w, s.cell_h, s.lines);
    return IndexImage(dither_picture(j.target, palette_lab(), j.settings.dither, std::span<const ColorMask>(masks),
                                     std::nullopt, j.pw, 1),
                      j.target.w, j.target.h);
}

// Colours a cell can show in all: koala 3 + 1 for the background = 4, hires 2.
std::size_t slots_of(const Job& j) { return j.cells.colors + (j.cells.kind == CellRule::Kind::background ? 1 : 0); }

// The whole road: solve, lend the flat textured cells their texture's colours, dither and draw
// those cells and, at best, refine.
void convert(benchmark::State& state, const Job& j, bool best) {
    // Argument 0 stands for all workers and becomes a cap of 1024; 1 and 8 are passed on as they
    // are.
    const std::size_t workers = static_cast<std::size_t>(state.range(0));
    const ThreadCap cap(workers == 0 ? 1024 : workers);
    for (auto _ : state) {
        // Solved anew in each round, both because the solve is part of the time wanted and because
        // the next steps alter `s`.
        CellSolution s = solve(j, best ? 32 : 1);
        // Lending has to precede render, which builds its masks from `s`. Drawing the textured
        // cells has to follow it, since it writes into the rendered pixels, and refinement then
        // starts from that finished picture.
        lend_texture_colors(j.lab, j.target.w, palette_lab(), 0xFFFF, slots_of(j), s);
        IndexImage r = render(j, s);
        draw_textured_cells(j.target, palette_lab(), s, std::nullopt, r.data);
        if (best) {
            const DitherContext context(j.settings.dither, palette_lab(), j.pw, 1);
            benchmark::DoNotOptimize(
                refine_cells(j.target, r, s, context, palette(), palette_lab(), j.pw, 1, std::nullopt, 3));
        }
        benchmark::DoNotOptimize(r.data.data());
    }
}

void BM_KoalaFast(benchmark::State& s) { convert(s, koala(), false); }
void BM_KoalaBest(benchmark::State& s) { convert(s, koala(), true); }
void BM_HiresFast(benchmark::State& s) { convert(s, hires(), false); }
void BM_HiresBest(benchmark::State& s) { convert(s, hires(), true); }
// One worker, eight (the speed goals are set there) and all of them.
BENCHMARK(BM_KoalaFast)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KoalaBest)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HiresFast)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HiresBest)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond);

// Phases, with all workers.
void BM_Phase_KoalaPairCosts(benchmark::State& state) {
    const Job& j = koala();
    // Made before the loop, so that the cost table alone is timed.
    const MixPlan plan = cell_mix_plan(palette_lab(), j.settings.dither, j.settings.dither.method, 2, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(compute_cell_pair_costs(j.lab, 160, 200, palette_lab(), 4, 8, plan, 0.15f).data());
}

// The starting point of the background and ranking phases below. The arguments repeat those of
// BM_Phase_KoalaPairCosts and should change together with them.
const std::vector<float>& koala_costs() {
    static const std::vector<float> costs = [] {
        const Job& j = koala();
        const MixPlan plan = cell_mix_plan(palette_lab(), j.settings.dither, j.settings.dither.method, 2, 1);
        return compute_cell_pair_costs(j.lab, 160, 200, palette_lab(), 4, 8, plan, 0.15f);
    }();
    return costs;
}

void BM_Phase_KoalaFourBackgrounds(benchmark::State& state) {
    // Listed outside the loop, so the figure covers choosing among the candidates and not finding
    // them.
    const auto candidates = list_background_candidates(koala().lab, palette_lab(), 0xFFFF, 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(choose_background(koala_costs(), 32, 3, std::nullopt, 0xFFFF, candidates).first);
}

void BM_Phase_KoalaSixteenBackgrounds(benchmark::State& state) {
    // Offers all sixteen colours as background; set beside the four-candidate run, it shows what
    // trying every background costs.
    std::vector<std::uint8_t> all(16);
    for (std::uint8_t c = 0; c < 16; ++c) all[c] = c;
    for (auto _ : state)
        benchmark::DoNotOptimize(choose_background(koala_costs(), 32, 3, std::nullopt, 0xFFFF, all).first);
}

void BM_Phase_KoalaKeep32(benchmark::State& state) {
    // Colour 0 is the shared background, and 0xFFFE is 0xFFFF without bit 0, so the ranking can't
    // spend one of a cell's own three colours on it again.
    const std::array<std::uint8_t, 1> shared{0};
    for (auto _ : state)
        benchmark::DoNotOptimize(rank_cells_with_shared(koala_costs(), 32, 3, shared, 0xFFFE, 32).data());
}

void BM_Phase_HiresRankPairs(benchmark::State& state) {
    const Job& j = hires();
    const MixPlan plan = cell_mix_plan(palette_lab(), j.settings.dither, j.settings.dither.method, 1, 1);
    // The number of pairs kept for each cell, 1 or 32; this benchmark takes no worker count.
    const std::size_t keep = static_cast<std::size_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            rank_cell_pairs(j.lab, 320, 200, palette_lab(), 0xFFFF, plan, 0.15f, 8, 8, keep).data());
}

void BM_Phase_Model(benchmark::State& state) {
    const Job& j = koala();
    // The picture is solved and drawn once beforehand; each round then builds a whole model from
    // it.
    const IndexImage r = render(j, solve(j, 1));
    for (auto _ : state) benchmark::DoNotOptimize(PerceptualModel(j.target, r, palette(), 2, 1).errors.data());
}

void BM_Phase_KoalaRefine(benchmark::State& state) {
    const Job& j = koala();
    // Starts from 32 kept sets, as the best conversion does, so that the refinement has
    // alternatives to choose from.
    const CellSolution s0 = solve(j, 32);
    const IndexImage r0 = render(j, s0);
    const DitherContext context(j.settings.dither, palette_lab(), 2, 1);
    for (auto _ : state) {
        // refine_cells changes the solution and the picture, so each round needs fresh copies;
        // copying them is within the measured time.
        CellSolution s = s0;
        IndexImage r = r0;
        benchmark::DoNotOptimize(refine_cells(j.target, r, s, context, palette(), palette_lab(), 2, 1, std::nullopt, 3));
    }
}

void BM_Phase_KoalaRefineDiffused(benchmark::State& state) {
    // Works on a copy, because koala() is shared with the other benchmarks. The method is switched
    // before solve and render, so both the cells and the starting picture are Floyd-Steinberg's.
    Job j = koala();
    j.settings.dither.method = DitherMethod::floyd;
    const CellSolution s0 = solve(j, 32);
    const IndexImage r0 = render(j, s0);
    for (auto _ : state) {
        CellSolution s = s0;
        IndexImage r = r0;
        benchmark::DoNotOptimize(
            refine_cells_diffused(j.target, r, s, j.settings.dither, palette(), palette_lab(), 2, 1, std::nullopt, 3));
    }
}

// Every pixel's costs under the pairs as a linear-light dither draws them (Floyd's plan), one
// worker; Arg 1 keeps to SSE where the processor has AVX2.
void BM_Phase_KoalaDrawnPairCosts(benchmark::State& state) {
    const Job& j = koala();
    Dither floyd = j.settings.dither;
    floyd.method = DitherMethod::floyd;
    const MixPlan plan = cell_mix_plan(palette_lab(), floyd, DitherMethod::floyd, 2, 1);
    const bool sse_only = state.range(0) == 1;
    std::vector<LinearRgb> linear;
    // Converted ahead of the loop, which leaves only the cost computation inside it.
    for (const Lab& p : j.lab) linear.push_back(lab_to_linear(p));
    // One row of ColorPairTable::count costs for each of the 160 x 200 = 32,000 pixels. Pixel i
    // writes from i * count on, so rows don't overlap, and the buffer is reused in every round.
    std::vector<float> costs(j.lab.size() * ColorPairTable::count);
    for (auto _ : state) {
        // A plain loop on the calling thread, which is why no ThreadCap is set here.
        for (std::size_t i = 0; i < j.lab.size(); ++i)
            plan.drawn()->costs(j.lab[i], linear[i], 0.15f, costs.data() + i * ColorPairTable::count, sse_only);
        benchmark::DoNotOptimize(costs.data());
    }
}

// The koala cell solve alone, from the picture's Lab to each cell's colours: fast (one set a cell,
// four backgrounds) or best (32 kept, every background), with one worker or eight.
void BM_Phase_KoalaSolve(benchmark::State& state) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    // The second argument: 1 gives the fast solve and 32 the best one.
    const std::size_t keep = static_cast<std::size_t>(state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(solve(koala(), keep).masks.data());
}

// Lending the flat textured cells their texture's colours and drawing them, on the fast cells; it
// runs on every fast conversion, so its cost beside BM_*Fast/1 is what it adds.
void BM_Phase_LendAndDrawTexture(benchmark::State& state) {
    const Job& j = state.range(0) == 0 ? koala() : hires();
    const std::size_t workers = static_cast<std::size_t>(state.range(1));
    const ThreadCap cap(workers == 0 ? 1024 : workers);
    // Solved and drawn once, since neither step is to be counted here.
    const CellSolution fast = solve(j, 1);
    const IndexImage drawn = render(j, fast);
    for (auto _ : state) {
        CellSolution s = fast;
        // Unlike convert, this doesn't dither again after the lending: the textured cells are
        // drawn over a copy of the earlier picture, so the time covers the two texture steps and
        // the copies they need.
        lend_texture_colors(j.lab, j.target.w, palette_lab(), 0xFFFF, slots_of(j), s);
        std::vector<std::uint8_t> pixels = drawn.data;
        draw_textured_cells(j.target, palette_lab(), s, std::nullopt, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
}

BENCHMARK(BM_Phase_KoalaPairCosts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Phase_KoalaDrawnPairCosts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Phase_KoalaFourBackgrounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Phase_KoalaSixteenBackgrounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Phase_KoalaKeep32)->Unit(benchmark::kMillisecond);
// Workers, then keep.
BENCHMARK(BM_Phase_KoalaSolve)->Args({1, 1})->Args({8, 1})->Args({1, 32})->Args({8, 32})->Unit(benchmark::kMillisecond);
// These arguments are the pairs kept, not workers.
BENCHMARK(BM_Phase_HiresRankPairs)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Phase_Model)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Phase_KoalaRefine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Phase_KoalaRefineDiffused)->Unit(benchmark::kMillisecond);
// Koala (0) or hires (1), with one worker or all of them (0).
BENCHMARK(BM_Phase_LendAndDrawTexture)->Args({0, 1})->Args({0, 0})->Args({1, 1})->Args({1, 0})->Unit(benchmark::kMillisecond);

}  // namespace
