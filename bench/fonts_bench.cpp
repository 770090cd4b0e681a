// Building the font list from the machine's font folders, as the first `fonts` of a run does
// (the file system's own cache warm after the first round).
#include "api/text/font_list.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_ListFontsOverTheMachinesFolders(benchmark::State& state) {
    std::size_t entries = 0;
    for (auto _ : state) {
        const auto list = kelvorin::api::text::list_fonts();
        entries = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_ListFontsOverTheMachinesFolders)->Unit(benchmark::kMillisecond);

}  // namespace
