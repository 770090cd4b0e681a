/*
 * Converts colours between sRGB bytes, linear light and Lab, picks the palette in use and applies
 * it to index pictures. Both conversions pass through linear light, and the palette tables are
 * built from them one colour at a time.
 */
#include "core/color/palette.hpp"

#include "core/error.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace kelvorin::core {

float decode_srgb(float value) {
    const float v = value / 255.0f;
    // The curve is straight near black: byte 10 gives 0.0392 and is divided by 12.92, while byte
    // 11 gives 0.0431 and takes the power branch.
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

std::array<float, 256> decoded_srgb_bytes() {
    std::array<float, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = decode_srgb(static_cast<float>(i));
    return t;
}

Lab rgb_to_lab(Rgb c) { return linear_to_lab({srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)}); }

Rgb lab_to_rgb(Lab c) {
    const LinearRgb linear = lab_to_linear(c);
    return {linear_to_srgb(linear[0]), linear_to_srgb(linear[1]), linear_to_srgb(linear[2])};
}

const PaletteColors& builtin_palette(std::string_view id) {
    for (const PaletteEntry& entry : BUILTIN_PALETTES)
        if (entry.id == id) return entry.rgb;
    // An unknown id gets the first built-in palette instead of an error.
    return BUILTIN_PALETTES[0].rgb;
}

PaletteColors palette_colors(std::string_view palette, const std::optional<PaletteColors>& custom) {
    // Without custom colours, the id "custom" is looked up like any other.
    if (palette == "custom" && custom) return *custom;
    return builtin_palette(palette);
}

LabPalette palette_to_lab(const PaletteColors& palette) {
    LabPalette out;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = rgb_to_lab(palette_rgb(palette, i));
    return out;
}

PaletteDistances palette_distances(const LabPalette& palette) {
    PaletteDistances out{};
    for (std::size_t a = 0; a < 16; ++a)
        for (std::size_t b = 0; b < 16; ++b) out[a][b] = std::sqrt(squared_distance(palette[a], palette[b]));
    return out;
}

std::vector<Rgb> indices_to_rgb(std::span<const std::uint8_t> indices, const PaletteColors& palette) {
    std::vector<Rgb> out;
    out.reserve(indices.size());
    for (std::uint8_t index : indices) {
        // Checked before the lookup, since a byte can hold up to 255 but a palette has 16 colours.
        ensure(index < 16, "indices_to_rgb: a colour index above 15");
        out.push_back(palette_rgb(palette, index));
    }
    return out;
}

}  // namespace kelvorin::core
