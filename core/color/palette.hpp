// Colour spaces and palettes.
//
// Source pixels are sRGB on the 0-255 scale; every colour decision is taken in CIELAB (D65 white);
// colours are mixed in linear light. Pure arithmetic in 32-bit floats, safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelvorin::core {

// sRGB, 0-255 per channel, not clamped.
struct Rgb {
    float r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// CIE 1976 L*a*b* with white X 0.9505, Y 1.0, Z 1.089.
struct Lab {
    float l = 0, a = 0, b = 0;
    friend bool operator==(const Lab&, const Lab&) = default;
};

// The 16 colours of a palette as red, green, blue bytes, in C64 colour order.
using PaletteColors = std::array<std::array<std::uint8_t, 3>, 16>;
// The same 16 colours in Lab: what every solver and dither method measures against.
using LabPalette = std::array<Lab, 16>;

struct PaletteEntry {
    std::string_view id;    // as settings name it
    std::string_view name;  // as the user sees it
    PaletteColors rgb;
};

// Builds a palette from 0xrrggbb values.
constexpr PaletteColors palette_from_hex(const std::array<std::uint32_t, 16>& hex) {
    PaletteColors out{};
    for (std::size_t i = 0; i < 16; ++i)
        out[i] = {static_cast<std::uint8_t>(hex[i] >> 16), static_cast<std::uint8_t>(hex[i] >> 8),
                  static_cast<std::uint8_t>(hex[i])};
    return out;
}

// The built-in palettes, in the order the user is offered them; the first is the default.
inline constexpr std::array<PaletteEntry, 5> BUILTIN_PALETTES{{
    {"colodore", "Colodore (2017)",
     palette_from_hex({0x000000, 0xffffff, 0x813338, 0x75cec8, 0x8e3c97, 0x56ac4d, 0x2e2c9b, 0xedf171, 0x8e5029,
                       0x553800, 0xc46c71, 0x4a4a4a, 0x7b7b7b, 0xa9ff9f, 0x706deb, 0xb2b2b2})},
    {"pepto", "Pepto (PAL, 2001)",
     palette_from_hex({0x000000, 0xffffff, 0x68372b, 0x70a4b2, 0x6f3d86, 0x588d43, 0x352879, 0xb8c76f, 0x6f4f25,
                       0x433900, 0x9a6759, 0x444444, 0x6c6c6c, 0x9ad284, 0x6c5eb5, 0x959595})},
    {"ultimate", "C64 Ultimate / Ultimate 64",
     palette_from_hex({0x000000, 0xf7f7f7, 0x8d2f34, 0x6ad4cd, 0x9835a4, 0x4cb442, 0x2c29b1, 0xefef5d, 0x984e20,
                       0x5b3800, 0xd1676d, 0x4a4a4a, 0x7b7b7b, 0x9fef93, 0x6d6aef, 0xb2b2b2})},
    {"vice-default", "VICE (default settings, PAL)",
     palette_from_hex({0x000000, 0xffffff, 0xab3c65, 0x87f0cb, 0xb23def, 0x5ed638, 0x3a31ff, 0xffff3b, 0xb76418,
                       0x814c00, 0xea79a3, 0x626262, 0x949494, 0xb2ff8d, 0x8178ff, 0xcdcdcd})},
    {"vice-default-ntsc", "VICE (default settings, NTSC)",
     palette_from_hex({0x000000, 0xffffff, 0xa94764, 0x8ae6cb, 0x9a58b9, 0x72bd67, 0x1949b4, 0xfff88d, 0xc46241,
                       0x974000, 0xe686a3, 0x626262, 0x949494, 0xc6ffba, 0x6291fb, 0xcdcdcd})},
}};

inline constexpr std::array<std::string_view, 16> C64_COLOR_NAMES{
    "black",  "white", "red",       "cyan",      "purple", "green",       "blue",       "yellow",
    "orange", "brown", "light red", "dark gray", "gray",   "light green", "light blue", "light gray"};

// One sRGB channel (0-255, not clamped) to linear light (0-1 for values inside the range).
float srgb_to_linear(float value);
// The linear light of every sRGB byte, built once on first use.
const std::array<float, 256>& srgb_to_linear_table();
// Linear light, clamped to 0-1, to an sRGB channel on the 0-255 scale (not rounded).
float linear_to_srgb(float linear);

// Linear-light red, green and blue, 0-1 inside the gamut.
using LinearRgb = std::array<float, 3>;

// The cube root std::cbrt gives a float, to the bit (every float has been checked), in a few
// operations on its bits and one division.
float cube_root(float x);

// The CIELAB companding function and its inverse (thresholds 0.008856 and 0.206893).
float lab_f(float t);
float lab_f_inverse(float f);

// The relative luminance (Y) of a linear-light colour.
inline float luminance(const LinearRgb& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }

// Linear light to Lab and back, unclamped, so accumulated error may leave the gamut.
Lab linear_to_lab(const LinearRgb& c);
LinearRgb lab_to_linear(const Lab& c);

inline float squared_distance(const Lab& p, const Lab& q) {
    const float dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
    return dl * dl + da * da + db * db;
}

Lab rgb_to_lab(Rgb c);
// Colours outside the sRGB gamut are clamped per channel in linear light.
Rgb lab_to_rgb(Lab c);

// The colours of the built-in palette with exactly this id; any other id gives colodore.
const PaletteColors& builtin_palette(std::string_view id);

// The palette a settings record names: its custom colours when the name is exactly "custom" and
// it has them, otherwise the built-in palette of that name.
PaletteColors palette_colors(std::string_view palette, const std::optional<PaletteColors>& custom);

LabPalette palette_to_lab(const PaletteColors& palette);

// The Lab distance between every two of the 16 palette colours: [a][b] = [b][a], 0 on the diagonal.
using PaletteDistances = std::array<std::array<float, 16>, 16>;
PaletteDistances palette_distances(const LabPalette& palette);

inline Rgb palette_rgb(const PaletteColors& palette, std::size_t index) {
    const auto& c = palette.at(index);
    return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
}

// One colour per index; every index must be 0-15.
std::vector<Rgb> indices_to_rgb(std::span<const std::uint8_t> indices, const PaletteColors& palette);

}  // namespace kelvorin::core
