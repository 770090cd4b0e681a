// The dither dispatch: every converter that turns source colours into palette indices comes here.
//
// `dither_picture` hands the picture to the routine of the chosen method, fitted to the format's
// pixel shape; `dither_picture_unscaled` is the square-pixel dispatch with simpler rules of its own.
// `DitherContext` holds what one method needs to colour a single pixel, so a cell solver or the
// cell refinement can re-render a cell pixel by pixel and get the colours the whole-picture dither
// gives.
#pragma once

#include "core/dither/linear_light.hpp"
#include "core/dither/pair_mix.hpp"
#include "core/dither/pixel_lists.hpp"
#include "core/dither/threshold.hpp"
#include "core/image.hpp"
#include "core/color/quantize.hpp"
#include "core/settings/tone_dither.hpp"

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace kelvorin::core {

// `lab` is the picture's Lab when the caller holds it (empty: the methods that read it find it).
// `lightness_led` asks a diffusion for the scan Fast shows (DiffusionKernel::lightness_led).
std::vector<std::uint8_t> dither_picture(const RgbImage& picture, const LabPalette& palette, const Dither& dither,
                                         OptionalMasks masks, OptionalEdges edges, std::size_t pixel_width,
                                         std::size_t pixel_height, std::span<const Lab> lab = {},
                                         bool lightness_led = false);

// Every pixel square: Bayer and blue-noise offsets in sRGB, pair mixes on the straight Lab segment,
// error diffused in Lab with the stored kernels.
std::vector<std::uint8_t> dither_picture_unscaled(const RgbImage& picture, const LabPalette& palette,
                                                  const Dither& dither, OptionalMasks masks, OptionalEdges edges);

// Whether the cell solvers try the square-pixel rendering against the shaped one, keeping the
// better: for every method but the hand-shaded ones and error diffusion along a pattern.
constexpr bool tries_unscaled_rival(const Dither& dither) {
    return !is_hand(dither.method) && !(is_diffusion(dither.method) && dither.pattern != DitherPattern::off);
}

// Each pixel shifted by (threshold − 0.5) × 48 × strength in every sRGB channel, then its nearest
// allowed colour; edge pixels are not shifted.
std::vector<std::uint8_t> dither_threshold_offset(const RgbImage& picture, const LabPalette& palette,
                                                  OptionalMasks masks, OptionalEdges edges,
                                                  const ThresholdMatrix& matrix, float strength);

// Each pixel on the best allowed pair's straight Lab segment at one of the matrix's levels.
std::vector<std::uint8_t> dither_pair_segment(const RgbImage& picture, const LabPalette& palette,
                                              OptionalMasks masks, OptionalEdges edges,
                                              const ThresholdMatrix& matrix, float spread);

// The mix length of an ordered method: 4 for bayer2, 32 for bayer8, 16 for bayer4 and blue.
std::size_t ordered_mix_length(DitherMethod method);

class DitherContext {
public:
    // none, hand2, hand4: the nearest rule.
    struct Nearest {};
    // bayer2, bayer4, bayer8, blue.
    struct Ordered {
        ThresholdMatrix matrix;
        std::size_t mix_length = 0;
        LinearPalette linear_palette{};
        float error_gain = 0;  // strength × 0.5
        float spread = 0;
    };
    // pair2, pair4.
    struct Pair {
        ThresholdMatrix matrix;
        PairMixTable table;
        float spread = 0;
    };
    // The error-diffusion methods re-render through the diffusion itself.
    struct Diffusion {};

    using Variant = std::variant<Nearest, Ordered, Pair, Diffusion>;

    DitherContext(const Dither& dither, const LabPalette& palette, std::size_t pixel_width, std::size_t pixel_height);

    // The colour dither_picture gives a pixel of source colour rgb (lab its Lab) at (x, y); the nearest
    // rule for an edge pixel, and for the nearest and diffusion variants.
    std::uint8_t pixel_color(const Rgb& rgb, const Lab& lab, std::size_t x, std::size_t y, ColorMask mask, bool edge,
                             const LabPalette& palette) const;

    const Variant& variant() const { return variant_; }

private:
    Variant variant_;
};

}  // namespace kelvorin::core
