// The 16-colour packer: its estimate and encoder on both full-screen shapes, the code search at
// 1, 2, 4 and 8 workers, the export's whole packing on a flat, a photo-like and a Floyd-Steinberg
// picture, and simplifying a busy picture until it packs.
#include "core/dither/dispatch.hpp"
#include "core/pack16/fullscreen.hpp"
#include "core/pack16/search.hpp"
#include "core/pack16/simplify.hpp"
#include "core/parallel.hpp"
#include "tests/core/pack16/pictures.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace kelvorin::core;
using pack16_test::noise_picture;
using pack16_test::photo_picture;

// Any row count but 240 takes HIRES16PAL_LAYOUT, so callers should pass only 240 or 272.
const FullScreenLayout& layout_of(std::size_t rows) { return rows == 240 ? HIRES16FULL_LAYOUT : HIRES16PAL_LAYOUT; }

// A smooth photo-like source dithered with Floyd-Steinberg, as a converted picture is.
const IndexImage& floyd_picture() {
    // Dithered once and shared by the code search and the `floyd` packing run.
    static const IndexImage p = [] {
        RgbImage source(384, 240);
        for (std::size_t y = 0; y < 240; ++y)
            for (std::size_t x = 0; x < 384; ++x) {
                const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                // The three channels span 20 to 220, 20 to 200 and 20 to 180, so none leaves 0 to
                // 255 and no flat clipped areas arise to make packing easier.
                source.at(x, y) = {120 + 100 * std::sin(fx / 41.0f), 110 + 90 * std::cos(fy / 33.0f + fx / 90.0f),
                                   100 + 80 * std::sin((fx + fy) / 57.0f)};
            }
        Dither d;
        d.method = DitherMethod::floyd;
        const LabPalette lab = palette_to_lab(BUILTIN_PALETTES[0].rgb);
        return IndexImage(dither_picture(source, lab, d, std::nullopt, std::nullopt, 1, 1), 384, 240);
    }();
    return p;
}

// Uses the same pictures and code setting as BM_pack16_encode, so the estimate's time can be set
// against the real encoding's.
void BM_pack16_cost(benchmark::State& state) {
    const IndexImage p = photo_picture(384, static_cast<std::size_t>(state.range(0)), 1);
    for (auto _ : state) benchmark::DoNotOptimize(pack16_cost(p, PACK_FIXED_NEAR));
}
BENCHMARK(BM_pack16_cost)->Arg(240)->Arg(272)->Unit(benchmark::kMillisecond);

void BM_pack16_encode(benchmark::State& state) {
    const IndexImage p = photo_picture(384, static_cast<std::size_t>(state.range(0)), 1);
    for (auto _ : state) benchmark::DoNotOptimize(pack16_encode(p, PACK_FIXED_NEAR));
}
BENCHMARK(BM_pack16_encode)->Arg(240)->Arg(272)->Unit(benchmark::kMillisecond);

void BM_refine_pack_codes(benchmark::State& state) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    const IndexImage& p = floyd_picture();
    for (auto _ : state) benchmark::DoNotOptimize(refine_pack_codes(p, PACK_FIXED_NEAR));
}
// Wall time is measured because the main thread's CPU time leaves out what other workers do, and
// would make the capped runs look wrongly alike or fast.
BENCHMARK(BM_refine_pack_codes)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Takes a function and not a picture, because captured arguments are evaluated at registration: a
// picture passed here would be built at start-up even when a filter leaves its benchmark out.
void BM_pack_fullraced_picture(benchmark::State& state, const IndexImage* (*picture)()) {
    const IndexImage& p = *picture();
    for (auto _ : state) benchmark::DoNotOptimize(pack_fullraced_picture(p, layout_of(p.h)));
}
// One index over the whole canvas, the plainest input of the three.
const IndexImage* flat() {
    static const IndexImage p(384, 240, 6);
    return &p;
}
// The one picture here with 272 rows, so layout_of() gives it HIRES16PAL_LAYOUT while the other
// two get HIRES16FULL_LAYOUT.
const IndexImage* photo() {
    static const IndexImage p = photo_picture(384, 272, 2);
    return &p;
}
// Turns the reference into the pointer that BM_pack_fullraced_picture's parameter type asks for.
const IndexImage* floyd() { return &floyd_picture(); }
BENCHMARK_CAPTURE(BM_pack_fullraced_picture, flat, flat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_pack_fullraced_picture, photo, photo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_pack_fullraced_picture, floyd, floyd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_simplify_to_pack(benchmark::State& state) {
    const IndexImage busy = noise_picture(384, 240, 4);
    // The target is the noise's own colours, so the indices match it exactly at the start and each
    // pixel the simplifying changes moves away from it.
    const RgbImage target(indices_to_rgb(busy.data, BUILTIN_PALETTES[0].rgb), 384, 240);
    const LabPalette lab = palette_to_lab(BUILTIN_PALETTES[0].rgb);
    for (auto _ : state) {
        // Declared inside the loop so that each round starts without a note from the round before.
        std::optional<std::string> note;
        benchmark::DoNotOptimize(simplify_to_pack(busy.data, 384, 240, HIRES16FULL_LAYOUT, target, lab, note));
    }
}
BENCHMARK(BM_simplify_to_pack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
