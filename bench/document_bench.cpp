// The document's paths that run on every stroke or save: recording a paint step into a full history,
// and the edit layer's run-length text both ways on a busy layer of the largest canvas.
#include "core/document/document.hpp"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace kelvorin::core;

EditLayer busy_layer(std::size_t w, std::size_t h) {
    std::mt19937 random(11);
    EditLayer layer(w, h);
    for (auto& b : layer.data) b = random() % 3 == 0 ? EDIT_UNSET : static_cast<std::uint8_t>(random() % 16);
    return layer;
}

void edit_layer_to_text_bench(benchmark::State& state) {
    const EditLayer layer = busy_layer(384, 272);
    for (auto _ : state) benchmark::DoNotOptimize(layer.to_text());
}

void edit_layer_from_text_bench(benchmark::State& state) {
    const std::string text = busy_layer(384, 272).to_text();
    for (auto _ : state) benchmark::DoNotOptimize(EditLayer::from_text(384, 272, text));
}

void paint_into_full_history_bench(benchmark::State& state) {
    Document doc = Document::blank(Format::hires);
    std::vector<PixelEdit> stroke(static_cast<std::size_t>(state.range(0)));
    std::uint8_t colour = 0;
    for (auto _ : state) {
        colour = static_cast<std::uint8_t>((colour + 1) % 16);
        for (std::size_t i = 0; i < stroke.size(); ++i) stroke[i] = {static_cast<std::uint32_t>(i * 7 % 64000), colour};
        doc.apply_pixel_edits("Paint", stroke);
    }
    benchmark::DoNotOptimize(doc.undo.size());
}

}  // namespace

BENCHMARK(edit_layer_to_text_bench);
BENCHMARK(edit_layer_from_text_bench);
BENCHMARK(paint_into_full_history_bench)->ArgNames({"pixels"})->Arg(16)->Arg(4096);
