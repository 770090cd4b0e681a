// The FLI + sprites painting help: `suggest_flispr_colors`, which `fli_for` runs before a sprite
// stroke lands, for a stroke over the whole of band 6 (sprite 1, lines 42-83) on a dithered photo,
// hiresfli and koalafli, at 1 and 8 workers. Every candidate colour costs one split of the whole
// picture, so the time is about (candidates + greedy trials + 2) splits; flispr_bench gives one.
//
// Then `fli_colors` through the command channel, as the interface sends it after `fli_for`: the
// suggested colours picked with the stroke, on the photo converted. Its time is about (settling
// passes + 1) fast conversions and four splits; the `passes` counter is the settling's own.
//
// And `fli_fit` on the second band of each of sprites 1-6 painted in cells of three colours (one on a
// sprite pixel, two beside it; a fourth in multicolour), each band's own: over the photo converted, where only the
// painted cells count, and on a document without a source (black), where every pixel does. The
// deadline never comes (a clock standing still), so the search runs to its end: the solve, the
// shared trial (a solve for each wanted shared colour), the descent's splits, and when the colours
// change the settling's passes (the `passes` counter, both tries) and the apply. The command itself
// gives the search 0.9-1.1 s and settles a second time only within 1.7 s.
#include "api/app.hpp"
#include "api/channel.hpp"
#include "api/commands/fli_sprites.hpp"
#include "bench/photo_fixture.hpp"
#include "core/flispr/painting.hpp"
#include "core/flispr/settle.hpp"
#include "core/flispr/suggest.hpp"
#include "core/json/writer.hpp"
#include "core/parallel.hpp"
#include "tests/core/flispr/split_pictures.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

using namespace kelvorin::core;
namespace api = kelvorin::api;

void BM_SuggestFlisprColors(benchmark::State& state) {
    const FlisprKind kind = state.range(0) == 1 ? FlisprKind::multicolor : FlisprKind::hires;
    const FlisprPicture picture = testing::photo_flispr_picture(kind);
    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    const std::size_t width = flispr_width(kind);
    const BandRect band = band_rectangle(6, kind);
    std::vector<PixelEdit> stroke;
    for (std::size_t y = band.y0; y < band.y1; ++y)
        for (std::size_t x = band.x0; x < band.x1; ++x)
            stroke.push_back({static_cast<std::uint32_t>(y * width + x), static_cast<std::uint8_t>((x / (kind == FlisprKind::hires ? 2 : 1) + y / 2) % 4 + 5)});
    const std::vector<std::uint8_t> hand_set(picture.image.data.size(), 0);
    for (auto _ : state) {
        const FliForReply reply = suggest_flispr_colors(picture, picture.image, stroke, std::nullopt, 0, {}, hand_set);
        benchmark::DoNotOptimize(reply.fits);
    }
    state.SetLabel(kind == FlisprKind::hires ? "hiresfli, band 6 painted" : "koalafli, band 6 painted");
}
BENCHMARK(BM_SuggestFlisprColors)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond);

// A stroke over the whole of band 6 as fli_for's records, and the fli_colors arguments picking what
// fli_for suggests for it.
struct PickedStroke {
    std::vector<std::uint8_t> body;
    json::Value args;
};

PickedStroke picked_stroke(api::App& app, FlisprKind kind) {
    const std::size_t width = flispr_width(kind);
    const BandRect band = band_rectangle(6, kind);
    PickedStroke out;
    std::size_t n = 0;
    for (std::size_t y = band.y0; y < band.y1; ++y)
        for (std::size_t x = band.x0; x < band.x1; ++x, ++n) {
            const std::size_t at = y * width + x;
            for (int shift = 0; shift < 32; shift += 8) out.body.push_back(static_cast<std::uint8_t>(at >> shift));
            out.body.push_back(static_cast<std::uint8_t>((x / (kind == FlisprKind::hires ? 2 : 1) + y / 2) % 4 + 5));
        }
    const api::CommandReply suggested = api::run_command_caught(app, "fli_for", json::Value{{"n", n}}, out.body);
    out.args = json::Value{{"owns", suggested.ok() ? suggested.json["owns"] : json::Value::array()}, {"pick", true}};
    for (const char* shared : {"d025", "d026"})
        if (suggested.ok() && suggested.json.contains(shared)) out.args[shared] = suggested.json[shared];
    return out;
}

// The passes settling takes for the picked colours, keeping every slot not asked, as fli_colors does.
std::size_t settle_passes(api::App& app, const json::Value& args) {
    auto doc = app.lock_document();
    Settings s = doc->settings;
    SlotSet keep;
    keep.fill(true);
    for (const auto& own : args["owns"]) {
        const auto band = own[0].get<std::size_t>();
        pick_slot_colour(s.fli, band, own[1].get<std::uint8_t>());
        keep[band] = false;
    }
    for (const auto& [key, slot] : {std::pair{"d025", Fli::d025_slot}, std::pair{"d026", Fli::d026_slot}})
        if (args.contains(key)) {
            pick_slot_colour(s.fli, slot, args[key].get<std::uint8_t>());
            keep[slot] = false;
        }
    const auto converted = doc->conversion();
    if (!converted) return 0;
    const auto picture = fli_sprites_picture_of(**converted);
    if (!picture) return 0;
    const auto settled = settle_sprite_colors(*doc, s, keep, sprite_slot_colors(**picture), (*picture)->bg, false);
    return settled ? settled->passes : 0;
}

