// The television view on a 320 × 200 koala picture: composing the frame and decoding it as a PAL
// and an NTSC set would, per connection, with one worker and with all of them, with the designed
// filters cached (warm) and designed afresh (cold).
#include "core/crt/filters.hpp"
#include "core/crt/mod.hpp"
#include "core/parallel.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace kelvorin::core;

// Cells of four colours over a background, as a koala conversion gives them.
const IndexImage& koala() {
    static const IndexImage picture = [] {
        IndexImage p(160, 200);
        std::uint32_t seed = 12345;
        for (std::size_t cy = 0; cy < 25; ++cy)
            for (std::size_t cx = 0; cx < 40; ++cx) {
                std::uint8_t colors[4] = {6, 0, 0, 0};
                for (int k = 1; k < 4; ++k) colors[k] = static_cast<std::uint8_t>(((seed = seed * 1103515245u + 12345u) >> 16) % 16);
                for (std::size_t y = 0; y < 8; ++y)
                    for (std::size_t x = 0; x < 4; ++x) {
                        seed = seed * 1103515245u + 12345u;
                        p.at(cx * 4 + x, cy * 8 + y) = colors[(seed >> 16) % 4];
                    }
            }
        return p;
    }();
    return picture;
}

// Pushes the television's filters out of the cache with requests of its own: any 34 new keys in a
// row empty it at least once, and only they follow.
void empty_filter_cache() {
    static double f = 0.01;
    for (int i = 0; i < 34; ++i) cached_fir(FirKind::lowpass, f += 0.0001, 0.0, 10.0, 3);
}

struct Setup {
    const char* name;
    VicChip chip;
    SignalOptions options;
};

Setup setup(const char* name, VicChip chip, SignalConnection connection, SignalDecoder decoder = SignalDecoder::notch,
            ChromaBandwidth chroma = ChromaBandwidth::tv) {
    SignalOptions o;
    o.connection = connection;
    o.decoder = decoder;
    o.chroma = chroma;
    return {name, chip, o};
}

void BM_crt_signal(benchmark::State& state, Setup s, bool one, bool cold) {
    std::unique_ptr<ThreadCap> cap;
    if (one) cap = std::make_unique<ThreadCap>(1);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            empty_filter_cache();
            state.ResumeTiming();
        }
        CrtSignal signal = compose_crt_signal(koala(), BUILTIN_PALETTES[0].rgb, s.chip, {2, 1}, 6, std::nullopt,
                                              std::nullopt, s.options);
        benchmark::DoNotOptimize(signal.samples.data());
    }
}

void register_all() {
    const Setup setups[] = {
        setup("6569/composite/notch", VicChip::mos6569, SignalConnection::composite),
        setup("6569/rgb", VicChip::mos6569, SignalConnection::rgb),
        setup("6567r8/composite/comb", VicChip::mos6567r8, SignalConnection::composite, SignalDecoder::comb),
        setup("6567r8/yc/iq", VicChip::mos6567r8, SignalConnection::yc, SignalDecoder::notch, ChromaBandwidth::iq),
    };
    for (const Setup& s : setups)
        for (const bool cold : {false, true})
            for (const bool one : {true, false}) {
                const std::string name = std::string("crt_signal/") + s.name + (cold ? "/cold" : "/warm") +
                                         (one ? "/1thread" : "/allthreads");
                benchmark::RegisterBenchmark(name.c_str(), BM_crt_signal, s, one, cold)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
}

const int registered = (register_all(), 0);

}  // namespace
