// The character pictures: a 320 x 200 photo-like source converted to multicolour and ECM
// characters, the charset fit of 1,000 distinct glyphs, and a picture shown after a one-pixel edit,
// as each render of a hand-edited character picture does (the whole picture read into cells again,
// its table, overflow and report); the charset logo's glyph reduction on a screen of distinct glyphs,
// and its whole conversion of the photo (interactive: well under 100 ms on 8 workers); each with one
// worker and with eight.
#include "core/chars/fit.hpp"
#include "core/chars/picture.hpp"
#include "core/convert/prepare.hpp"
#include "core/ecm/convert.hpp"
#include "core/formats/table.hpp"
#include "core/parallel.hpp"
#include "bench/photo_fixture.hpp"

#include <benchmark/benchmark.h>


namespace {

using namespace kelvorin::core;

void BM_ConvertChars(benchmark::State& state, Format format) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    Settings s;
    s.format = format;
    s.w = describe_format(format).w;
    s.h = describe_format(format).h;
    s = s.effective();
    auto prepared = kelvorin::bench::prepared_photo(state, s);
    if (!prepared) return;
    for (auto _ : state) {
        auto c = convert_picture(s, &*prepared);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK_CAPTURE(BM_ConvertChars, mcchars, Format::mcchars)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertChars, ecmchars, Format::ecmchars)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertChars, hireschars, Format::hireschars)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// 1,000 cells of distinct random glyphs in their own colours, fitted into 255 characters.
void BM_FitCharset(benchmark::State& state) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    const CharsSetup setup{false, CharMode::multicolor, {0, 11, 12, 0}};
    std::vector<CharCell> cells;
    std::uint64_t seed = 88172645463325252ull;
    for (std::size_t i = 0; i < 1000; ++i) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        cells.push_back({seed | 3, 0, 1, static_cast<std::uint8_t>(i % 8)});
    }
    const LabPalette palette = palette_to_lab(builtin_palette("colodore"));
    for (auto _ : state) {
        FittedChars fitted = fit_charset(setup, palette, cells, 255);
        benchmark::DoNotOptimize(fitted.cells.data());
    }
}
BENCHMARK(BM_FitCharset)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_CharsShowAfterAnEdit(benchmark::State& state) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    CharsPicture picture;
    picture.setup = {false, CharMode::multicolor, {0, 11, 12, 0}};
    picture.palette = builtin_palette("colodore");
    picture.pixels = IndexImage(160, 200, 0);
    std::uint32_t seed = 9;
    // Cells of up to four colours, most of them the mode can show.
    for (std::size_t i = 0; i < picture.pixels.data.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::uint8_t own = static_cast<std::uint8_t>((i / 4 + i / 1280) % 8);
        picture.pixels.data[i] = std::array<std::uint8_t, 4>{0, 11, 12, own}[(seed >> 16) % 4];
    }
    IndexImage shown = picture.pixels;
    std::size_t i = 0;
    for (auto _ : state) {
        shown.data[(i++ * 7919) % shown.data.size()] ^= 3;
        const PictureView view = picture.show(shown);
        benchmark::DoNotOptimize(view.cells.data());
    }
}
BENCHMARK(BM_CharsShowAfterAnEdit)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// 1,000 cells of random glyphs, all distinct, merged down to ECM's 62.
void BM_ReduceLogoGlyphs(benchmark::State& state) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    IndexImage mask(320, 200);
    std::uint64_t seed = 0x9e3779b97f4a7c15u;
    for (std::size_t cy = 0; cy < 25; ++cy)
        for (std::size_t cx = 0; cx < 40; ++cx) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            put_cell_glyph(mask, cx, cy, seed ^ (seed >> 29));
        }
    for (auto _ : state) {
        const GlyphReduction reduced = reduce_logo_glyphs(mask, 62);
        benchmark::DoNotOptimize(reduced.mask.data.data());
    }
}
BENCHMARK(BM_ReduceLogoGlyphs)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_ConvertCharsetLogo(benchmark::State& state) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    Settings s;
    s.format = Format::ecm;
    s.w = 320;
    s.h = 200;
    const Settings eff = s.effective();
    auto prepared = prepare_source(kelvorin::bench::photo_fixture(), eff, std::nullopt);
    prepared->memo.reset();  // every iteration from scratch, as a picture's first conversion
    for (auto _ : state) {
        auto converted = convert_picture(eff, &*prepared);
        benchmark::DoNotOptimize(converted->pixels.data.data());
    }
}
BENCHMARK(BM_ConvertCharsetLogo)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
