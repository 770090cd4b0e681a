// Opening a picture: decoding a 24-megapixel JPEG and PNG, and screenshot recognition on the
// largest picture it accepts, which walks every step (colour scan, palette, scale 8, emulator
// frame, cell test). And writing one: a koala picture's screen as a PNG, drawn in RGB or written
// as its palette's indices.
#include "core/source/codecs.hpp"
#include "core/source/screenshot.hpp"
#include "core/source/source.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

using namespace kelvorin::core;

constexpr std::uint32_t PHOTO_W = 6000, PHOTO_H = 4000;

// Smooth gradients with a little grain, so neither codec sees trivial data.
const SourcePicture& photo() {
    static const SourcePicture picture = [] {
        SourcePicture p;
        p.w = PHOTO_W;
        p.h = PHOTO_H;
        p.rgba.resize(std::size_t{PHOTO_W} * PHOTO_H * 4);
        std::uint32_t seed = 1;
        for (std::size_t y = 0; y < PHOTO_H; ++y)
            for (std::size_t x = 0; x < PHOTO_W; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int grain = static_cast<int>(seed >> 29) - 4;
                std::uint8_t* px = &p.rgba[(y * PHOTO_W + x) * 4];
                px[0] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(x * 255 / PHOTO_W) + grain, 0, 255));
                px[1] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(y * 255 / PHOTO_H) + grain, 0, 255));
                px[2] = static_cast<std::uint8_t>(((x / 37) ^ (y / 23)) & 0xff);
                px[3] = 255;
            }
        return p;
    }();
    return picture;
}

std::vector<std::uint8_t> encode_jpeg(const SourcePicture& p) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = p.w;
    info.image_height = p.h;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(&p.rgba[std::size_t{info.next_scanline} * p.w * 4]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

void decode_file(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    for (auto _ : state) {
        auto picture = SourcePicture::decode(bytes);
        if (!picture) state.SkipWithError(picture.error().display().c_str());
        benchmark::DoNotOptimize(picture);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * PHOTO_W * PHOTO_H);
    state.counters["file_MiB"] = static_cast<double>(bytes.size()) / (1 << 20);
}

void decode_jpeg_24mp(benchmark::State& state) {
    static const std::vector<std::uint8_t> bytes = encode_jpeg(photo());
    decode_file(state, bytes);
}

void decode_png_24mp(benchmark::State& state) {
    static const std::vector<std::uint8_t> bytes = photo().encode_png().value();
    decode_file(state, bytes);
}

// A koala picture's 160 x 200 wide pixels, four colours a cell as the format allows: black and
// three of colours 1..`spread` picked by the cell, at offsets 0, `second` and `third`.
IndexImage koala_pixels(std::uint32_t seed, std::size_t spread, std::size_t second, std::size_t third) {
    IndexImage pixels(160, 200);
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 160; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const std::size_t cell = (y / 8) * 40 + x / 4;
            const std::uint8_t colors[4] = {0, static_cast<std::uint8_t>(1 + cell % spread),
                                            static_cast<std::uint8_t>(1 + (cell + second) % spread),
                                            static_cast<std::uint8_t>(1 + (cell + third) % spread)};
            pixels.at(x, y) = colors[seed >> 30];
        }
    return pixels;
}

// 4032 x 2496: a 504 x 312 emulator frame at scale 8 around a Koala picture.
SourcePicture largest_screenshot() {
    const PaletteColors& palette = BUILTIN_PALETTES[1].rgb;
    constexpr std::size_t k = 8, fw = 504, fh = 312, x0 = 92, y0 = 56;
    std::vector<std::uint8_t> frame(fw * fh, 14);
    const IndexImage koala = koala_pixels(5, 13, 3, 7);
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 160; ++x)
            frame[(y0 + y) * fw + x0 + 2 * x] = frame[(y0 + y) * fw + x0 + 2 * x + 1] = koala.at(x, y);
    SourcePicture p;
    p.w = fw * k;
    p.h = fh * k;
    p.rgba.reserve(std::size_t{p.w} * p.h * 4);
    for (std::size_t y = 0; y < p.h; ++y)
        for (std::size_t x = 0; x < p.w; ++x) {
            const auto& c = palette[frame[(y / k) * fw + x / k]];
            p.rgba.insert(p.rgba.end(), {c[0], c[1], c[2], 255});
        }
    return p;
}

void detect_largest_screenshot(benchmark::State& state) {
    static const SourcePicture picture = largest_screenshot();
    for (auto _ : state) {
        auto match = detect_c64_screenshot(picture);
        if (!match || match->scale != 8) state.SkipWithError("the screenshot was not recognised");
        benchmark::DoNotOptimize(match);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * picture.w * picture.h);
}

// The screen written as the tool writes it: a palette PNG straight from its indices.
void encode_png_koala_screen_indexed(benchmark::State& state) {
    const IndexImage pixels = koala_pixels(7, 15, 5, 9);
    const PaletteColors& palette = BUILTIN_PALETTES[1].rgb;
    for (auto _ : state) {
        auto png = codec::encode_png_indexed(pixels.data, 160, 200, PixelShape{2, 1}, palette);
        if (!png) state.SkipWithError(png.error().display().c_str());
        benchmark::DoNotOptimize(png);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 320 * 200);
}

}  // namespace

BENCHMARK(decode_jpeg_24mp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(decode_png_24mp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(detect_largest_screenshot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(encode_png_koala_screen_indexed)->Unit(benchmark::kMicrosecond)->UseRealTime();
