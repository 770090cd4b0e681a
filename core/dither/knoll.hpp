// Ordered dithering with Knoll mixes: for each pixel a short list of palette colours whose average
// in linear light approaches the pixel, sorted dark to light, from which the pixel's threshold picks
// one entry. Works with any palette and any allowed colours per pixel.
#pragma once

#include "core/dither/linear_light.hpp"
#include "core/dither/pixel_lists.hpp"
#include "core/dither/threshold.hpp"
#include "core/image.hpp"
#include "core/color/quantize.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

inline constexpr std::size_t MAX_MIX_LENGTH = 64;

// A candidate list: the first `count` entries are used.
struct KnollMix {
    std::array<std::uint8_t, MAX_MIX_LENGTH> colors{};
    std::size_t count = 0;

    std::span<const std::uint8_t> candidates() const { return std::span(colors).first(count); }
};

// Each candidate the allowed colour nearest to the target plus `gain` × the error left so far.
KnollMix build_knoll_mix(const LinearRgb& target, ColorMask mask, const LabPalette& palette,
                         const LinearPalette& linear, float gain, std::size_t count);

// How far a mix's linear average lies from the target, plus `weight` × how far its colours scatter.
float measure_mix_error(const Lab& target, std::span<const std::uint8_t> candidates, const LabPalette& palette,
                        const LinearPalette& linear, float weight);

std::uint8_t ordered_pixel_color(const Rgb& rgb, ColorMask mask, const LabPalette& palette,
                                 const LinearPalette& linear, std::size_t mix_length, float gain, float spread,
                                 float threshold);

std::vector<std::uint8_t> dither_knoll(const RgbImage& picture, const LabPalette& palette, OptionalMasks masks,
                                       OptionalEdges edges, const ThresholdMatrix& matrix, std::size_t mix_length,
                                       float strength, float spread);

}  // namespace kelvorin::core
