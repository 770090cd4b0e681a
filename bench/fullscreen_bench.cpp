// The full-screen viewer, built at every conversion of a full-screen bitmap with sprites: PAL and
// NTSC, with no sprite plan and with a dense one. Beside the time, the kernel search's runs a line
// and the bytes its tries copied under the model's journal (a whole copy of the model a run would
// copy `full_copy_bytes`).
#include "core/prg/fullscreen.hpp"
#include "tests/core/prg/fullscreen/plans.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kelvorin::core;

FullscreenInput bench_input(bool ntsc, bool dense) {
    if (!dense) return testing::blank_input(ntsc);
    const auto sprites = testing::dense_sprites(ntsc);
    const auto plan = testing::time_plan(sprites, testing::canvas_of(ntsc));
    // The conversion's check builds on blank data: one blank block a sprite.
    FullscreenInput in = testing::blank_input(ntsc);
    in.sprite_blocks.assign(sprites.size(), SpriteBlock{});
    if (plan) in.initial_writes = plan->start, in.timed_writes = plan->lines;
    return in;
}

void BM_BuildFullscreenViewer(benchmark::State& state) {
    const bool ntsc = state.range(0) != 0, dense = state.range(1) != 0;
    const FullscreenInput in = bench_input(ntsc, dense);
    if (dense && in.timed_writes.empty()) return state.SkipWithError("the dense plan doesn't time");
    std::size_t runs = 0, bytes = 0;
    for (auto _ : state) {
        JournalTries tries;
        const Result<Program> program = build_fullscreen_program(in, tries);
        if (!program) return state.SkipWithError(program.error().display().c_str());
        benchmark::DoNotOptimize(program->prg.data());
        runs = tries.runs(), bytes = tries.bytes_copied();
    }
    const double lines = ntsc ? 233 : 265;
    state.counters["runs_a_line"] = static_cast<double>(runs) / lines;
    state.counters["bytes_copied"] = static_cast<double>(bytes);
    state.counters["full_copy_bytes"] = static_cast<double>(runs * sizeof(Machine));
}
BENCHMARK(BM_BuildFullscreenViewer)
    ->ArgNames({"ntsc", "dense"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
