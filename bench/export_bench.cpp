// The picture exports and reading a PNG back: a koala picture drawn 4 x 2 (640 x 400, no note),
// a photo-sized PNG without a note (1920 x 1200, the size of an enlargement, so every step runs:
// the colour census, all 48 palettes, the block test, and the refusal), and the screen PNG at
// scale 8.
#include "core/color/palette.hpp"
#include "core/convert/conversion.hpp"
#include "core/convert/plain_picture.hpp"
#include "core/formats/table.hpp"
#include "core/export/pictures.hpp"
#include "core/export/png/reader.hpp"
#include "core/export/png/writer.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace kelvorin::core;

// A koala picture whose every 4 x 8 cell holds the background and three colours of its own.
IndexImage koala_picture() {
    IndexImage out(160, 200);
    std::uint32_t seed = 5;
    // The seed is fixed, so the picture is the same on every run. The low bits of a generator that
    // wraps modulo 2^32 repeat quickly (the lowest 4 after at most 16 draws), so the shift drops 8
    // of them before % 16 or % 4 is taken.
    const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (std::size_t cy = 0; cy < 25; ++cy)
        for (std::size_t cx = 0; cx < 40; ++cx) {
            // Braced initialisers run left to right, so the three draws land in a fixed order. A
            // draw can repeat another or be 0, so a cell may hold fewer than four distinct
            // colours, never more.
            const std::uint8_t colours[4] = {0, static_cast<std::uint8_t>(next() % 16),
                                             static_cast<std::uint8_t>(next() % 16),
                                             static_cast<std::uint8_t>(next() % 16)};
            // The 40 x 25 cells tile the picture exactly: the last one, cx 39 and cy 24, covers x
            // 156-159 and y 192-199.
            for (std::size_t y = cy * 8; y < cy * 8 + 8; ++y)
                for (std::size_t x = cx * 4; x < cx * 4 + 4; ++x) out.at(x, y) = colours[next() % 4];
        }
    return out;
}

Conversion koala_conversion() {
    Settings s;
    s.format = Format::koala;
    s.w = 160;
    s.h = 200;
    Conversion c;
    c.settings = s.effective();
    // The palette and the picture are built from the effective settings, not from s, so those are
    // stored first; PlainPicture in turn takes the palette, background and pixels set above it.
    c.palette = conversion_palette(c.settings);
    c.background = 0;
    c.pixels = koala_picture();
    c.picture = std::make_shared<PlainPicture>(c.settings, c.palette, c.pixels, c.background, format_code(c.settings.format));
    return c;
}

std::vector<std::uint8_t> plain_png(std::size_t w, std::size_t h, const std::vector<std::uint8_t>& rgb) {
    return *write_png_with_note(w, h, rgb, std::nullopt, std::nullopt);
}

void BM_ReadPngEnlargement(benchmark::State& state) {
    const IndexImage big = koala_picture().enlarge(4, 2);
    // Drawn and encoded before the loop, so only the reading is timed.
    const auto png = plain_png(big.w, big.h, palette_rgb_bytes(big, BUILTIN_PALETTES[0].rgb));
    for (auto _ : state) {
        auto read = read_png_picture(png);
        if (!read || read->format != Format::koala) state.SkipWithError("not read as koala");
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadPngEnlargement)->Unit(benchmark::kMillisecond);

void BM_ReadPngPhotoWithoutNote(benchmark::State& state) {
    constexpr std::size_t W = 1920, H = 1200;
    std::vector<std::uint8_t> rgb(W * H * 3);
    std::uint32_t seed = 1;
    for (std::size_t y = 0; y < H; ++y)
        for (std::size_t x = 0; x < W; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top three bits give 0-7, so the grain is -4 to 3. The clamps below matter at
            // both ends: x = 0 can give -4, and x = 1919 can give 254 + 3 = 257, which would wrap
            // to 1 as a byte.
            const int grain = static_cast<int>(seed >> 29) - 4;
            std::uint8_t* px = &rgb[(y * W + x) * 3];
            px[0] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(x * 255 / W) + grain, 0, 255));
            px[1] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(y * 255 / H) + grain, 0, 255));
            px[2] = static_cast<std::uint8_t>(((x / 37) ^ (y / 23)) & 0xff);
        }
    const auto png = plain_png(W, H, rgb);
    for (auto _ : state) {
        auto read = read_png_picture(png);
        // Here a refusal is the expected result, so a successful read is the error.
        if (read) state.SkipWithError("a photo read as a C64 picture");
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadPngPhotoWithoutNote)->Unit(benchmark::kMillisecond);

void BM_ScreenPngScale8(benchmark::State& state) {
    const Conversion c = koala_conversion();
    ExportOptions options;
    options.scale = 8;
    options.aspect = PixelAspect::pal;
    for (auto _ : state) {
        auto png = write_screen_png({c, c.pixels, c.pixels, std::nullopt}, options);
        if (!png) state.SkipWithError("not written");
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_ScreenPngScale8)->Unit(benchmark::kMillisecond);

}  // namespace
