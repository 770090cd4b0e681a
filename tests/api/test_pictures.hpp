// Small pictures for the command-layer tests of opening files.
#pragma once

#include "core/color/palette.hpp"
#include "core/source/source.hpp"
#include "tests/core/convert/source_pictures.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace kelvorin::api::testing {

// A picture whose pixel at (x, y) is at(x, y): red, green, blue and alpha.
using core::testing_pictures::PixelFunction;
inline core::SourcePicture picture_of(std::uint32_t w, std::uint32_t h, const PixelFunction& at) {
    return core::testing_pictures::generated(w, h, at);
}

// Colour noise: far more than 64 colours, hardly a pixel equal to its neighbour.
inline core::SourcePicture noise(std::uint32_t w, std::uint32_t h, std::uint32_t seed = 1) {
    std::uint32_t state = seed;
    return picture_of(w, h, [&](std::uint32_t, std::uint32_t) {
        state = state * 1664525u + 1013904223u;
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(state >> 24), static_cast<std::uint8_t>(state >> 16),
                                           static_cast<std::uint8_t>(state >> 8), 255};
    });
}

// `colors` colours in turn along each row, in runs of `run` pixels (1: no pixel equals its right
// neighbour).
inline core::SourcePicture few_colors(std::uint32_t w, std::uint32_t h, std::uint32_t colors, std::uint32_t run = 1) {
    return picture_of(w, h, [&](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t c = (x / run + y) % colors;
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(c * 20), static_cast<std::uint8_t>(255 - c * 20),
                                           static_cast<std::uint8_t>(c * 7), 255};
    });
}

// A 320 x 200 hires bitmap in the Colodore palette: two colours an 8 x 8 cell, every colour used.
inline core::SourcePicture hires_screenshot() {
    std::uint32_t state = 1;
    const auto& palette = core::BUILTIN_PALETTES[0].rgb;
    return picture_of(320, 200, [&](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t cx = x / 8, cy = y / 8;
        const std::uint32_t a = (cx * 7 + cy * 3) % 16;
        const std::uint32_t b = (a + 1 + (cx + cy) % 15) % 16;
        state = state * 1664525u + 1013904223u;
        const auto& rgb = palette[((state >> 8) & 1) ? a : b];
        return std::array<std::uint8_t, 4>{rgb[0], rgb[1], rgb[2], 255};
    });
}

inline std::vector<std::uint8_t> png_of(const core::SourcePicture& picture) { return picture.encode_png().value(); }

}  // namespace kelvorin::api::testing
