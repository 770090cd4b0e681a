// Round trips through the command channel as the interface makes them: a settings change and the
// render that follows, for a 320 x 200 source converted to koala with Floyd-Steinberg; and the
// changes the conversion memo serves only in part (another dither method: the framed target is
// kept, the cells solved again) or not at all (another format), with one worker and with eight.
#include "api/app.hpp"
#include "api/channel.hpp"
#include "core/json/writer.hpp"
#include "core/parallel.hpp"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

using namespace kelvorin;

// encodeURIComponent: every byte but the unreserved marks as %XX.
std::string encode(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
            out += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", b);
            out += hex;
        }
    }
    return out;
}

std::shared_ptr<const core::SourcePicture> gradient(std::uint32_t w, std::uint32_t h) {
    auto pic = std::make_shared<core::SourcePicture>();
    pic->w = w;
    pic->h = h;
    pic->rgba.resize(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            auto* p = &pic->rgba[(std::size_t{y} * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / w);
            p[1] = static_cast<std::uint8_t>(y * 255 / h);
            p[2] = static_cast<std::uint8_t>((x + y) * 127 / (w + h) + 64);
            p[3] = 255;
        }
    return pic;
}

// An app with the gradient open.
std::unique_ptr<api::App> gradient_app() {
    auto app = std::make_unique<api::App>(api::default_pipeline(),
                                          std::filesystem::temp_directory_path() / "kelvorin-api-bench");
    auto doc = app->lock_document();
    doc->replace_source(core::Source{"gradient", std::nullopt, gradient(320, 200)}, "Open");
    return app;
}

// set_settings and render, alternating between two settings records.
void alternate(benchmark::State& state, const std::array<core::Settings, 2>& settings, std::string_view label) {
    const std::unique_ptr<api::App> app = gradient_app();
    std::array<std::string, 2> args;
    for (std::size_t k = 0; k < 2; ++k)
        args[k] = encode(core::json::compact_text({{"settings", settings[k].to_json_value()}, {"label", label}}));
    const std::string render_args = encode("{}");
    std::size_t bytes = 0;
    std::size_t k = 0;
    for (auto _ : state) {
        const auto changed = api::handle_call(*app, {"set_settings", args[k]}, {});
        const auto rendered = api::handle_call(*app, {"render", render_args}, {});
        bytes = rendered.size();
        benchmark::DoNotOptimize(changed.data());
        k ^= 1;
    }
    if (bytes < 3 * 160 * 200) state.SkipWithError("render gave no picture");
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}

core::Settings koala_floyd() {
    core::Settings settings;
    settings.format = core::Format::koala;
    settings.dither.method = core::DitherMethod::floyd;
    return settings;
}

// Two records that differ in the dither strength, so each change converts anew from the memo.
void BM_SetSettingsAndRender(benchmark::State& state) {
    std::array<core::Settings, 2> settings{koala_floyd(), koala_floyd()};
    settings[0].dither.strength = 0.8f;
    settings[1].dither.strength = 0.9f;
    alternate(state, settings, "Dither");
}
BENCHMARK(BM_SetSettingsAndRender)->Unit(benchmark::kMillisecond);

// Floyd-Steinberg and the two-colour mix in turn: the cells and the dither each time.
void BM_SetSettingsAndRenderDitherChange(benchmark::State& state) {
    const core::ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    std::array<core::Settings, 2> settings{koala_floyd(), koala_floyd()};
    settings[1].dither.method = core::DitherMethod::pair2;
    alternate(state, settings, "Dither method");
}
BENCHMARK(BM_SetSettingsAndRenderDitherChange)->ArgName("workers")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Koala and hires in turn, each at its whole screen.
void BM_SetSettingsAndRenderFormatChange(benchmark::State& state) {
    const core::ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    std::array<core::Settings, 2> settings{koala_floyd(), koala_floyd()};
    settings[1].format = core::Format::hires;
    settings[1].w = 320;
    alternate(state, settings, "Format");
}
BENCHMARK(BM_SetSettingsAndRenderFormatChange)->ArgName("workers")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
