// The assembler and the plain bitmap viewer: a kernel-sized block of instructions, labels and
// branches linked, and a whole multicolour viewer built from its data to PRG bytes.
#include "core/prg/asm.hpp"
#include "core/prg/bitmap/plain.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace kelvorin::core;

void assemble_bench(benchmark::State& state) {
    const auto loops = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        Asm a(0x0830);
        for (std::size_t i = 0; i < loops; ++i) {
            const std::string loop = "l." + std::to_string(i);
            a.op_imm("ldx", 39).label(loop);
            a.op("lda", AddrMode::Absx, Operand::Off{"table", static_cast<std::int64_t>(i % 200)});
            a.op_value("sta", AddrMode::Absx, 0x0400);
            a.op("dex", AddrMode::Imp).op_label("bpl", AddrMode::Rel, loop);
        }
        a.label("table").bytes(std::vector<std::uint8_t>(256, 1));
        benchmark::DoNotOptimize(a.assemble());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(loops * 5));
}

void bitmap_viewer_bench(benchmark::State& state) {
    const std::vector<std::uint8_t> bitmap(8000, 0x55), cells(1000, 0x12);
    for (auto _ : state) benchmark::DoNotOptimize(build_bitmap_viewer(bitmap, cells, std::span(cells), 6, 14));
}

}  // namespace

BENCHMARK(assemble_bench)->ArgNames({"loops"})->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(bitmap_viewer_bench)->Unit(benchmark::kMicrosecond);
