// Building the 320 x 200 target picture from a prepared 24-megapixel photograph (pre-shrunk by 4):
// the default Lanczos framing, the same with a tone, and the majority road.
#include "core/convert/target.hpp"
#include "core/parallel.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kelvorin::core;

// Generates a patterned 6000 x 4000 photo, prepares it for the hires format and times
// build_target_picture alone. The first benchmark argument picks the framing variant, the second
// the thread cap.
SourcePicture photo() {
    SourcePicture p;
    p.w = 6000;
    p.h = 4000;
    p.rgba.resize(std::size_t{p.w} * p.h * 4);
    for (std::uint32_t y = 0; y < p.h; ++y)
        for (std::uint32_t x = 0; x < p.w; ++x) {
            std::uint8_t* q = &p.rgba[(std::size_t{y} * p.w + x) * 4];
            // The cast keeps the low eight bits, so the ramp wraps: x = 40, y = 0 gives 280,
            // stored as 24.
            q[0] = static_cast<std::uint8_t>(x * 7 + y * 3);
            q[1] = static_cast<std::uint8_t>(x ^ y);
            q[2] = static_cast<std::uint8_t>((x / 16 + y / 16) * 40);
            q[3] = 255;
        }
    return p;
}

// 0 neutral Lanczos, 1 toned Lanczos, 2 majority.
void build_target(benchmark::State& state) {
    Settings s;
    s.format = Format::hires;
    if (state.range(0) == 1) {
        s.tone.brightness = 0.1f;
        s.tone.sharpen = 0.5f;
        s.tone.saturation = 1.2f;
    }
    // Variant 0 passes both tests and keeps the default tone and filter.
    if (state.range(0) == 2) s.frame.filter = ResampleFilter::majority;
    const Settings eff = s.effective();
    const PreparedSource prepared = *prepare_source(photo(), eff, std::nullopt);
    const ConvertContext context = prepared_context(prepared, eff, conversion_palette(eff));
    // Set after the preparation, so the cap given by the argument applies to the target building
    // and not to the setup above.
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(build_target_picture(context, 320, 200).data.data());
}

const auto all = static_cast<std::int64_t>(worker_count());

}  // namespace

BENCHMARK(build_target)
    ->ArgNames({"road", "threads"})
    ->ArgsProduct({{0, 1, 2}, {1, all}})
    ->Unit(benchmark::kMillisecond);
