// The FLI + sprites painting help: `suggest_flispr_colors`, which `fli_for` runs before a sprite
// stroke lands, for a stroke over the whole of band 6 (sprite 1, lines 42-83) on a dithered photo,
// hiresfli and koalafli, at 1 and 8 workers. Every candidate colour costs one split of the whole
// picture, so the time is about (candidates + greedy trials + 2) splits; flispr_bench gives one.
#include "core/flispr/painting.hpp"
#include "core/flispr/suggest.hpp"
#include "core/parallel.hpp"
#include "tests/core/flispr/split_pictures.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kelvorin::core;

void BM_SuggestFlisprColors(benchmark::State& state) {
    const FlisprKind kind = state.range(0) == 1 ? FlisprKind::multicolor : FlisprKind::hires;
    const FlisprPicture picture = testing::photo_flispr_picture(kind);
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    const std::size_t width = flispr_width(kind);
    const BandRect band = band_rectangle(6, kind);
    std::vector<PixelEdit> stroke;
    for (std::size_t y = band.y0; y < band.y1; ++y)
        for (std::size_t x = band.x0; x < band.x1; ++x)
            stroke.push_back({static_cast<std::uint32_t>(y * width + x), static_cast<std::uint8_t>((x / (kind == FlisprKind::hires ? 2 : 1) + y / 2) % 4 + 5)});
    const std::vector<std::uint8_t> hand_set(picture.image.data.size(), 0);
    for (auto _ : state) {
        const FliForReply reply = suggest_flispr_colors(picture, picture.image, stroke, std::nullopt, 0, {}, hand_set);
        benchmark::DoNotOptimize(reply.fits);
    }
    state.SetLabel(kind == FlisprKind::hires ? "hiresfli, band 6 painted" : "koalafli, band 6 painted");
}
BENCHMARK(BM_SuggestFlisprColors)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond);

}  // namespace
