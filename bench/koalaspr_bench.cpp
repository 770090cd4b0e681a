// The raster multiplex plan, which the sprite placement asks for every candidate position: 64
// sprites in rows on each of the five canvases (the full screens refuse most of them at their
// badline lines, as the placement meets it), and the full check of a dense 384 x 264 plan, which
// builds the side border's kernel on trial. And the picture's `show` after a one-pixel edit, the
// layer split each render runs, at 1 and 8 workers.
#include "core/catalogue/catalogue.hpp"
#include "core/koalaspr/picture.hpp"
#include "core/koalaspr/plan.hpp"
#include "core/parallel.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kelvorin::core;

constexpr Format CANVASES[]{Format::koalaspr, Format::koalabdr, Format::koalafull, Format::koalabdr_ntsc,
                            Format::koalafull_ntsc};

// Eight rows of eight, each row far enough below the last for a hardware sprite's reuse, the
// sprites of a row a line or two apart so that their reuses spread over the lines.
std::vector<PlacedSprite> sixty_four(const CanvasGeometry& canvas) {
    const std::int32_t apart = canvas.bordered() ? 25 : 24;
    std::vector<PlacedSprite> out;
    for (std::int32_t row = 0; row < 8; ++row)
        for (std::int32_t i = 0; i < 8; ++i)
            out.push_back({std::nullopt, 4 + 36 * i + 2 * row, apart * row + (canvas.bordered() ? 2 : 1) * i, (i + row) % 2 == 0,
                           static_cast<std::uint8_t>((i * 3 + row) % 16)});
    return out;
}

void BM_PlanSpriteMultiplex(benchmark::State& state) {
    const CanvasGeometry canvas = canvas_geometry(CANVASES[state.range(0)]);
    const std::vector<PlacedSprite> sprites = sixty_four(canvas);
    bool timed = false;
    for (auto _ : state) {
        const RasterPlan plan = plan_sprite_multiplex(sprites, canvas);
        timed = plan.timed;
        benchmark::DoNotOptimize(plan.cycles);
    }
    state.SetLabel(std::string(CANVASES[state.range(0)].name()));
    state.counters["timed"] = timed ? 1 : 0;
}
BENCHMARK(BM_PlanSpriteMultiplex)->DenseRange(0, 4);

void BM_CheckSpritePlanFullScreen(benchmark::State& state) {
    const CanvasGeometry canvas = canvas_geometry(Format::koalafull);
    // Rows of eight in the top and the bottom border, where no badline limits them.
    std::vector<PlacedSprite> sprites;
    for (std::int32_t i = 0; i < 8; ++i) sprites.push_back({std::nullopt, 8 + 44 * i, 4, i % 2 == 0, 1});
    for (std::int32_t i = 0; i < 8; ++i) sprites.push_back({std::nullopt, 8 + 44 * i, 238, i % 2 == 1, 2});
    for (auto _ : state) {
        const RasterPlan plan = check_sprite_plan(sprites, canvas);
        if (!plan.timed) return state.SkipWithError(plan.message.c_str());
        benchmark::DoNotOptimize(plan.line_writes.data());
    }
}
BENCHMARK(BM_CheckSpritePlanFullScreen)->Unit(benchmark::kMillisecond);

// A picture of generated pixels under 64 sprites, shown after one pixel changes.
void BM_ShowAfterAnEdit(benchmark::State& state) {
    const Format format = state.range(0) == 0 ? Format::koalaspr : Format::hiresfull;
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    KoalasprPicture picture;
    picture.geometry = canvas_geometry(format);
    picture.hires = format == Format::hiresfull;
    picture.sprites = sixty_four(picture.geometry);
    picture.plan = plan_sprite_multiplex(picture.sprites, picture.geometry);
    picture.palette = palette_to_lab(builtin_palette("colodore"));
    picture.shared = {1, 7};
    if (!picture.hires) picture.bg = 6;
    IndexImage pixels(picture.geometry.w, picture.geometry.h, 0);
    std::uint32_t seed = 5;
    for (auto& p : pixels.data) p = static_cast<std::uint8_t>(((seed = seed * 1103515245u + 12345u) >> 16) % 6);
    picture.base_pixels = pixels;
    std::size_t i = 0;
    for (auto _ : state) {
        pixels.data[(i++ * 7919) % pixels.data.size()] ^= 1;
        const PictureView view = picture.show(pixels);
        benchmark::DoNotOptimize(view.shown.data.data());
    }
    state.SetLabel(std::string(format.name()));
}
BENCHMARK(BM_ShowAfterAnEdit)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond);

}  // namespace
