// The full-screen 16-colour viewer: building its program (the assembly passes) for both shapes,
// and the fit report, cold (hashing and packing) and warm (hashing and the cache's answer), for a
// picture that fits and one that doesn't.
#include "core/pack16/fullscreen.hpp"
#include "core/prg/fullraced.hpp"
#include "core/prg/fullraced/fit_report.hpp"
#include "tests/core/pack16/pictures.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kelvorin::core;
using pack16_test::noise_picture;
using pack16_test::photo_picture;

// The row count picks both the picture's height and its layout: 240 takes HIRES16FULL_LAYOUT and
// anything else HIRES16PAL_LAYOUT, so the registered 272 lands on the second.
void BM_build_fullraced_program(benchmark::State& state) {
    const std::size_t rows = static_cast<std::size_t>(state.range(0));
    const FullScreenLayout& layout = rows == 240 ? HIRES16FULL_LAYOUT : HIRES16PAL_LAYOUT;
    // Packed once ahead of the loop, so that only the building of the program is timed.
    const PackedPicture packed = pack16_encode(photo_picture(384, rows, 3), PACK_FIXED_NEAR);
    for (auto _ : state) benchmark::DoNotOptimize(build_fullraced_program(packed, layout));
}
BENCHMARK(BM_build_fullraced_program)->Arg(240)->Arg(272)->Unit(benchmark::kMillisecond);

const IndexImage& fitting() {
    static const IndexImage p = photo_picture(384, 240, 5);
    return p;
}
const IndexImage& too_busy() {
    static const IndexImage p = noise_picture(384, 240, 5, 16);
    return p;
}

// The picture comes through a function pointer, so one body serves both the `fits` and the
// `too_busy` run.
void BM_hires16_fit_report_cold(benchmark::State& state, const IndexImage& (*picture)()) {
    for (auto _ : state) {
        // A new cache each round starts with no stored answer, so the report has to be computed
        // again; declared outside the loop it would turn this into the warm case.
        FitReportCache cache;
        benchmark::DoNotOptimize(cache.report(Format::hires16full, picture(), compute_fit_report));
    }
}
BENCHMARK_CAPTURE(BM_hires16_fit_report_cold, fits, fitting)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_hires16_fit_report_cold, too_busy, too_busy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_hires16_fit_report_warm(benchmark::State& state, const IndexImage& (*picture)()) {
    // This untimed call fills the cache, so that the rounds below find the answer already there.
    benchmark::DoNotOptimize(hires16_fit_report(Format::hires16full, picture()));
    for (auto _ : state) benchmark::DoNotOptimize(hires16_fit_report(Format::hires16full, picture()));
}
BENCHMARK_CAPTURE(BM_hires16_fit_report_warm, fits, fitting)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_hires16_fit_report_warm, too_busy, too_busy)->Unit(benchmark::kMicrosecond);

}  // namespace
