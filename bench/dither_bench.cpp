// Every dither family on a 320 x 200 picture with cell masks, with one worker and with all of them.
// Error diffusion scans sequentially; only what it finds before the scan is parallel.
#include "core/dither/dispatch.hpp"
#include "core/dither/edges.hpp"
#include "core/dither/simplify.hpp"
#include "core/parallel.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

using namespace kelvorin::core;

const LabPalette& colodore_lab() {
    static const LabPalette lab = palette_to_lab(BUILTIN_PALETTES[0].rgb);
    return lab;
}

// Gradients with texture, as a framed photograph gives.
const RgbImage& picture() {
    static const RgbImage p = [] {
        // A fixed seed gives the same picture on each run, so timings stay comparable.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> jitter(-10, 10);
        RgbImage out(320, 200);
        // Red reaches 0.8 * 319 = 255.2 before jitter, so the right edge needs the clamp; blue
        // swings between 68 and 188 and stays in range.
        for (std::size_t y = 0; y < 200; ++y)
            for (std::size_t x = 0; x < 320; ++x)
                out.at(x, y) = {std::clamp(x * 0.8f + jitter(random), 0.0f, 255.0f),
                                std::clamp(y * 1.2f + jitter(random), 0.0f, 255.0f),
                                std::clamp(128 + 60 * std::sin(x * 0.05f) + jitter(random), 0.0f, 255.0f)};
        return out;
    }();
    return p;
}

// Four colours a 4 x 8 cell (a multicolour cell of 2 x 1 pixels), chosen at random.
const std::vector<ColorMask>& masks() {
    static const std::vector<ColorMask> m = [] {
        std::mt19937 random(8);
        std::vector<ColorMask> cells(80 * 25);
        for (ColorMask& c : cells) {
            // Bit 0 is set from the start, so colour 0 is in every cell. A repeated draw adds no
            // bit, hence the loop on the count: draws 5, 5, 9, 2 end with colours 0, 2, 5 and 9.
            c = 1;
            while (std::popcount(c) < 4) c = static_cast<ColorMask>(c | 1u << (random() % 16));
        }
        std::vector<ColorMask> out(320 * 200);
        // Spreads each cell's mask over its pixels, 80 cells to a row: pixel (13, 21) takes
        // cells[2 * 80 + 3], which is cells[163].
        for (std::size_t y = 0; y < 200; ++y)
            for (std::size_t x = 0; x < 320; ++x) out[y * 320 + x] = cells[(y / 8) * 80 + x / 4];
        return out;
    }();
    return m;
}

// The arguments are method index, worker count and unscaled flag, in the order method_args gives
// them. The index is dereferenced unchecked, so it must name an existing method.
void dither_bench(benchmark::State& state) {
    Dither dither;
    dither.method = *DitherMethod::from_index(static_cast<std::size_t>(state.range(0)));
    const bool unscaled = state.range(2) != 0;
    state.SetLabel(std::string(dither.method.name()) + (unscaled ? " unscaled" : " 2x1"));
    (void)blue_noise_square_table();
    (void)blue_noise_wide_table();
    (void)diagonal_rank_table();
    // Made after the table calls above, so the cap applies to the loop and not to them.
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        const auto out = unscaled ? dither_picture_unscaled(picture(), colodore_lab(), dither, masks(), std::nullopt)
                                  : dither_picture(picture(), colodore_lab(), dither, masks(), std::nullopt, 2, 1);
        benchmark::DoNotOptimize(out.data());
    }
}

void edge_mask_bench(benchmark::State& state) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(build_edge_mask(picture(), 0.5f, 1));
}

void simplify_bench(benchmark::State& state) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    // The pointer is into a temporary, which lives until the end of the full expression and so
    // through DoNotOptimize.
    for (auto _ : state) benchmark::DoNotOptimize(simplify_picture(picture(), 2, 1, 10.0f, 2).data.data());
}

// Takes no arguments and sets no cap, so it runs with the default worker count.
void blue_noise_bench(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(build_blue_noise(2.0f).values.data());
}

// Must stay above the BENCHMARK lines: they read it during static initialisation, which follows
// the order of definition within a file. With a single worker it equals 1, and the two thread
// settings coincide.
const auto all_threads = static_cast<std::int64_t>(worker_count());

// Registers each method with both worker counts and both pixel shapes, 9 * 2 * 2 = 36 runs. The
// order in Args must match the names given at registration and the range() indices in
// dither_bench.
void method_args(benchmark::internal::Benchmark* b) {
    // none; ordered bayer4 and blue; pairs; floyd, atkinson and jjn; hand4.
    for (std::int64_t method : {0, 2, 4, 5, 6, 7, 8, 10, 16})
        for (std::int64_t threads : {std::int64_t{1}, all_threads})
            for (std::int64_t unscaled : {0, 1}) b->Args({method, threads, unscaled});
}

}  // namespace

BENCHMARK(dither_bench)->ArgNames({"method", "threads", "unscaled"})->Apply(method_args)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(edge_mask_bench)->ArgNames({"threads"})->Arg(1)->Arg(all_threads)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(simplify_bench)->ArgNames({"threads"})->Arg(1)->Arg(all_threads)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(blue_noise_bench)->Unit(benchmark::kMillisecond);
