// The raster multiplex plan, which the sprite placement asks for every candidate position: 64
// sprites in rows on each of the five canvases (the full screens refuse most of them at their
// badline lines, as the placement meets it), and the full check of a dense 384 x 264 plan, which
// builds the side border's kernel on trial. The picture's `show` after a one-pixel edit, the
// layer split each render runs, at 1 and 8 workers. And the greedy placement on busy gain maps,
// whole and the rescoring after each of its commits. The two solvers on photo-like pictures, plain
// and full screen, at 1 and 8 workers, with an ordered dither so that two candidate kinds are tried:
// the Koala one whole, and the hires one from the bitmap alone through the gains, the placement and
// the solve under the sprites. And the whole conversion of the 320 x 200 photo at Fast, as the
// program converts it (the target framed, the solver, the final plan and the viewer measured), on
// five of the ten canvases. And the place-sprites assistant on a painted full-screen picture, at 1
// and 8 workers.
#include "bench/photo_fixture.hpp"
#include "core/catalogue/catalogue.hpp"
#include "core/convert/prepare.hpp"
#include "core/formats/table.hpp"
#include "core/koalaspr/assist.hpp"
#include "core/koalaspr/convert.hpp"
#include "core/koalaspr/gains.hpp"
#include "core/koalaspr/hires.hpp"
#include "core/koalaspr/koala.hpp"
#include "core/koalaspr/sprite_colors.hpp"
#include "core/koalaspr/picture.hpp"
#include "core/koalaspr/place.hpp"
#include "core/koalaspr/plan.hpp"
#include "core/parallel.hpp"
#include "tests/core/cells/photo.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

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

// Gains as a photograph's would be: smooth fields that differ by colour, with a little noise.
SpriteGainMaps busy_gains(const CanvasGeometry& canvas) {
    const std::size_t wide_w = canvas.w / 2;
    SpriteGainMaps gains{std::vector<float>(16 * wide_w * canvas.h), std::vector<float>(16 * wide_w * canvas.h)};
    std::uint32_t seed = 9;
    for (std::size_t v = 0; v < canvas.h; ++v)
        for (std::size_t u = 0; u < wide_w; ++u)
            for (std::size_t c = 0; c < 16; ++c) {
                const double fu = static_cast<double>(u), fv = static_cast<double>(v), fc = static_cast<double>(c);
                const double wave = std::sin(0.05 * fu * (1.0 + 0.1 * fc) + 0.07 * fv) * std::cos(0.03 * fv + fc);
                seed = seed * 1103515245u + 12345u;
                const float noise = static_cast<float>(seed >> 16 & 0xFF) / 512.0f;
                const std::size_t i = 16 * (v * wide_w + u) + c;
                gains.hires[i] = static_cast<float>(std::max(0.0, 3.0 * wave)) + noise;
                gains.multicolor[i] = 1.2f * gains.hires[i];
            }
    return gains;
}

// A whole placement: the maps, 64 sprites where they fit, and the plan runs that cost.
void BM_PlaceSpritesGreedy(benchmark::State& state) {
    const Format format = state.range(0) == 0 ? Format::koalaspr : Format::koalafull;
    const CanvasGeometry canvas = canvas_geometry(format);
    const SpriteGainMaps gains = busy_gains(canvas);
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    SpriteOptions options;
    PlacementResult result;
    for (auto _ : state) {
        result = place_sprites_greedy(options, canvas, gains, 0, 1, 2, 20.0, false);
        benchmark::DoNotOptimize(result.sprites.data());
    }
    state.SetLabel(std::string(format.name()));
    state.counters["sprites"] = static_cast<double>(result.sprites.size());
    state.counters["plan_runs"] = static_cast<double>(result.counts.plan_runs);
    state.counters["failures"] = static_cast<double>(result.counts.failures);
}
BENCHMARK(BM_PlaceSpritesGreedy)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond);

// The rescoring a commit asks for: the 51 x 31 candidates whose box or ring reach the sprite.
void BM_RescoreAfterCommit(benchmark::State& state) {
    const CanvasGeometry canvas = canvas_geometry(Format::koalafull);
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    PlacementMaps maps = build_placement_maps(busy_gains(canvas), 0, 1, 2, SpriteKinds::both, 0.5f, canvas.w, canvas.h);
    clear_sprite_box(maps, 90, 120);
    for (auto _ : state) {
        rescore_candidates(maps, 120 - 25, 120 + 25, 90 - 15, 90 + 15);
        benchmark::DoNotOptimize(maps.best.data());
    }
}
BENCHMARK(BM_RescoreAfterCommit)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

