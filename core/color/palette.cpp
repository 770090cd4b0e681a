#include "core/color/palette.hpp"

#include "core/error.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace kelvorin::core {

namespace {

float decode_srgb(float value) {
    const float v = value / 255.0f;
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

const std::array<float, 256>& srgb_to_linear_table() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (std::size_t i = 0; i < t.size(); ++i) t[i] = decode_srgb(static_cast<float>(i));
        return t;
    }();
    return table;
}

float srgb_to_linear(float value) {
    // Whole numbers, the values of every decoded picture and palette, skip the power function.
    if (value >= 0.0f && value <= 255.0f) {
        const auto whole = static_cast<std::size_t>(value);
        if (static_cast<float>(whole) == value) return srgb_to_linear_table()[whole];
    }
    return decode_srgb(value);
}

float linear_to_srgb(float linear) {
    const float c = std::clamp(linear, 0.0f, 1.0f);
    const float encoded = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 0.41666666f) - 0.055f;
    return encoded * 255.0f;
}

// The C library's own steps: the mantissa m in [0.5, 1) and exponent e of x, a quadratic guess at
// the root of m, one rational step in double, and the root's factor of e % 3 and exponent e / 3.
// Its calls to split and scale the float cost more than the root itself; done on the bits they
// are exact for every finite non-zero float above the subnormals, which are left to the library.
float cube_root(float x) {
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

float lab_f(float t) { return t > 0.008856f ? cube_root(t) : 7.787f * t + 16.0f / 116.0f; }

// The threshold is 0.206893, not 6/29: it is what the forward formula's 0.008856 gives.
float lab_f_inverse(float f) { return f > 0.206893f ? f * f * f : (f - 16.0f / 116.0f) / 7.787f; }

Lab linear_to_lab(const LinearRgb& c) {
    const float x = (0.4124f * c[0] + 0.3576f * c[1] + 0.1805f * c[2]) / 0.9505f;
    const float y = luminance(c);
    const float z = (0.0193f * c[0] + 0.1192f * c[1] + 0.9505f * c[2]) / 1.089f;
    const float fx = lab_f(x), fy = lab_f(y), fz = lab_f(z);
    return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

LinearRgb lab_to_linear(const Lab& c) {
    const float fy = (c.l + 16.0f) / 116.0f;
    const float fx = fy + c.a / 500.0f;
    const float fz = fy - c.b / 200.0f;
    const float x = 0.9505f * lab_f_inverse(fx), y = lab_f_inverse(fy), z = 1.089f * lab_f_inverse(fz);
    return {3.2406254f * x - 1.537208f * y - 0.4986286f * z, -0.9689307f * x + 1.8757561f * y + 0.0415175f * z,
            0.0557101f * x - 0.2040211f * y + 1.0569959f * z};
}

Lab rgb_to_lab(Rgb c) { return linear_to_lab({srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)}); }

Rgb lab_to_rgb(Lab c) {
    const LinearRgb linear = lab_to_linear(c);
    return {linear_to_srgb(linear[0]), linear_to_srgb(linear[1]), linear_to_srgb(linear[2])};
}

const PaletteColors& builtin_palette(std::string_view id) {
    for (const PaletteEntry& entry : BUILTIN_PALETTES)
        if (entry.id == id) return entry.rgb;
    return BUILTIN_PALETTES[0].rgb;
}

PaletteColors palette_colors(std::string_view palette, const std::optional<PaletteColors>& custom) {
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
        ensure(index < 16, "indices_to_rgb: a colour index above 15");
        out.push_back(palette_rgb(palette, index));
    }
    return out;
}

}  // namespace kelvorin::core
