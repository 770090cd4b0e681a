// The FLI encoder, which every render of an AFLI or multicolour FLI picture runs on its current
// pixels: a noisy picture that no cell shows exactly, at 296 x 200 and 148 x 200, at 1 and 8 workers.
#include "core/fli/encode.hpp"
#include "core/parallel.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kelvorin::core;

void BM_EncodeFli(benchmark::State& state) {
    const bool mc = state.range(0) == 1;
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    std::vector<std::uint8_t> pixels((mc ? 148 : 296) * 200);
    std::uint32_t seed = 7;
    for (auto& p : pixels) p = static_cast<std::uint8_t>(((seed = seed * 1103515245u + 12345u) >> 16) % 16);
    ResolvedLines lines;
    if (mc) lines.bg = LineList(200, 6);
    for (auto _ : state) {
        const FliEncoding e = encode_fli(pixels, mc, mc ? OptionalColor{6} : std::nullopt, lines, builtin_palette("colodore"));
        benchmark::DoNotOptimize(e.data.bitmap.data());
    }
    state.SetLabel(mc ? "fli 148 x 200" : "afli 296 x 200");
}
BENCHMARK(BM_EncodeFli)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond);

}  // namespace
