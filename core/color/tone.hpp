// Tone adjustment: a Tone record applied to the source in Lab before any colour is chosen
// (sharpening, the user's curve, gamma, brightness and contrast, black point, hue and saturation),
// the curve's canonical form, and the starting tone that "Auto tone" derives from a picture.
#pragma once

#include "core/image.hpp"
#include "core/color/palette.hpp"

#include <span>
#include <vector>

namespace kelvorin::core {

struct Tone;

// A point of a tone curve: input and output lightness as fractions of L 0-100.
struct CurvePoint {
    float x = 0;
    float y = 0;
    friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

// The canonical form of a curve: empty, or 2-16 finite points in 0-1, x strictly increasing by at
// least 0.0099, never just the identity (0,0)-(1,1).
std::vector<CurvePoint> normalize_curve_points(std::vector<CurvePoint> points);

// The slopes of the monotone cubic (Fritsch-Carlson) through a canonical curve, one per point.
std::vector<float> curve_tangents(std::span<const CurvePoint> curve);

// The curve's output at x, in 0-1; without a curve, x itself (clamped).
float eval_tone_curve(std::span<const CurvePoint> curve, std::span<const float> tangents, float x);

// The picture with the tone applied; `tone` must be fitted (canonical curve, black below 1).
RgbImage apply_tone(const RgbImage& picture, const Tone& tone);

// A separable Gaussian blur of a lightness plane, edges repeating.
std::vector<float> blur_lightness(std::span<const float> plane, std::size_t w, std::size_t h, float sigma);

// A starting tone for these pixels (Lab, untoned) and palette: black and white points stretched, a
// little more saturation for a dull picture; hue and sharpen are kept from `current`.
Tone derive_auto_tone(std::span<const Lab> pixels, const LabPalette& palette, const Tone& current);

}  // namespace kelvorin::core
