// The SuperCPU encoder, which every show, data and program call of the picture runs: on a picture
// its hint shows exactly (the hint's colours fit every cell at once), and on the same picture with
// 5 % of its pixels repainted (cells and badlines searched), at 1 and 8 workers.
#include "core/parallel.hpp"
#include "core/scpu/encode.hpp"
#include "tests/core/scpu/scpu_pictures.hpp"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace kelvorin::core;

void BM_EncodeScpu(benchmark::State& state) {
    const bool repainted = state.range(0) == 1;
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    const ScpuData hint = testing::random_scpu_data(1, VicModel::c64c);
    IndexImage pixels = render_scpu(hint);
    if (repainted) {
        std::mt19937 rng(2);
        for (std::size_t n = 0; n < pixels.data.size() / 20; ++n)
            pixels.data[rng() % pixels.data.size()] = static_cast<std::uint8_t>(rng() % 16);
    }
    const PaletteColors& palette = builtin_palette("colodore");
    std::size_t unshown = 0;
    for (auto _ : state) {
        const ScpuEncoding e = encode_scpu(pixels.data, hint, palette, VicModel::c64c);
        unshown = static_cast<std::size_t>(std::ranges::count(e.unshown, std::uint8_t{1}));
        benchmark::DoNotOptimize(e.data.codes.data());
    }
    state.SetLabel(repainted ? "5 % repainted" : "unedited");
    state.counters["unshown"] = static_cast<double>(unshown);
}
BENCHMARK(BM_EncodeScpu)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond);

}  // namespace
