// The text command's drawing: 40 characters in five lines of DejaVu Sans at sizes 16 and 200 on a
// multicolour picture's wide pixels (at size 200 the map is then about 510,000 pixels, within the
// limit), with the font kept from the last request and read and parsed afresh (another font in
// between each time), outlines included.
#include "api/text/font_list.hpp"
#include "api/text/rasterizer.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

namespace text = kelvorin::api::text;

const std::string SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string SERIF = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const std::string FORTY = "Kelvorin\ndraws 01\n23456789\nAVWAy?!@\ntext: ok";

bool listed(const std::string& id) {
    const auto& list = text::cached_font_list();
    return std::ranges::any_of(list, [&](const text::FontEntry& e) { return e.id == id; });
}

void draw(benchmark::State& state, bool cached) {
    if (!listed(SANS) || !listed(SERIF)) {
        state.SkipWithError("DejaVu Sans and Serif are not installed (scripts/setup)");
        return;
    }
    const auto size = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        if (!cached) {
            state.PauseTiming();
            benchmark::DoNotOptimize(text::render_text_coverage({"x", SERIF, 8, 0, false, {1, 1}}, false));
            state.ResumeTiming();
        }
        auto drawn = text::render_text_coverage({FORTY, SANS, size, 0, false, {2, 1}}, true);
        if (!drawn) state.SkipWithError(drawn.error().display().c_str());
        benchmark::DoNotOptimize(drawn);
    }
}

void BM_TextCached(benchmark::State& state) { draw(state, true); }
void BM_TextLoaded(benchmark::State& state) { draw(state, false); }
BENCHMARK(BM_TextCached)->Arg(16)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextLoaded)->Arg(16)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
