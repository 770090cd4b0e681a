// Tone on a full canvas with the costly steps on: sharpening, a curve and a hue turn.
#include "core/parallel.hpp"
#include "core/settings/tone_dither.hpp"
#include "core/color/tone.hpp"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace kelvorin::core;

void apply_tone_bench(benchmark::State& state) {
    std::mt19937 random(5);
    RgbImage picture(320, 200);
    for (auto& p : picture.data)
        p = {static_cast<float>(random() % 256), static_cast<float>(random() % 256), static_cast<float>(random() % 256)};
    Tone tone;
    tone.sharpen = 1;
    tone.curve = {{0, 0.05f}, {0.5f, 0.55f}, {1, 0.95f}};
    tone.hue = 20;
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(apply_tone(picture, tone).data.data());
}

}  // namespace

BENCHMARK(apply_tone_bench)
    ->ArgNames({"threads"})
    ->Arg(1)
    ->Arg(static_cast<std::int64_t>(worker_count()))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