// The place-sprites assistant in needs mode on a full-screen picture of four colours painted over
// in sixteen across most of it: the layer split, the weights and gains, the placement in assist
// mode and the centring.
void BM_AssistPlaceSprites(benchmark::State& state) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    KoalasprPicture picture;
    picture.geometry = canvas_geometry(Format::koalafull);
    picture.palette = palette_to_lab(builtin_palette("colodore"));
    picture.shared = {1, 7};
    picture.bg = 6;
    const std::size_t w = picture.geometry.w, h = picture.geometry.h;
    picture.base_pixels = IndexImage(w, h, 0);
    std::uint32_t seed = 3;
    for (auto& p : picture.base_pixels.data) p = static_cast<std::uint8_t>(((seed = seed * 1103515245u + 12345u) >> 16) % 4);
    picture.plan = plan_sprite_multiplex(picture.sprites, picture.geometry);
    IndexImage pixels = picture.base_pixels;
    for (std::size_t y = 30; y < 230; ++y)
        for (std::size_t x = 60; x < 320; ++x)
            pixels.data[y * w + x] = static_cast<std::uint8_t>(((seed = seed * 1103515245u + 12345u) >> 16) % 16);
    AssistResult result;
    for (auto _ : state) {
        result = assist_place_sprites(picture, pixels, {.needs = true}, {.most = 64});
        benchmark::DoNotOptimize(result.sprites.data());
    }
    state.counters["sprites"] = static_cast<double>(result.sprites.size());
}
BENCHMARK(BM_AssistPlaceSprites)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

const PaletteColors& palette_bytes() { return BUILTIN_PALETTES[0].rgb; }
const Dither ORDERED{.method = DitherMethod::bayer4};

void BM_SolveKoalaSprites(benchmark::State& state) {
    const Format format = state.range(0) == 0 ? Format::koalaspr : Format::koalafull;
    const CanvasGeometry canvas = canvas_geometry(format);
    const RgbImage target = photo_like(canvas.w, canvas.h);
    const RgbImage wide = target.halve_width();
    const LabPalette palette = palette_to_lab(palette_bytes());
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    KoalaSpritesSolution out;
    for (auto _ : state) {
        out = solve_koala_sprites(target, wide, palette_bytes(), palette, 0, ORDERED, std::nullopt, std::nullopt,
                                  SpriteOptions{}, canvas, std::nullopt);
        benchmark::DoNotOptimize(out.pixels.data.data());
    }
    state.SetLabel(std::string(format.name()));
    state.counters["sprites"] = static_cast<double>(out.sprites.size());
    state.counters["solves"] = static_cast<double>(out.counts.solves);
}
BENCHMARK(BM_SolveKoalaSprites)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond);

// The hires road as far as the solvers take it: the bitmap alone, its gains, the placement and the
// solve under the placed sprites.
void BM_HiresPath(benchmark::State& state) {
    const Format format = state.range(0) == 0 ? Format::hiresspr : Format::hiresfull;
    const CanvasGeometry canvas = canvas_geometry(format);
    const RgbImage target = photo_like(canvas.w, canvas.h);
    const PlacementTarget placement = filter_placement_target(target, palette_bytes());
    const LabPalette palette = palette_to_lab(palette_bytes());
    const SharedColors shared{1, 11};
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    std::size_t placed = 0;
    for (auto _ : state) {
        const HiresSolveContext context =
            build_hires_solve_context(target, placement, palette, 0, ORDERED, std::nullopt, SpriteOptions{}, canvas);
        SpriteGainMaps gains;
        gains.hires = compute_hires_sprite_gains(context, context.start_masks, context.start_backgrounds, std::nullopt);
        gains.multicolor = multicolor_sprite_gains(gains.hires, shared);
        std::vector<PlacedSprite> sprites =
            place_sprites_greedy(SpriteOptions{}, canvas, gains, 0, shared[0], shared[1], 20.0, false).sprites;
        const IndexImage shown = solve_hires_sprites(context, sprites, shared);
        benchmark::DoNotOptimize(shown.data.data());
        placed = sprites.size();
    }
    state.SetLabel(std::string(format.name()));
    state.counters["sprites"] = static_cast<double>(placed);
}
BENCHMARK(BM_HiresPath)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond);

constexpr Format CONVERTED[]{Format::koalaspr, Format::hiresspr, Format::koalabdr, Format::koalafull,
                             Format::hiresfull_ntsc};

void BM_ConvertKoalaspr(benchmark::State& state) {
    const Format format = CONVERTED[state.range(0)];
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    Settings s;
    s.format = format;
    s.quality = Quality::fast;
    s = s.effective();
    auto prepared = prepare_source(kelvorin::bench::photo_fixture(), s, std::nullopt);
    if (!prepared) return state.SkipWithError("cannot prepare the photo");
    std::size_t sprites = 0;
    for (auto _ : state) {
        auto c = convert_picture(s, &*prepared);
        if (!c) return state.SkipWithError(c.error().display().c_str());
        sprites = picture_as<KoalasprPicture>(*c->picture)->sprites.size();
        benchmark::DoNotOptimize(c->pixels.data.data());
    }
    state.SetLabel(std::string(format.name()));
    state.counters["sprites"] = static_cast<double>(sprites);
}
BENCHMARK(BM_ConvertKoalaspr)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 8}})->Unit(benchmark::kMillisecond);

}  // namespace
