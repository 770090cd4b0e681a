// The perceptual metric on the two canvas sizes conversions compare candidates at.
#include "core/color/metric.hpp"
#include "core/parallel.hpp"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace kelvorin::core;

// The arguments are width, height and worker cap. The fixed seed gives each size the same input at
// every cap, so their times compare directly.
void mean_indexed_error_bench(benchmark::State& state) {
    const std::size_t w = static_cast<std::size_t>(state.range(0)), h = static_cast<std::size_t>(state.range(1));
    std::mt19937 random(7);
    IndexImage picture(w, h);
    for (auto& p : picture.data) p = static_cast<std::uint8_t>(random() % 16);
    RgbImage source(w, h);
    // The values in a braced list are evaluated left to right, so the three draws fill the
    // channels in a fixed order.
    for (auto& p : source.data)
        p = {static_cast<float>(random() % 256), static_cast<float>(random() % 256), static_cast<float>(random() % 256)};
    const ThreadCap cap(static_cast<std::size_t>(state.range(2)));
    for (auto _ : state)
        benchmark::DoNotOptimize(mean_indexed_error(source, picture, BUILTIN_PALETTES[0].rgb, {2, 1}));
}

}  // namespace

// The sizes come to 64,000 and 104,448 pixels, each at one worker and at worker_count(), which is
// read when the benchmark registers.
BENCHMARK(mean_indexed_error_bench)
    ->ArgNames({"w", "h", "threads"})
    ->Args({320, 200, 1})
    ->Args({320, 200, static_cast<std::int64_t>(worker_count())})
    ->Args({384, 272, 1})
    ->Args({384, 272, static_cast<std::int64_t>(worker_count())})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
