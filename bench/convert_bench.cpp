// convert_picture for the plain bitmaps on a 320 x 200 photo-like source, per method and quality,
// with one worker and with all of them.
#include "core/formats/table.hpp"
#include "core/parallel.hpp"
#include "bench/photo_fixture.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace kelvorin::core;

void BM_convert_picture(benchmark::State& state, Format format, DitherMethod method, Quality quality, bool one) {
    Settings s;
    s.format = format;
    // A koala pixel is two hires pixels wide, so 160 of them span the same width as 320.
    s.w = format == Format::koala ? 160 : 320;
    s.h = 200;
    s.dither.method = method;
    s.quality = quality;
    // Prepared once ahead of the loop, so only convert_picture is timed; with nothing prepared the
    // run ends before its first iteration.
    auto prepared = kelvorin::bench::prepared_photo(state, s.effective());
    if (!prepared) return;
    // Held through a pointer so that the cap, made only for the single-worker run, outlives the if
    // and covers the whole loop.
    std::unique_ptr<ThreadCap> cap;
    if (one) cap = std::make_unique<ThreadCap>(1);
    for (auto _ : state) {
        auto c = convert_picture(s, &*prepared);
        benchmark::DoNotOptimize(c);
    }
}

void register_all() {
    for (const Format f : {Format::koala, Format::hires})
        for (const DitherMethod m : {DitherMethod::none, DitherMethod::bayer4, DitherMethod::blue, DitherMethod::pair2,
                                     DitherMethod::floyd, DitherMethod::sierra3, DitherMethod::hand4})
            for (const Quality q : {Quality::fast, Quality::best})
                for (const bool one : {true, false}) {
                    const std::string name = std::string("convert_picture/") + std::string(Format(f).name()) + "/" +
                                             std::string(DitherMethod(m).name()) + "/" +
                                             std::string(Quality(q).name()) + (one ? "/1thread" : "/allthreads");
                    // Wall time is measured, since the main thread's CPU time would miss work done
                    // on other threads.
                    benchmark::RegisterBenchmark(name.c_str(), BM_convert_picture, f, m, q, one)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
                }
}

// Initialising this constant runs the registration before main, so the benchmarks exist when the
// library comes to run them.
const int registered = (register_all(), 0);

}  // namespace
