// The error diffusion's scan with its pre-pass given, as the conversion walks it: Floyd-Steinberg
// over a koala picture (160 x 200 pixels of 2 x 1, cells of 4 x 8 holding a background and three
// colours of their own, the wide kernel and its blue-noise pattern) and over a hires one (320 x 200,
// cells of 8 x 8 holding two colours), with one worker and with all of them. The cells hold the
// colours nearest their mean, as solved cells mostly do. The hires scan also with its masks arriving
// a cell row at a time.
#include "core/color/to_lab.hpp"
#include "core/dither/diffusion.hpp"
#include "core/parallel.hpp"
#include "tests/core/cells/photo.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <numeric>
#include <optional>

namespace {

using namespace kelvorin::core;

struct Scan {
    RgbImage picture;
    std::vector<ColorMask> masks;
    DiffusionKernel kernel;
    std::vector<ColorMask> prepass;
};

// Each cell_w x cell_h cell's `colours` palette colours nearest its mean Lab, with `background`
// besides when one is given.
std::vector<ColorMask> nearest_cells(const RgbImage& picture, std::size_t cell_w, std::size_t cell_h,
                                     std::size_t colours, std::optional<std::uint8_t> background) {
    const std::vector<Lab> lab = to_lab(picture);
    const LabPalette& palette = test_palette_lab();
    std::vector<ColorMask> out(picture.data.size());
    for (std::size_t cy = 0; cy < picture.h; cy += cell_h)
        for (std::size_t cx = 0; cx < picture.w; cx += cell_w) {
            Lab mean{0, 0, 0};
            for (std::size_t y = cy; y < cy + cell_h; ++y)
                for (std::size_t x = cx; x < cx + cell_w; ++x) {
                    const Lab& p = lab[y * picture.w + x];
                    mean = {mean.l + p.l, mean.a + p.a, mean.b + p.b};
                }
            const auto n = static_cast<float>(cell_w * cell_h);
            mean = {mean.l / n, mean.a / n, mean.b / n};
            std::array<std::uint8_t, 16> order{};
            std::iota(order.begin(), order.end(), std::uint8_t{0});
            std::ranges::stable_sort(order, {}, [&](std::uint8_t c) { return squared_distance(mean, palette[c]); });
            ColorMask mask = background ? static_cast<ColorMask>(1u << *background) : 0;
            for (std::size_t k = 0; std::popcount(mask) < static_cast<int>(colours + (background ? 1 : 0)); ++k)
                mask = static_cast<ColorMask>(mask | 1u << order[k]);
            for (std::size_t y = cy; y < cy + cell_h; ++y)
                for (std::size_t x = cx; x < cx + cell_w; ++x) out[y * picture.w + x] = mask;
        }
    return out;
}

Dither floyd() {
    Dither dither;
    dither.method = DitherMethod::floyd;
    return dither;
}

Scan scan_of(std::size_t w, std::size_t pixel_width, std::size_t cell_w, std::size_t colours,
             std::optional<std::uint8_t> background) {
    Scan scan{photo_like(w, 200, 7), {}, get_diffusion_kernel(floyd(), pixel_width, 1), {}};
    scan.masks = nearest_cells(scan.picture, cell_w, 8, colours, background);
    scan.prepass = diffusion_prepass(scan.picture, test_palette_lab(), std::span<const ColorMask>(scan.masks));
    return scan;
}

const Scan& koala() {
    static const Scan scan = scan_of(160, 2, 4, 3, std::uint8_t{0});
    return scan;
}

const Scan& hires() {
    static const Scan scan = scan_of(320, 1, 8, 2, std::nullopt);
    return scan;
}

void scan_bench(benchmark::State& state, const Scan& scan) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    const Dither dither = floyd();
    for (auto _ : state) {
        const DiffusionOutput out =
            diffuse_error(scan.picture, test_palette_lab(), std::span<const ColorMask>(scan.masks), std::nullopt,
                          scan.kernel, dither.strength, dither.serpentine, true, scan.prepass);
        benchmark::DoNotOptimize(out.indices.data());
    }
}

void koala_scan_bench(benchmark::State& state) { scan_bench(state, koala()); }
void hires_scan_bench(benchmark::State& state) { scan_bench(state, hires()); }

// The hires scan with its masks arriving a cell row at a time, as the workers hand them over while
// they solve the cells: what waiting for the bands costs the scan when they come at once.
void hires_scan_in_bands_bench(benchmark::State& state) {
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    const Dither dither = floyd();
    const Scan& scan = hires();
    const std::size_t rows = 8, w = scan.picture.w;
    const MasksOfBand fill = [&](std::size_t band, std::span<ColorMask> masks) {
        std::copy_n(scan.masks.begin() + static_cast<std::ptrdiff_t>(band * rows * w), masks.size(), masks.begin());
    };
    for (auto _ : state) {
        const DiffusionOutput out = diffuse_error_in_bands(scan.picture, test_palette_lab(), rows, fill, std::nullopt,
                                                           scan.kernel, dither.strength, dither.serpentine, true,
                                                           scan.prepass);
        benchmark::DoNotOptimize(out.indices.data());
    }
}

const auto all_threads = static_cast<std::int64_t>(worker_count());

}  // namespace

BENCHMARK(koala_scan_bench)->ArgNames({"threads"})->Arg(1)->Arg(all_threads)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(hires_scan_bench)->ArgNames({"threads"})->Arg(1)->Arg(all_threads)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(hires_scan_in_bands_bench)->ArgNames({"threads"})->Arg(1)->Arg(all_threads)->UseRealTime()->Unit(benchmark::kMillisecond);
