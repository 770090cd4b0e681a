// The timing model: instructions a second at 1 MHz under badlines and eight sprites and at the
// turbo's 64 MHz, one copy of a whole machine, a short try on a copy and under the undo journal
// (the kernel search makes thousands), and the measure of the plain bitmap viewer.
#include "core/prg/bitmap/plain.hpp"
#include "core/prg/emu.hpp"
#include "core/prg/usage.hpp"
#include "tests/core/prg/test_programs.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kelvorin::core;
using testing::Code;

// Eight Y-expanded sprites at line 60 or 206 (moved by the loop), the display on, and a loop of
// loads, stores, read-modify-writes and branches; turbo at 64 MHz first when asked.
Machine busy_machine(bool turbo) {
    Code code;
    code({0x78, 0xA9, 0xFF, 0x8D, 0x15, 0xD0, 0x8D, 0x17, 0xD0, 0xA9, 60});
    for (std::uint8_t i = 0; i < 8; ++i) code({0x8D, static_cast<std::uint8_t>(1 + 2 * i), 0xD0});
    if (turbo) code({0xA9, 0x8F, 0x8D, 0x31, 0xD0});
    const std::uint16_t loop = code.here();
    // ldx #0; lda $4000,x; sta $02; inc $03; eor $D012; sta $D020; dex; bne (to the lda);
    // lda $D001; eor #$F2; sta $D001 (60 and 206 in turn); jmp loop
    code({0xA2, 0x00, 0xBD, 0x00, 0x40, 0x85, 0x02, 0xE6, 0x03, 0x4D, 0x12, 0xD0, 0x8D, 0x20, 0xD0, 0xCA, 0xD0,
          0xF0, 0xAD, 0x01, 0xD0, 0x49, 0xF2, 0x8D, 0x01, 0xD0, 0x4C, static_cast<std::uint8_t>(loop),
          static_cast<std::uint8_t>(loop >> 8)});
    return testing::machine_with(code);
}

void step_machine(benchmark::State& state, bool turbo) {
    Machine m = busy_machine(turbo);
    std::uint64_t steps = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            if (!m.step()) state.SkipWithError("the model stopped");
        if (m.pc < 0x0830 || m.pc > 0x0900) state.SkipWithError("the loop ran away");
        steps += 1000;
    }
    state.counters["instructions"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["stolen"] = static_cast<double>(m.stolen());
}

void BM_StepAt1MHzWithBadlinesAndSprites(benchmark::State& state) { step_machine(state, false); }
BENCHMARK(BM_StepAt1MHzWithBadlinesAndSprites);

void BM_StepAt64MHz(benchmark::State& state) { step_machine(state, true); }
BENCHMARK(BM_StepAt64MHz);

void BM_CopyMachine(benchmark::State& state) {
    Machine m = busy_machine(false);
    for (int i = 0; i < 5000; ++i) (void)m.step();
    Machine copy(Standard::pal, false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&m);
        copy = m;
        benchmark::DoNotOptimize(&copy);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sizeof(Machine)));
}
BENCHMARK(BM_CopyMachine);

// A try of twenty instructions from one state, as the full-screen kernel search makes thousands:
// on a copy of the machine, and under the undo journal.
void BM_TryOnACopy(benchmark::State& state) {
    Machine m = busy_machine(false);
    for (int i = 0; i < 5000; ++i) (void)m.step();
    for (auto _ : state) {
        Machine copy = m;
        for (int i = 0; i < 20; ++i) (void)copy.step();
        benchmark::DoNotOptimize(copy.pc);
    }
}
BENCHMARK(BM_TryOnACopy);

void BM_TryUnderTheJournal(benchmark::State& state) {
    Machine m = busy_machine(false);
    for (int i = 0; i < 5000; ++i) (void)m.step();
    m.open_journal();
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) (void)m.step();
        benchmark::DoNotOptimize(m.pc);
        m.undo_journal();
    }
}
BENCHMARK(BM_TryUnderTheJournal);

}  // namespace

namespace {

// The measure every format picture makes of its viewer: five frames on each standard.
void BM_MeasurePlainViewer(benchmark::State& state) {
    const std::vector<std::uint8_t> bitmap(8000, 0), cells(1000, 0);
    const auto viewer = build_bitmap_viewer(bitmap, cells, std::span(cells), 0, 0);
    if (!viewer) return state.SkipWithError("the viewer does not build");
    for (auto _ : state) {
        const Result<Usage> usage = measure_viewer_usage(viewer->prg, "");
        benchmark::DoNotOptimize(usage);
    }
}
BENCHMARK(BM_MeasurePlainViewer)->Unit(benchmark::kMillisecond);

}  // namespace
