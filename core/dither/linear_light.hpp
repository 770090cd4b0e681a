// Colours in linear light as the dither methods mix them: the palette decoded from its Lab colours,
// and the unclamped way between linear RGB and Lab, so that accumulated error may leave the gamut.
#pragma once

#include "core/color/palette.hpp"

#include <array>

namespace kelvorin::core {

using LinearPalette = std::array<LinearRgb, 16>;

// Each colour through lab_to_rgb, then decoded from sRGB.
LinearPalette linear_palette(const LabPalette& palette);

// An sRGB pixel (0-255) in linear light.
inline LinearRgb to_linear(Rgb c) { return {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)}; }

// The L* of a luminance, and back.
inline float lightness_of_luminance(float y) { return 116.0f * lab_f(y) - 16.0f; }
inline float luminance_of_lightness(float l) { return lab_f_inverse((l + 16.0f) / 116.0f); }

}  // namespace kelvorin::core
