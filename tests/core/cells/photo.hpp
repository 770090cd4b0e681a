// A photo-like picture for the cell and refinement tests: smooth gradients, a few hard shapes and
// fine texture, the same every run.
#pragma once

#include "core/image.hpp"

#include <algorithm>
#include <cmath>
#include <random>

namespace kelvorin::core {

inline RgbImage photo_like(std::size_t w, std::size_t h, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> jitter(-12, 12);
    RgbImage out(w, h);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const float fx = static_cast<float>(x) / static_cast<float>(w), fy = static_cast<float>(y) / static_cast<float>(h);
            float r = 40 + 180 * fx, g = 30 + 160 * fy, b = 128 + 90 * std::sin(fx * 9.0f + fy * 4.0f);
            const float dx = fx - 0.6f, dy = fy - 0.4f;
            if (dx * dx + dy * dy < 0.04f) r = 230, g = 200, b = 60;  // a bright disc
            if (fx < 0.25f && fy > 0.7f) r = 20, g = 20, b = 90;      // a dark block
            out.at(x, y) = {std::clamp(r + jitter(random), 0.0f, 255.0f), std::clamp(g + jitter(random), 0.0f, 255.0f),
                            std::clamp(b + jitter(random), 0.0f, 255.0f)};
        }
    return out;
}

// A rendering of colours drawn at random, for the model's and the check's bookkeeping.
inline IndexImage random_rendering(std::size_t w, std::size_t h, std::mt19937& random) {
    IndexImage out(w, h);
    for (auto& v : out.data) v = static_cast<std::uint8_t>(random() % 16);
    return out;
}

inline const LabPalette& test_palette_lab() {
    static const LabPalette lab = palette_to_lab(BUILTIN_PALETTES[0].rgb);
    return lab;
}

}  // namespace kelvorin::core
