// sRGB to Lab over a full 320 x 200 picture, the work every conversion starts with.
#include "core/color/to_lab.hpp"
#include "core/parallel.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kelvorin::core;

// Fills a picture with a red ramp across, a green ramp down and a diagonal blue sawtooth, then
// times to_lab over it under the thread cap given as the benchmark's argument. The picture is
// built before the timed loop.
RgbImage gradient_picture() {
    RgbImage picture(320, 200);
    for (std::size_t y = 0; y < picture.h; ++y)
        for (std::size_t x = 0; x < picture.w; ++x)
            picture.at(x, y) = {static_cast<float>(x * 255 / 319), static_cast<float>(y * 255 / 199),
                                static_cast<float>((x + y) % 256)};
    return picture;
}

void rgb_to_lab_picture(benchmark::State& state) {
    const RgbImage picture = gradient_picture();
    const ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(to_lab(picture).data());
    // One item is one pixel, so an iteration counts 320 * 200 = 64,000.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * picture.data.size()));
}

}  // namespace

BENCHMARK(rgb_to_lab_picture)->Arg(1)->Arg(static_cast<std::int64_t>(kelvorin::core::worker_count()))->UseRealTime();
