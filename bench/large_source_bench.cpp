// Opening a 48-megapixel PNG for a Koala picture: decoding it (and, as the baseline, decoding it
// with every row through libpng's own reader), then decoding and preparing it, at one worker and
// many. The file is made once at start-up: an 8000 x 6000 gradient with grain, written by libpng
// with its usual filters.
#include "core/convert/prepare.hpp"
#include "core/parallel.hpp"
#include "core/source/codecs.hpp"
#include "core/source/source.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace kelvorin::core;

constexpr std::uint32_t W = 8000, H = 6000;

// The picture is generated and encoded on the first call only; later calls return the same bytes.
const std::vector<std::uint8_t>& png_file() {
    static const std::vector<std::uint8_t> bytes = [] {
        SourcePicture p;
        p.w = W;
        p.h = H;
        p.rgba.resize(std::size_t{W} * H * 4);
        std::uint32_t seed = 1;
        for (std::size_t y = 0; y < H; ++y)
            for (std::size_t x = 0; x < W; ++x) {
                // The 32-bit arithmetic wraps, which the generator relies on. Its top three bits
                // give 0 to 7, so the grain runs from -4 to 3.
                seed = seed * 1664525u + 1013904223u;
                const int grain = static_cast<int>(seed >> 29) - 4;
                std::uint8_t* px = &p.rgba[(y * W + x) * 4];
                // The clamp matters at both edges: at x = 0 a grain of -4 would otherwise wrap to
                // 252, and at x = 7999 the gradient's 254 plus 3 would wrap to 1. In the middle, x
                // = 4000 gives 127 plus the grain.
                px[0] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(x * 255 / W) + grain, 0, 255));
                px[1] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(y * 255 / H) + grain, 0, 255));
                // Blocks of 37 x 23 pixels with one value each and no grain: x = 74, y = 23 gives
                // 2 ^ 1 = 3. y / 23 reaches 260, so the mask brings the value back into a byte.
                px[2] = static_cast<std::uint8_t>(((x / 37) ^ (y / 23)) & 0xff);
                px[3] = 255;
            }
        return p.encode_png().value();
    }();
    return bytes;
}

// Counts pixels as items. The cast comes first so that the product is formed in 64 bits: 90 rounds
// of 48,000,000 pixels already pass the 32-bit range.
void count(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * W * H);
    state.counters["file_MiB"] = static_cast<double>(png_file().size()) / (1 << 20);
}

void decode_png_48mp_libpng_rows(benchmark::State& state) {
    // Makes the file before timing starts; without this call the first round would also pay for
    // generating and encoding it.
    png_file();
    for (auto _ : state) {
        auto decoded = codec::decode_png_by_libpng(png_file());
        if (!decoded) state.SkipWithError(decoded.error().display().c_str());
        benchmark::DoNotOptimize(decoded);
    }
    count(state);
}

void decode_png_48mp(benchmark::State& state) {
    // The cap is a named object so that it lasts through the loop; an unnamed one would end with
    // its own statement.
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    png_file();
    for (auto _ : state) {
        auto picture = SourcePicture::decode(png_file());
        if (!picture) state.SkipWithError(picture.error().display().c_str());
        benchmark::DoNotOptimize(picture);
    }
    count(state);
}

void decode_and_prepare_48mp_koala(benchmark::State& state) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    Settings koala;
    koala.format = Format::koala;
    const Settings eff = koala.effective();
    png_file();
    for (auto _ : state) {
        auto picture = SourcePicture::decode(png_file());
        if (!picture) {
            state.SkipWithError(picture.error().display().c_str());
            // Leaves the loop before `*picture` is read, since a failed decode holds no picture.
            break;
        }
        auto prepared = prepare_source(*picture, eff, std::nullopt);
        benchmark::DoNotOptimize(prepared);
    }
    count(state);
}

// Has to stay above the registrations that use it, as initialisers in one source file run in
// order. On a machine with 1 or 8 workers it repeats one of the fixed arguments.
const auto all = static_cast<std::int64_t>(worker_count());

}  // namespace

BENCHMARK(decode_png_48mp_libpng_rows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(decode_png_48mp)->ArgName("threads")->Arg(1)->Arg(8)->Arg(all)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(decode_and_prepare_48mp_koala)->ArgName("threads")->Arg(1)->Arg(8)->Arg(all)->Unit(benchmark::kMillisecond)->UseRealTime();
