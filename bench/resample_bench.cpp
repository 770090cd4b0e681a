// Framing a large photo onto a canvas: resampling and turning the source.
#include "core/frame/resample.hpp"
#include "core/parallel.hpp"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace kelvorin::core;

RgbImage photo(std::size_t w, std::size_t h) {
    std::mt19937 random(11);
    RgbImage picture(w, h);
    for (auto& p : picture.data)
        p = {static_cast<float>(random() % 256), static_cast<float>(random() % 256), static_cast<float>(random() % 256)};
    return picture;
}

void resample_region_bench(benchmark::State& state) {
    const RgbImage source = photo(1280, 800);
    const auto filter = ResampleFilter::from_index(static_cast<std::size_t>(state.range(0))).value();
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(resample_region(source, {0, 0, 1280, 800}, 320, 200, filter, {0, 0, 0}).data.data());
}

// Lanczos from a 320 x 200 picture onto a canvas as wide (hires) or half as wide (koala): the framing
// a format change at the source's own size takes, its work the second pass's.
void resample_canvas_bench(benchmark::State& state) {
    const RgbImage source = photo(320, 200);
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    const auto w = static_cast<std::size_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            resample_region(source, {0, 0, 320, 200}, w, 200, ResampleFilter::lanczos, {0, 0, 0}).data.data());
}

void transform_source_bench(benchmark::State& state) {
    const RgbImage source = photo(1280, 800);
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(transform_source(source, 30, false, false, {0, 0, 0}).data.data());
}

const auto all = static_cast<std::int64_t>(worker_count());

}  // namespace

BENCHMARK(resample_region_bench)
    ->ArgNames({"filter", "threads"})
    ->Args({ResampleFilter::lanczos, 1})
    ->Args({ResampleFilter::lanczos, all})
    ->Args({ResampleFilter::box, 1})
    ->Args({ResampleFilter::box, all})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(resample_canvas_bench)
    ->ArgNames({"width", "threads"})
    ->ArgsProduct({{320, 160}, {1, all}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(transform_source_bench)->ArgNames({"threads"})->Arg(1)->Arg(all)->UseRealTime()->Unit(benchmark::kMillisecond);
