// Colours in linear light as the dither methods mix them: the palette decoded from its Lab colours,
// and the unclamped way between linear RGB and Lab, so that accumulated error may leave the gamut.
#pragma once

#include "core/palette.hpp"

#include <array>

namespace kelvorin::core {

using LinearRgb = std::array<float, 3>;
using LinearPalette = std::array<LinearRgb, 16>;

// Each colour through lab_to_rgb, then decoded from sRGB.
LinearPalette linear_palette(const LabPalette& palette);

// An sRGB pixel (0-255) in linear light.
inline LinearRgb to_linear(Rgb c) { return {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)}; }

// rgb_to_lab after its decoding; values outside 0..1 are not clamped.
Lab linear_to_lab(const LinearRgb& c);

// The inverse of linear_to_lab, again without clamping.
LinearRgb lab_to_linear(const Lab& c);

// The L* of a luminance, and back.
float lightness_of_luminance(float y);
float luminance_of_lightness(float l);

inline float squared_distance(const Lab& p, const Lab& q) {
    const float dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
    return dl * dl + da * da + db * db;
}

}  // namespace kelvorin::core
