// A character picture shown after a one-pixel edit, as each render of a hand-edited character
// picture does: the whole picture read into cells again, its table, overflow and report.
#include "core/chars/picture.hpp"
#include "core/parallel.hpp"

#include <benchmark/benchmark.h>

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

}  // namespace
