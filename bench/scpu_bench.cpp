// The SuperCPU encoder, which every show, data and program call of the picture runs: on a picture
// its hint shows exactly (the hint's colours fit every cell at once), and on the same picture with
// 5 % of its pixels repainted (cells and badlines searched), at 1 and 8 workers. The conversion of
// the benchmarks' photo at fast (interactive: the aim is 100 ms at 8 workers) and best, and the
// cell candidates of a whole picture when refining (every allowed colour: 560 triples a cell).
#include "bench/photo_fixture.hpp"
#include "core/formats/table.hpp"
#include "core/parallel.hpp"
#include "core/scpu/candidates.hpp"
#include "core/scpu/encode.hpp"
#include "tests/core/scpu/scpu_pictures.hpp"
#include "tests/core/scpu/scpu_targets.hpp"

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

void BM_ConvertScpu(benchmark::State& state) {
    const bool best = state.range(0) == 1;
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    const Settings s = testing::scpu_settings(DitherMethod::floyd, best ? Quality::best : Quality::fast, VicModel::c64);
    auto prepared = kelvorin::bench::prepared_photo(state, s);
    if (!prepared) return;
    for (auto _ : state) {
        auto c = convert_picture(s, &*prepared);
        benchmark::DoNotOptimize(c);
    }
    state.SetLabel(best ? "best" : "fast");
}
BENCHMARK(BM_ConvertScpu)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond);

void BM_ScpuCellCandidatesRefining(benchmark::State& state) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    const testing::ScpuFixture fixture(testing::photo_scpu_target());
    const ScpuPricing pricing = fixture.pricing(true);
    std::size_t triples = 0;
    for (auto _ : state) {
        std::vector<std::size_t> counts(SCPU_CELLS);
        parallel_for(SCPU_ROWS, [&](std::size_t r) {
            const ScpuEdgeCosts edge = scpu_edge_costs(fixture.context, r);
            parallel_for(SCPU_COLUMNS, [&](std::size_t c) {
                counts[r * SCPU_COLUMNS + c] = scpu_cell_candidates(fixture.context, pricing, edge, r, c).size();
            });
        });
        triples = counts.front();
        benchmark::DoNotOptimize(counts.data());
    }
    state.counters["triples"] = static_cast<double>(triples);
}
BENCHMARK(BM_ScpuCellCandidatesRefining)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