void BM_FliColors(benchmark::State& state) {
    const FlisprKind kind = state.range(0) == 1 ? FlisprKind::multicolor : FlisprKind::hires;
    api::App app(api::default_pipeline(), std::filesystem::temp_directory_path() / "kelvorin-flispr-help-bench");
    api::run_command_caught(app, "new", json::Value{{"format", kind == FlisprKind::hires ? "hiresfli" : "koalafli"}}, {});
    app.lock_document()->replace_source(
        Source{"photo", std::nullopt, std::make_shared<SourcePicture>(kelvorin::bench::photo_fixture())}, "Open");
    const PickedStroke stroke = picked_stroke(app, kind);
    state.counters["passes"] = static_cast<double>(settle_passes(app, stroke.args));

    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    std::string outcome;
    for (auto _ : state) {
        const api::CommandReply reply = api::run_command_caught(app, "fli_colors", stroke.args, stroke.body);
        benchmark::DoNotOptimize(reply.json);
        // Each change is undone and the picture converted again outside the timing.
        state.PauseTiming();
        if (!reply.ok()) {
            state.SkipWithError(reply.failure->c_str());
            break;
        }
        outcome = reply.json.contains("refused") ? "refused" : "applied";
        api::run_command_caught(app, "undo", json::Value::object(), {});
        (void)app.lock_document()->conversion();
        state.ResumeTiming();
    }
    state.SetLabel(fmt::format("{}, band 6 painted and picked: {}", kind == FlisprKind::hires ? "hiresfli" : "koalafli",
                               outcome));
}
BENCHMARK(BM_FliColors)->ArgsProduct({{0, 1}, {1, 8}})->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FliFit(benchmark::State& state) {
    const FlisprKind kind = state.range(0) == 1 ? FlisprKind::multicolor : FlisprKind::hires;
    api::App app(api::default_pipeline(), std::filesystem::temp_directory_path() / "kelvorin-flispr-help-bench");
    api::run_command_caught(app, "new", json::Value{{"format", kind == FlisprKind::hires ? "hiresfli" : "koalafli"}}, {});
    const bool photo = state.range(2) == 0;
    if (photo)
        app.lock_document()->replace_source(
            Source{"photo", std::nullopt, std::make_shared<SourcePicture>(kelvorin::bench::photo_fixture())}, "Open");
    // The whole of each of sprites 1-6's second band, in cells of its own three colours; in
    // multicolour the last column takes the next band's first colour on odd lines, as a cell there
    // shows three colours beside the background.
    constexpr std::array<std::array<std::uint8_t, 3>, 6> triples{
        {{13, 10, 4}, {5, 6, 7}, {9, 14, 3}, {2, 8, 12}, {11, 15, 1}, {6, 3, 10}}};
    const std::size_t width = flispr_width(kind), cell = kind == FlisprKind::hires ? 8 : 4;
    std::vector<std::uint8_t> body;
    for (std::size_t sprite = 1; sprite < FLISPR_SPRITES; ++sprite) {
        const BandRect band = band_rectangle(5 * sprite + 1, kind);
        for (std::size_t y = band.y0; y < band.y1; ++y)
            for (std::size_t x = band.x0; x < band.x1; ++x) {
                const std::size_t at = y * width + x, in_cell = x % cell;
                for (int shift = 0; shift < 32; shift += 8) body.push_back(static_cast<std::uint8_t>(at >> shift));
                const bool fourth = kind == FlisprKind::multicolor && in_cell == cell - 1 && y % 2 == 1;
                body.push_back(fourth ? triples[sprite % 6][0]
                                      : triples[sprite - 1][in_cell < cell / 2 ? 0 : in_cell < cell * 3 / 4 ? 1 : 2]);
            }
    }
    const api::CommandReply painted = api::run_command_caught(app, "paint", json::Value{{"label", "Pen"}}, body);
    if (!painted.ok()) {
        state.SkipWithError(painted.failure->c_str());
        return;
    }
    const MonotonicClock still = [] { return MonotonicTime{}; };
    (void)app.lock_document()->conversion();  // converted once outside the timing

    const ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    std::string outcome;
    std::size_t passes = 0;
    for (auto _ : state) {
        const api::FliFitRun run = api::run_fli_fit(app, {}, still);
        benchmark::DoNotOptimize(run.reply.json);
        state.PauseTiming();
        if (!run.reply.ok()) {
            state.SkipWithError(run.reply.failure->c_str());
            break;
        }
        passes = run.settle_passes;
        outcome = run.reply.json["note"].get<std::string>();
        if (run.reply.json.contains("stopped")) api::run_command_caught(app, "undo", json::Value::object(), {});
        (void)app.lock_document()->conversion();
        state.ResumeTiming();
    }
    state.counters["passes"] = static_cast<double>(passes);
    state.SetLabel(fmt::format("{}, six bands painted on {}: {}", kind == FlisprKind::hires ? "hiresfli" : "koalafli",
                               photo ? "the photo" : "black, no source", outcome));
}
BENCHMARK(BM_FliFit)->ArgsProduct({{0, 1}, {1, 8}, {0, 1}})->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
