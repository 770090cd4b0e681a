// Looks at the framed source without converting it, for the framing and tone controls: which canvas
// pixels the source leaves uncovered, the lightness histogram and auto tone of the covered pixels,
// and whether the framing fills the canvas.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/convert/prepare.hpp"
#include "core/color/palette.hpp"
#include "core/settings/settings.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvorin::core {

// One byte a w x h canvas pixel, 1 where the source does not cover it.
std::vector<std::uint8_t> uncovered_mask(const ConvertContext& context, std::size_t w, std::size_t h);

// The uncovered mask of the effective canvas, from the prepared source as a conversion frames it.
std::vector<std::uint8_t> build_transparent_mask(const PreparedSource& prepared, const Settings& settings);

// The untoned colours of the fully covered canvas pixels, in raster order.
std::vector<Lab> covered_lab_pixels(const Settings& settings, const PreparedSource& prepared);

// Bin i counts the covered pixels whose L* lies from 100 i / 64 up to 100 (i + 1) / 64.
using LightnessHistogram = std::array<std::uint32_t, 64>;
LightnessHistogram compute_lightness_histogram(const Settings& settings, const PreparedSource& prepared);

// The tone "Auto tone" applies, measured on the untoned covered pixels.
Tone compute_auto_tone(const Settings& settings, const PreparedSource& prepared);

// Whether the framing covers every canvas pixel at least half, for a source of this size (its own
// transparency not looked at).
bool check_frame_covered(const Settings& settings, std::size_t width, std::size_t height);

}  // namespace kelvorin::core
