// Allowed colours, the nearest-colour rule every dither method and cell solver shares, and the fixed
// table of the 136 colour pairs in whose order every per-pair list is stored.
#pragma once

#include "core/image.hpp"
#include "core/color/palette.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kelvorin::core {

// Bit i set: palette colour i is allowed. 0xFFFF allows every colour.
using ColorMask = std::uint16_t;
inline constexpr ColorMask ALL_COLORS = 0xFFFF;

// The allowed colour nearest in Lab; ties keep the lower number, an empty mask gives colour 0. Inline
// for the diffusion's scan, whose every pixel waits on the one before.
inline std::uint8_t nearest_allowed_color(const Lab& lab, ColorMask mask, const LabPalette& palette) {
    std::uint8_t best = 0;
    float best_distance = std::numeric_limits<float>::infinity();
    // The allowed colours only, in ascending order as a full sweep would meet them.
    for (unsigned rest = mask; rest != 0; rest &= rest - 1) {
        const auto i = static_cast<std::uint8_t>(std::countr_zero(rest));
        const float d = squared_distance(lab, palette[i]);
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

// Every pixel's nearest allowed colour; `masks`, when given, holds one mask a pixel.
std::vector<std::uint8_t> quantize_nearest(const RgbImage& picture, const LabPalette& palette,
                                           std::optional<std::span<const ColorMask>> masks = std::nullopt);

using ColorPair = std::array<std::uint8_t, 2>;

// The 136 pairs (a, b), a <= b, from (0,0) to (15,15), a colour with itself included.
struct ColorPairTable {
    static constexpr std::size_t count = 136;
    static const std::array<ColorPair, count>& pairs();
    // The position of the pair in the table, in either order of its colours.
    static constexpr std::size_t index(std::uint8_t i, std::uint8_t j) {
        if (i > j) std::swap(i, j);
        return 15u * i + j - static_cast<std::size_t>(i) * (i - 1u) / 2u;
    }
};

}  // namespace kelvorin::core
