// A whole 96 x 189 sprite sheet converted from a photo-like source twice its size, with the
// colours chosen from the source (auto) and matched to the settings' roles, at 1 and 8 workers.
#include "core/convert/prepare.hpp"
#include "core/formats/table.hpp"
#include "core/parallel.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kelvorin::core;

// Paints a partly transparent source picture, prepares it once for the sprite format and times
// convert_picture on that prepared source. The first benchmark argument switches automatic colours
// on or off, the second caps the threads. A failed preparation or conversion ends the run with its
// error text.
SourcePicture source() {
    SourcePicture p;
    p.w = 192;
    p.h = 378;
    p.rgba.resize(std::size_t{p.w} * p.h * 4);
    for (std::uint32_t y = 0; y < p.h; ++y)
        for (std::uint32_t x = 0; x < p.w; ++x) {
            std::uint8_t* px = &p.rgba[(std::size_t{y} * p.w + x) * 4];
            const int cx = static_cast<int>(x % 24) - 12, cy = static_cast<int>(y % 42) - 21;
            // Each 24 x 42 tile holds one upright oval, cut by integer division: at cx = 0, cy =
            // 17 gives 289 / 3 = 96 and is inside, cy = 18 gives 108 and is outside.
            const bool inside = cx * cx + cy * cy / 3 < 100;
            px[0] = static_cast<std::uint8_t>(inside ? 120 + x % 100 : 0);
            px[1] = static_cast<std::uint8_t>(inside ? 40 + y % 150 : 0);
            px[2] = static_cast<std::uint8_t>(inside ? 200 - (x + y) % 120 : 0);
            px[3] = inside ? 255 : 0;
        }
    p.has_alpha = true;
    return p;
}

void BM_ConvertSpriteSheet(benchmark::State& state) {
    const bool automatic = state.range(0) != 0;
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    Settings s;
    s.format = Format::sprites;
    s.w = 96;
    s.h = 189;
    s.sprites.auto_ = automatic;
    // Preparation and conversion both get these effective settings, so the prepared source matches
    // what is converted.
    s = s.effective();
    const SourcePicture picture = source();
    const auto prepared = prepare_source(picture, s, std::nullopt);
    if (!prepared) return state.SkipWithError(prepared.error().display().c_str());
    for (auto _ : state) {
        const auto c = convert_picture(s, &*prepared);
        if (!c) return state.SkipWithError(c.error().display().c_str());
        benchmark::DoNotOptimize(c->pixels.data.data());
    }
    state.SetLabel(automatic ? "auto" : "matched");
}
BENCHMARK(BM_ConvertSpriteSheet)->ArgsProduct({{1, 0}, {1, 8}})->Unit(benchmark::kMillisecond);

}  // namespace
