// convert_picture for the plain bitmaps on a 320 x 200 photo-like source, per method and quality,
// with one worker and with all of them.
#include "core/formats/table.hpp"
#include "core/parallel.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace kelvorin::core;

const SourcePicture& fixture() {
    static const SourcePicture p = [] {
        SourcePicture s;
        s.w = 320;
        s.h = 200;
        s.rgba.resize(std::size_t{320} * 200 * 4);
        std::uint32_t seed = 12345;
        for (std::size_t y = 0; y < 200; ++y)
            for (std::size_t x = 0; x < 320; ++x) {
                seed = seed * 1103515245u + 12345u;
                const float noise = static_cast<float>((seed >> 16) % 24) - 12.0f;
                const float sky = 1.0f - static_cast<float>(y) / 200.0f;
                float r = 60 + 150 * sky + 40 * std::sin(static_cast<float>(x) / 23.0f);
                float g = 90 + 100 * sky + 50 * std::cos(static_cast<float>(y) / 17.0f + static_cast<float>(x) / 41.0f);
                float b = 120 + 120 * sky;
                if (y > 130 + 20 * std::sin(static_cast<float>(x) / 50.0f)) r = 40, g = 100, b = 30;
                const float c[3] = {r, g, b};
                for (std::size_t k = 0; k < 3; ++k)
                    s.rgba[(y * 320 + x) * 4 + k] =
                        static_cast<std::uint8_t>(std::clamp(c[k] + noise, 0.0f, 255.0f));
                s.rgba[(y * 320 + x) * 4 + 3] = 255;
            }
        return s;
    }();
    return p;
}

void BM_convert_picture(benchmark::State& state, Format format, DitherMethod method, Quality quality, bool one) {
    Settings s;
    s.format = format;
    s.w = format == Format::koala ? 160 : 320;
    s.h = 200;
    s.dither.method = method;
    s.quality = quality;
    auto prepared = prepare_source(fixture(), s.effective(), std::nullopt);
    if (!prepared) {
        state.SkipWithError("cannot prepare the fixture");
        return;
    }
    // Without the memo every iteration converts from scratch, as the first conversion of a picture does.
    prepared->memo.reset();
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
                    benchmark::RegisterBenchmark(name.c_str(), BM_convert_picture, f, m, q, one)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
                }
}

const int registered = (register_all(), 0);

}  // namespace
