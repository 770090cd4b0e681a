// Preparing a 24-megapixel photograph: the first build reads every source pixel; a zoom change that
// keeps the pre-shrink factor costs nothing, one that changes it derives from the cached shrink; a
// rotation turns the cached shrink again.
#include "core/convert/prepare.hpp"
#include "core/parallel.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kelvorin::core;

const SourcePicture& photo() {
    static const SourcePicture picture = [] {
        SourcePicture p;
        p.w = 6000;
        p.h = 4000;
        p.rgba.resize(std::size_t{p.w} * p.h * 4);
        std::uint32_t state = 11;
        for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
            state = state * 1664525u + 1013904223u;
            p.rgba[i] = static_cast<std::uint8_t>(state >> 24);
            p.rgba[i + 1] = static_cast<std::uint8_t>(state >> 16);
            p.rgba[i + 2] = static_cast<std::uint8_t>(state >> 8);
            p.rgba[i + 3] = 255;
        }
        return p;
    }();
    return picture;
}

Settings hires() {
    Settings s;
    s.format = Format::hires;
    return s;
}

PreparedSource prepared(const Settings& s, std::optional<PreparedSource> previous = std::nullopt) {
    return *prepare_source(photo(), s.effective(), std::move(previous));
}

void first_build(benchmark::State& state) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    const Settings s = hires();
    for (auto _ : state) benchmark::DoNotOptimize(prepared(s).picture.get());
}

// Zoom 0.5 doubles the factor (4 to 8), derived from the cached factor-4 picture.
void zoom_change(benchmark::State& state) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    const PreparedSource base = prepared(hires());
    Settings zoomed = hires();
    zoomed.frame.zoom = 0.5;
    for (auto _ : state) benchmark::DoNotOptimize(prepared(zoomed, base).picture.get());
}

// Zoom 1.1 keeps factor 4: nothing is made.
void zoom_within_factor(benchmark::State& state) {
    const PreparedSource base = prepared(hires());
    Settings zoomed = hires();
    zoomed.frame.zoom = 1.1;
    for (auto _ : state) benchmark::DoNotOptimize(prepared(zoomed, base).picture.get());
}

void rotation_change(benchmark::State& state) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    const PreparedSource base = prepared(hires());
    Settings turned = hires();
    turned.frame.rotate = 30;
    turned.frame.zoom = 0.5;  // keeps factor 4 with the smaller matte-free fill
    for (auto _ : state) benchmark::DoNotOptimize(prepared(turned, base).picture.get());
}

const auto all = static_cast<std::int64_t>(worker_count());

}  // namespace

BENCHMARK(first_build)->ArgName("threads")->Arg(1)->Arg(all)->Unit(benchmark::kMillisecond);
BENCHMARK(zoom_change)->ArgName("threads")->Arg(1)->Arg(all)->Unit(benchmark::kMillisecond);
BENCHMARK(zoom_within_factor)->Unit(benchmark::kMicrosecond);
BENCHMARK(rotation_change)->ArgName("threads")->Arg(1)->Arg(all)->Unit(benchmark::kMillisecond);
