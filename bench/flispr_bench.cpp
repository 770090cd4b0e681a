// The FLI + sprites layer split, which every render and every colour judgement of a hiresfli or
// koalafli picture runs on its current pixels: a dithered photo at 320 x 200 and 160 x 200 with
// colourful bands (and a background a line in multicolour), at 1 and 8 workers.
#include "core/flispr/picture.hpp"
#include "core/parallel.hpp"
#include "tests/core/flispr/split_pictures.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kelvorin::core;

FlisprPicture photo_picture(FlisprKind kind) {
    FlisprPicture p;
    p.kind = kind;
    p.image = testing::dithered_photo(kind);
    p.palette = BUILTIN_PALETTES[0].rgb;
    p.shared = 0x0B0C;
    for (std::size_t b = 0; b < p.owns.size(); ++b) p.owns[b] = static_cast<std::uint8_t>((3 * b + 1) % 16);
    if (kind == FlisprKind::multicolor) {
        p.bg = 0;
        p.bgs.emplace();
        for (std::size_t y = 0; y < FLISPR_LINES; ++y) (*p.bgs)[y] = static_cast<std::uint8_t>((y + 1) / 2 % 16);
    }
    return p;
}

void BM_SplitFlisprPicture(benchmark::State& state) {
    const FlisprKind kind = state.range(0) == 1 ? FlisprKind::multicolor : FlisprKind::hires;
    const FlisprPicture picture = photo_picture(kind);
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        const FlisprLayers layers = split_flispr_picture(picture, picture.image);
        benchmark::DoNotOptimize(layers.shown.data.data());
    }
    state.SetLabel(kind == FlisprKind::hires ? "hiresfli 320 x 200" : "koalafli 160 x 200");
}
BENCHMARK(BM_SplitFlisprPicture)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond);

}  // namespace
