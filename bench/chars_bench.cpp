// A character picture shown after a one-pixel edit, as each render of a hand-edited character
// picture does: the whole picture read into cells again, its table, overflow and report. The
// charset logo's glyph reduction on a screen of distinct glyphs, and its whole conversion of a
// photo-like 320 x 200 source (interactive: well under 100 ms on 8 workers).
#include "core/chars/picture.hpp"
#include "core/convert/prepare.hpp"
#include "core/ecm/convert.hpp"
#include "core/formats/table.hpp"
#include "core/parallel.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace kelvorin::core;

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

// A photo-like 320 x 200 picture: a gradient sky with noise over a wavy dark field.
SourcePicture photo() {
    SourcePicture s;
    s.w = 320;
    s.h = 200;
    s.rgba.resize(std::size_t{320} * 200 * 4);
    std::uint32_t seed = 12345;
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 320; ++x) {
            seed = seed * 1103515245u + 12345u;
            const float noise = static_cast<float>((seed >> 16) % 40) - 20.0f;
            const float sky = 1.0f - static_cast<float>(y) / 200.0f;
            const bool field = static_cast<float>(y) > 120 + 30 * std::sin(static_cast<float>(x) / 30.0f);
            const float v = field ? 40 : 80 + 150 * sky + 40 * std::sin(static_cast<float>(x) / 23.0f);
            for (std::size_t k = 0; k < 3; ++k)
                s.rgba[(y * 320 + x) * 4 + k] = static_cast<std::uint8_t>(std::clamp(v + noise, 0.0f, 255.0f));
            s.rgba[(y * 320 + x) * 4 + 3] = 255;
        }
    return s;
}

void BM_ConvertCharsetLogo(benchmark::State& state) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    Settings s;
    s.format = Format::ecm;
    s.w = 320;
    s.h = 200;
    const Settings eff = s.effective();
    const auto prepared = prepare_source(photo(), eff, std::nullopt);
    for (auto _ : state) {
        auto converted = convert_picture(eff, &*prepared);
        benchmark::DoNotOptimize(converted->pixels.data.data());
    }
}
BENCHMARK(BM_ConvertCharsetLogo)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
