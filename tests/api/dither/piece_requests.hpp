// Pieces for the dither tests: a request's arguments and body built as the interface builds them,
// and the indices the engine gives for them.
#pragma once

#include "api/dither/piece.hpp"
#include "api/dither_piece_args.hpp"
#include "core/color/palette.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvorin::api::dither::testing {

inline json::Value palette_json(const core::PaletteColors& palette = core::BUILTIN_PALETTES[0].rgb) {
    json::Value out = json::Value::array();
    for (const auto& c : palette) out.push_back({c[0], c[1], c[2]});
    return out;
}

// A w × h piece of one colour a pixel, every pixel to dither; `args` gets the required keys.
struct PieceRequest {
    // w() and h() read the size from here, so a test that changes "w" or "h" must also resize the
    // three vectors below; with() doesn't.
    json::Value args;
    std::vector<core::Rgb> colors;
    std::vector<std::uint8_t> states;
    std::vector<float> thresholds;

    // An `allowed` of 0 stands for all 16 colours, so a new request has no colour limit until a
    // test sets one.
    PieceRequest(std::size_t w, std::size_t h, std::string_view method)
        : args({{"w", w}, {"h", h}, {"method", method}, {"palette", palette_json()}, {"allowed", 0}}),
          colors(w * h), states(w * h, 1), thresholds(w * h, 0.5f) {}

    std::size_t w() const { return args["w"].get<std::size_t>(); }
    std::size_t h() const { return args["h"].get<std::size_t>(); }

    // Adds the key or replaces its value in this same request, so the change lasts for later runs;
    // the returned reference lets calls chain.
    PieceRequest& with(std::string_view key, json::Value value) {
        args[std::string(key)] = std::move(value);
        return *this;
    }

    // Colours, states, and for "ordered" the thresholds, little-endian.
    std::vector<std::uint8_t> body() const {
        std::vector<std::uint8_t> out;
        // Shifting sends the low byte first whatever the host's byte order: 1.5 is 0x3FC00000 and
        // goes out as 00 00 C0 3F.
        const auto put = [&](float v) {
            const auto bits = std::bit_cast<std::uint32_t>(v);
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
        };
        for (const core::Rgb& c : colors) {
            put(c.r);
            put(c.g);
            put(c.b);
        }
        // Each pixel takes 12 bytes of colour, 1 of state and, for "ordered", 4 of threshold: a 2
        // × 1 ordered piece is 24 + 2 + 8 = 34 bytes.
        out.insert(out.end(), states.begin(), states.end());
        if (args["method"] == "ordered")
            for (float t : thresholds) put(t);
        return out;
    }
};

// prepare_dither_piece() may refuse the request with a message; make_piece() then takes its result
// together with the same body.
inline Piece piece_of(const PieceRequest& request) {
    const std::vector<std::uint8_t> body = request.body();
    const auto read = read_dither_piece_args(request.args);
    EXPECT_TRUE(read) << request.args.dump() << ": " << read.error();
    auto prepared = prepare_dither_piece(read.value(), body);
    EXPECT_TRUE(prepared) << prepared.error();
    return make_piece(std::move(prepared.value()), body);
}

// Builds the piece anew on each call, so a test can change the request between two calls.
inline std::vector<std::uint8_t> dithered(const PieceRequest& request) { return dither_piece(piece_of(request)); }

// A smooth sweep through many colours, the same for every run.
inline void fill_gradient(PieceRequest& request) {
    const std::size_t w = request.w(), h = request.h();
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x)
            request.colors[y * w + x] = {255.0f * static_cast<float>(x) / static_cast<float>(w),
                                         255.0f * static_cast<float>(y) / static_cast<float>(h),
                                         static_cast<float>((x * 7 + y * 3) % 256)};
}

// Colour noise with ordered thresholds of a 4 × 4 Bayer matrix.
inline void fill_noise(PieceRequest& request, std::uint32_t seed = 1) {
    static constexpr int bayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    std::uint32_t state = seed;
    const std::size_t w = request.w();
    for (std::size_t i = 0; i < request.colors.size(); ++i) {
        // Unsigned overflow wraps, which keeps the sequence the same everywhere. The colour uses
        // the upper three bytes, as the lowest bits of such a generator repeat after a few steps.
        state = state * 1664525u + 1013904223u;
        request.colors[i] = {static_cast<float>(state >> 24), static_cast<float>((state >> 16) & 255),
                             static_cast<float>((state >> 8) & 255)};
        // The matrix repeats every 4 pixels both ways: with w 8, pixel 13 is (5, 1), reads the 4
        // at entry 5 and gets 4.5 / 16 = 0.28125.
        request.thresholds[i] = (static_cast<float>(bayer[(i / w % 4) * 4 + i % w % 4]) + 0.5f) / 16.0f;
    }
}

// The methods of every family, with the ordered dither's two branches.
struct MethodCase {
    std::string_view method;
    std::optional<std::string_view> map;
};
// The bayer maps and "blue" take the ordered dither's one branch, "cluster8" the other, which
// mixes a pair of colours.
inline constexpr MethodCase EVERY_FAMILY[] = {
    {"floyd", {}},  {"atkinson", {}}, {"sierralite", {}}, {"jjn", {}},         {"stucki", {}},
    {"burkes", {}}, {"sierra", {}},   {"sierra2", {}},    {"hand2", {}},       {"hand4", {}},
    {"nearest", {}}, {"ordered", "bayer2"}, {"ordered", "bayer8"}, {"ordered", "blue"}, {"ordered", "cluster8"},
};

// Without a map the key is left out altogether instead of being sent empty.
inline PieceRequest request_for(const MethodCase& m, std::size_t w, std::size_t h) {
    PieceRequest request(w, h, m.method);
    if (m.map) request.with("map", std::string(*m.map));
    return request;
}

inline std::string name_of(const MethodCase& m) {
    return std::string(m.method) + (m.map ? " " + std::string(*m.map) : std::string());
}

}  // namespace kelvorin::api::dither::testing
