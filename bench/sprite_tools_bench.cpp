// The sprite tools' commands on a painted 320 x 200 koalaspr picture, through the command channel
// as the interface sends them: the sprite proposal for a stroke along a sprite row, and placing
// sprites where the painting doesn't show. At 1 and 8 workers; each run's reply (what a placement
// did) must be the one worker's, byte for byte.
#include "api/app.hpp"
#include "api/channel.hpp"
#include "core/json/writer.hpp"
#include "core/parallel.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

using namespace kelvorin;

std::uint32_t next(std::uint32_t& seed) { return (seed = seed * 1103515245u + 12345u) >> 16; }

void put(std::vector<std::uint8_t>& body, std::size_t at, std::uint8_t value) {
    for (int shift = 0; shift < 32; shift += 8) body.push_back(static_cast<std::uint8_t>(at >> shift));
    body.push_back(value);
}

// A koalaspr picture of four colours in wide pixels, painted over in all sixteen across most of it.
std::unique_ptr<api::App> painted_picture() {
    auto app = std::make_unique<api::App>(api::default_pipeline(),
                                          std::filesystem::temp_directory_path() / "kelvorin-sprite-tools-bench");
    api::run_command_caught(*app, "new", core::json::Value{{"format", "koalaspr"}}, {});
    std::uint32_t seed = 5;
    std::vector<std::uint8_t> body;
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 320; x += 2) {
            const auto color = static_cast<std::uint8_t>(y >= 20 && x >= 40 ? next(seed) % 16 : next(seed) % 4);
            put(body, y * 320 + x, color);
            put(body, y * 320 + x + 1, color);
        }
    api::run_command_caught(*app, "paint", core::json::Value{{"label", "Paint"}}, body);
    return app;
}

std::string reply_text(const api::CommandReply& reply) {
    return reply.ok() ? core::json::compact_text(reply.json) : *reply.failure;
}

void BM_SpritesFor(benchmark::State& state) {
    const auto app = painted_picture();
    // A stroke along the sprite row of lines 84-104, in colours the cells don't have room for.
    std::uint32_t seed = 9;
    std::vector<std::uint8_t> stroke;
    for (std::size_t y = 88; y < 100; ++y)
        for (std::size_t x = 0; x < 320; ++x) put(stroke, y * 320 + x, static_cast<std::uint8_t>(next(seed) % 16));
    std::string one;
    {
        const core::ThreadCap cap(1);
        one = reply_text(api::run_command_caught(*app, "sprites_for", core::json::Value::object(), stroke));
    }
    const core::ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    std::string text;
    for (auto _ : state) {
        const auto reply = api::run_command_caught(*app, "sprites_for", core::json::Value::object(), stroke);
        benchmark::DoNotOptimize(reply.json);
        state.PauseTiming();
        text = reply_text(reply);
        state.ResumeTiming();
    }
    if (text != one) state.SkipWithError("the reply differs from one worker's");
    if (text.find("\"x\"") == std::string::npos) state.SkipWithError("no sprite proposed");
}
BENCHMARK(BM_SpritesFor)->ArgName("workers")->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// What a placement did: its note and the settings with their pins (the state's step counters grow
// with every run).
std::string placed_text(const api::CommandReply& reply) {
    return reply.ok() ? core::json::compact_text({{"note", reply.json["note"]}, {"settings", reply.json["settings"]}})
                      : *reply.failure;
}

// Each placement is undone and the picture converted again outside the timing.
void BM_PlaceSpritesNeeds(benchmark::State& state) {
    const auto app = painted_picture();
    const core::json::Value args{{"how", "needs"}};
    const auto place = [&] { return api::run_command_caught(*app, "place_sprites", args, {}); };
    const auto take_back = [&] {
        api::run_command_caught(*app, "undo", core::json::Value::object(), {});
        api::run_command_caught(*app, "render", core::json::Value::object(), {});
    };
    std::string one;
    {
        const core::ThreadCap cap(1);
        api::run_command_caught(*app, "render", core::json::Value::object(), {});
        one = placed_text(place());
        take_back();
    }
    const core::ThreadCap cap(static_cast<std::size_t>(state.range(0)));
    std::string text;
    for (auto _ : state) {
        const auto reply = place();
        benchmark::DoNotOptimize(reply.json);
        state.PauseTiming();
        text = placed_text(reply);
        take_back();
        state.ResumeTiming();
    }
    if (text != one) state.SkipWithError("the reply differs from one worker's");
    if (text.find("placed and pinned") == std::string::npos) state.SkipWithError("no sprite placed");
}
BENCHMARK(BM_PlaceSpritesNeeds)->ArgName("workers")->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
