// Colour spaces and palettes.
//
// Source pixels are sRGB on the 0-255 scale; every colour decision is taken in CIELAB (D65 white);
// colours are mixed in linear light. Pure arithmetic in 32-bit floats, safe from any thread.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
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

// One sRGB channel (0-255, not clamped) to linear light by the power function.
float decode_srgb(float value);
// The linear light of every sRGB byte, 256 values of decode_srgb.
std::array<float, 256> decoded_srgb_bytes();

// The linear light of every sRGB byte, built once on first use.
inline const std::array<float, 256>& srgb_to_linear_table() {
    static const std::array<float, 256> table = decoded_srgb_bytes();
    return table;
}

// One sRGB channel (0-255, not clamped) to linear light (0-1 for values inside the range); inline,
// since the resampling and the error figure take it for every channel of every pixel.
inline float srgb_to_linear(float value) {
    // Whole numbers, the values of every decoded picture and palette, skip the power function.
    if (value >= 0.0f && value <= 255.0f) {
        const auto whole = static_cast<std::size_t>(value);
        if (static_cast<float>(whole) == value) return srgb_to_linear_table()[whole];
    }
    return decode_srgb(value);
}
// The linear light up to which the sRGB encoding is a straight line, past it a power curve.
inline constexpr float SRGB_LINE_END = 0.0031308f;

// Linear light, clamped to 0-1, to an sRGB channel on the 0-255 scale (not rounded). It never falls
// as its argument rises, on the line and on the curve alike (every float from 0 to 1 has been
// checked); the curve starts a hair below the line's end. Inline, since the resampling takes it for
// every channel of every pixel.
inline float linear_to_srgb(float linear) {
    const float c = std::clamp(linear, 0.0f, 1.0f);
    const float encoded = c <= SRGB_LINE_END ? 12.92f * c : 1.055f * std::pow(c, 0.41666666f) - 0.055f;
    return encoded * 255.0f;
}

// Linear-light red, green and blue, 0-1 inside the gamut.
using LinearRgb = std::array<float, 3>;

// The cube root std::cbrt gives a float, to the bit (every float has been checked), in a few
// operations on its bits and one division. It takes the C library's own steps: the mantissa m in
// [0.5, 1) and exponent e of x, a quadratic guess at the root of m, one rational step in double,
// and the root's factor of e % 3 and exponent e / 3. The library's calls to split and scale the
// float cost more than the root itself; done on the bits they are exact for every finite non-zero
// float above the subnormals, which are left to the library. It and the conversions below are
// inline for the diffusion's scan, whose every pixel waits on the one before.
inline float cube_root(float x) {
    static constexpr std::array<double, 5> factor{1.0 / 1.5874010519681994748, 1.0 / 1.2599210498948731648, 1.0,
                                                  1.2599210498948731648, 1.5874010519681994748};
    const auto bits = std::bit_cast<std::uint32_t>(x);
    const std::uint32_t biased = bits >> 23 & 0xFFu;
    if (biased == 0 || biased == 0xFFu) return std::cbrt(x);
    const int e = static_cast<int>(biased) - 126;
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F000000u);
    const auto u = static_cast<float>(0.492659620528969547 + (0.697570460207922770 - 0.191502161678719066 * m) * m);
    const float u3 = u * u * u;
    const auto root = static_cast<float>(u * (u3 + 2.0 * m) / (2.0 * u3 + m) * factor[static_cast<std::size_t>(2 + e % 3)]);
    // 2^(e / 3): the root of a normal float is never near the ends of the exponent range.
    const auto scale = std::bit_cast<float>(static_cast<std::uint32_t>(e / 3 + 127) << 23);
    return (x > 0.0f ? root : -root) * scale;
}

// The CIELAB companding function and its inverse (thresholds 0.008856 and 0.206893).
inline float lab_f(float t) { return t > 0.008856f ? cube_root(t) : 7.787f * t + 16.0f / 116.0f; }

// The threshold is 0.206893, not 6/29: it is what the forward formula's 0.008856 gives.
inline float lab_f_inverse(float f) { return f > 0.206893f ? f * f * f : (f - 16.0f / 116.0f) / 7.787f; }

// The relative luminance (Y) of a linear-light colour.
inline float luminance(const LinearRgb& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }

// Linear light to Lab and back, unclamped, so accumulated error may leave the gamut.
inline Lab linear_to_lab(const LinearRgb& c) {
    const float x = (0.4124f * c[0] + 0.3576f * c[1] + 0.1805f * c[2]) / 0.9505f;
    const float y = luminance(c);
    const float z = (0.0193f * c[0] + 0.1192f * c[1] + 0.9505f * c[2]) / 1.089f;
    const float fx = lab_f(x), fy = lab_f(y), fz = lab_f(z);
    return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

inline LinearRgb lab_to_linear(const Lab& c) {
    const float fy = (c.l + 16.0f) / 116.0f;
    const float fx = fy + c.a / 500.0f;
    const float fz = fy - c.b / 200.0f;
    const float x = 0.9505f * lab_f_inverse(fx), y = lab_f_inverse(fy), z = 1.089f * lab_f_inverse(fz);
    return {3.2406254f * x - 1.537208f * y - 0.4986286f * z, -0.9689307f * x + 1.8757561f * y + 0.0415175f * z,
            0.0557101f * x - 0.2040211f * y + 1.0569959f * z};
}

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
