// Per-pixel sprite gains made by hand for the placement's tests: flat, random, and blocks of one
// colour laid on them.
#pragma once

#include "core/koalaspr/records.hpp"

#include <cstdint>
#include <random>

namespace kelvorin::core::testing {

inline SpriteGainMaps flat_gains(std::size_t w, std::size_t h, float value = 0.0f) {
    const std::size_t n = 16 * (w / 2) * h;
    return {std::vector<float>(n, value), std::vector<float>(n, value)};
}

inline SpriteGainMaps random_gains(std::size_t w, std::size_t h, std::uint32_t seed, float most = 10.0f) {
    SpriteGainMaps gains = flat_gains(w, h);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(0.0f, most);
    for (float& g : gains.hires) g = value(random);
    for (float& g : gains.multicolor) g = value(random);
    return gains;
}

// Sets colour `color`'s gain over wide pixels u..u + cols - 1, lines v..v + lines - 1, of one kind
// or both.
inline void set_block(SpriteGainMaps& gains, std::size_t w, std::size_t u, std::size_t v, std::size_t cols,
                      std::size_t lines, std::size_t color, float value, bool hires = true, bool multicolor = true) {
    for (std::size_t y = v; y < v + lines; ++y)
        for (std::size_t x = u; x < u + cols; ++x) {
            const std::size_t i = 16 * (y * (w / 2) + x) + color;
            if (hires) gains.hires.at(i) = value;
            if (multicolor) gains.multicolor.at(i) = value;
        }
}

// A colour's per-pixel gain at wide pixel (u, v) of a w x h canvas, zero off it.
inline double gain_at(const std::vector<float>& gains, std::size_t w, std::size_t h, std::int64_t u, std::int64_t v,
                      std::size_t color) {
    if (u < 0 || v < 0 || u >= static_cast<std::int64_t>(w / 2) || v >= static_cast<std::int64_t>(h)) return 0;
    return gains[16 * (static_cast<std::size_t>(v) * (w / 2) + static_cast<std::size_t>(u)) + color];
}

}  // namespace kelvorin::core::testing
