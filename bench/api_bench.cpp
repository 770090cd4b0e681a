// Round trips through the command channel as the interface makes them: a settings change and the
// render that follows, for a 320 x 200 source converted to koala with Floyd-Steinberg.
#include "api/app.hpp"
#include "api/channel.hpp"
#include "core/json/writer.hpp"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>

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

void BM_SetSettingsAndRender(benchmark::State& state) {
    api::App app(api::default_pipeline(), std::filesystem::temp_directory_path() / "kelvorin-api-bench");
    {
        auto doc = app.lock_document();
        doc->replace_source(core::Source{"gradient", std::nullopt, gradient(320, 200)}, "Open");
    }
    core::Settings settings;
    settings.format = core::Format::koala;
    settings.dither.method = core::DitherMethod::floyd;
    // Two settings records that differ in the dither strength, so each change converts anew.
    std::array<std::string, 2> args;
    for (int k = 0; k < 2; ++k) {
        settings.dither.strength = k == 0 ? 0.8f : 0.9f;
        args[static_cast<std::size_t>(k)] =
            encode(core::json::compact_text({{"settings", settings.to_json_value()}, {"label", "Dither"}}));
    }
    const std::string render_args = encode("{}");
    std::size_t bytes = 0;
    int k = 0;
    for (auto _ : state) {
        const auto changed = api::handle_call(app, {"set_settings", args[static_cast<std::size_t>(k)]}, {});
        const auto rendered = api::handle_call(app, {"render", render_args}, {});
        bytes = rendered.size();
        benchmark::DoNotOptimize(changed.data());
        k ^= 1;
    }
    if (bytes < 3 * 160 * 200) state.SkipWithError("render gave no picture");
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SetSettingsAndRender)->Unit(benchmark::kMillisecond);

}  // namespace
