// The FLI + sprites layer split, which every render and every colour judgement of a hiresfli or
// koalafli picture runs on its current pixels: a dithered photo at 320 x 200 and 160 x 200 with
// colourful bands (and a background a line in multicolour), at 1 and 8 workers. Beside it the
// solver: its final rendering of a photo under two colours a pixel, with an ordered dither and with
// error diffusion, and the whole hiresfli solve of the photo at both levels under none, bayer4 and
// floyd. The conversion of the benchmarks' photo to either format at fast (interactive: it should
// stay well under half a second at 8 workers) and best, and `show` of a converted picture after a
// one-pixel edit, which every stroke's render runs.
#include "bench/photo_fixture.hpp"
#include "core/catalogue/catalogue.hpp"
#include "core/flispr/picture.hpp"
#include "core/formats/table.hpp"
#include "core/flispr/render.hpp"
#include "core/parallel.hpp"
#include "tests/core/flispr/solver_fixture.hpp"
#include "tests/core/flispr/split_pictures.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kelvorin::core;

void BM_SplitFlisprPicture(benchmark::State& state) {
    const FlisprKind kind = state.range(0) == 1 ? FlisprKind::multicolor : FlisprKind::hires;
    const FlisprPicture picture = testing::photo_flispr_picture(kind);
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        const FlisprLayers layers = split_flispr_picture(picture, picture.image);
        benchmark::DoNotOptimize(layers.shown.data.data());
    }
    state.SetLabel(kind == FlisprKind::hires ? "hiresfli 320 x 200" : "koalafli 160 x 200");
}
BENCHMARK(BM_SplitFlisprPicture)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond);

void BM_RenderWithMasks(benchmark::State& state) {
    const FlisprKind kind = state.range(0) == 1 ? FlisprKind::multicolor : FlisprKind::hires;
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    testing::SolverInputs in(kind);
    in.dither.method = state.range(2) == 1 ? DitherMethod::floyd : DitherMethod::bayer4;
    const FlisprSolver solver = in.solver();
    const std::size_t a = kind == FlisprKind::hires ? 2 : 1;
    const std::vector<std::uint8_t> strip(SPRITE0_PIXELS, 6);
    // Two colours a pixel, changing from cell to cell like a solved picture's.
    std::vector<ColorMask> given(in.pixels());
    for (std::size_t i = 0; i < given.size(); ++i) {
        const std::size_t cell = i / in.width() / 2 * 40 + i % in.width() * 40 / in.width();
        given[i] = static_cast<ColorMask>(1u << cell % 16 | 1u << (cell * 7 + 3) % 16);
    }
    for (auto _ : state) {
        std::vector<ColorMask> masks = given;
        const IndexImage out = render_with_masks(solver, strip, a, masks);
        benchmark::DoNotOptimize(out.data.data());
    }
    state.SetLabel(std::string(kind == FlisprKind::hires ? "320 x 200 " : "160 x 200 ") +
                   (state.range(2) == 1 ? "floyd" : "bayer4"));
}
BENCHMARK(BM_RenderWithMasks)->ArgsProduct({{0, 1}, {1, 8}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_SolveHiresFlispr(benchmark::State& state) {
    constexpr std::array<DitherMethod::Value, 3> METHODS{DitherMethod::none, DitherMethod::bayer4, DitherMethod::floyd};
    const auto level = static_cast<unsigned>(state.range(0));
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    testing::HiresSolve solve;
    solve.dither.method = METHODS.at(static_cast<std::size_t>(state.range(2)));
    solve.level = level;
    const FlisprSolveInput input = solve.input();
    for (auto _ : state) {
        const FlisprSolution solution = solve_flispr(input);
        benchmark::DoNotOptimize(solution.pixels.data.data());
    }
    state.SetLabel(std::string(level == 2 ? "Best " : "Fast ") + std::string(solve.dither.method.name()));
}
BENCHMARK(BM_SolveHiresFlispr)->ArgsProduct({{1, 2}, {1, 8}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

Settings flispr_settings(bool multicolor, bool best) {
    Settings s;
    s.format = multicolor ? Format::koalafli : Format::hiresfli;
    s.w = describe_format(s.format).w;
    s.h = describe_format(s.format).h;
    s.dither.method = DitherMethod::floyd;
    s.quality = best ? Quality::best : Quality::fast;
    return s.effective();
}

void BM_ConvertFlispr(benchmark::State& state) {
    const bool multicolor = state.range(0) == 1, best = state.range(1) == 1;
    const ThreadCap cap(static_cast<std::size_t>(state.range(2)));
    const Settings s = flispr_settings(multicolor, best);
    auto prepared = kelvorin::bench::prepared_photo(state, s);
    if (!prepared) return;
    for (auto _ : state) {
        auto c = convert_picture(s, &*prepared);
        benchmark::DoNotOptimize(c);
    }
    state.SetLabel(std::string(multicolor ? "koalafli " : "hiresfli ") + (best ? "best" : "fast"));
}
BENCHMARK(BM_ConvertFlispr)->ArgsProduct({{0, 1}, {0, 1}, {1, 8}})->Unit(benchmark::kMillisecond);

void BM_ShowFlisprAfterAnEdit(benchmark::State& state) {
    const bool multicolor = state.range(0) == 1;
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    const Settings s = flispr_settings(multicolor, false);
    auto prepared = kelvorin::bench::prepared_photo(state, s);
    if (!prepared) return;
    auto c = convert_picture(s, &*prepared);
    if (!c) {
        state.SkipWithError(c.error().display().c_str());
        return;
    }
    IndexImage pixels = c->pixels;
    pixels.at(pixels.w / 2, 100) = static_cast<std::uint8_t>((pixels.at(pixels.w / 2, 100) + 1) % 16);
    for (auto _ : state) {
        const PictureView view = c->picture->show(pixels);
        benchmark::DoNotOptimize(view.shown.data.data());
    }
    state.SetLabel(multicolor ? "koalafli" : "hiresfli");
}
BENCHMARK(BM_ShowFlisprAfterAnEdit)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond);

}  // namespace
