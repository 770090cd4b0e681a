// dither_piece through the command channel, as the paste tool asks at every move: a 160 x 200
// piece of multicolour (2 x 1) pixels with koala cells (4 x 8, three colours beside the
// background), for floyd, hand4, ordered with bayer4 (Knoll) and with cluster8 (a pair), and the
// nearest colour; with one worker and with all of them.
#include "api/app.hpp"
#include "api/channel.hpp"
#include "core/color/palette.hpp"
#include "core/parallel.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kelvorin;

constexpr std::size_t W = 160, H = 200;

struct Method {
    const char* label;
    const char* method;
    const char* map;  // null: no map
};

constexpr std::array<Method, 5> METHODS{{
    {"floyd", "floyd", nullptr},
    {"hand4", "hand4", nullptr},
    {"ordered bayer4", "ordered", "bayer4"},
    {"ordered cluster8", "ordered", "cluster8"},
    {"nearest", "nearest", nullptr},
}};

api::json::Value arguments(const Method& m) {
    api::json::Value palette = api::json::Value::array();
    for (const auto& c : core::BUILTIN_PALETTES[0].rgb) palette.push_back({c[0], c[1], c[2]});
    api::json::Value args = {{"w", W},         {"h", H},         {"method", m.method},
                             {"palette", palette}, {"allowed", 0}, {"px", {2, 1}},
                             {"cells", {{"cw", 4}, {"ch", 8}, {"n", 3}, {"free", 1}}}};
    if (m.map) args["map"] = m.map;
    return args;
}

void put(std::vector<std::uint8_t>& out, float v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
}

// Gradients with texture, as a pasted photograph gives, a few fixed pixels, and a 4 x 4 Bayer map.
const std::vector<std::uint8_t>& body() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> jitter(-10, 10);
        std::vector<std::uint8_t> out;
        for (std::size_t y = 0; y < H; ++y)
            for (std::size_t x = 0; x < W; ++x) {
                put(out, std::clamp(static_cast<float>(x) * 1.6f + jitter(random), 0.0f, 255.0f));
                put(out, std::clamp(static_cast<float>(y) * 1.2f + jitter(random), 0.0f, 255.0f));
                put(out, std::clamp(128 + 60 * std::sin(static_cast<float>(x) * 0.1f) + jitter(random), 0.0f, 255.0f));
            }
        for (std::size_t i = 0; i < W * H; ++i) out.push_back(i % 17 == 0 ? 2 : 1);
        static constexpr int bayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
        for (std::size_t i = 0; i < W * H; ++i)
            put(out, (static_cast<float>(bayer[(i / W % 4) * 4 + i % W % 4]) + 0.5f) / 16.0f);
        return out;
    }();
    return bytes;
}

void dither_piece_bench(benchmark::State& state) {
    const Method& m = METHODS.at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(m.label);
    api::App app(api::unavailable_pipeline(), std::filesystem::temp_directory_path() / "kelvorin-dither-piece-bench");
    const api::json::Value args = arguments(m);
    const core::ThreadCap cap(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        const api::CommandReply reply = api::run_command_caught(app, "dither_piece", args, body());
        if (!reply.ok()) state.SkipWithError(reply.failure->c_str());
        benchmark::DoNotOptimize(reply.bytes.data());
    }
}

const auto all_threads = static_cast<std::int64_t>(core::worker_count());

void method_args(benchmark::internal::Benchmark* b) {
    for (std::int64_t method = 0; method < static_cast<std::int64_t>(METHODS.size()); ++method)
        for (std::int64_t threads : {std::int64_t{1}, all_threads}) b->Args({method, threads});
}

}  // namespace

BENCHMARK(dither_piece_bench)->ArgNames({"method", "threads"})->Apply(method_args)->UseRealTime()->Unit(benchmark::kMillisecond);
