// Error diffusion for the eight kernels: floyd, atkinson, sierra, jjn, stucki, burkes, sierra3 and
// sierra2.
//
// Each pixel picks among the colours its mask allows, and its error spreads over later pixels. Three
// rules keep C64 cells clean: the colour quantised is first clamped into the Lab box of the allowed
// colours, so error never piles up beyond what the cell can show; a pre-pass keeps flat areas that
// already match a palette colour free of noise; and a kernel with a pattern weight lets a threshold
// matrix steer the choice between the two nearest colours. The scan is sequential, and starts a few
// rows above the picture, on copies of its first row, so that the first row is handed error from
// above as every other is; the working buffer, the pre-pass and all a pixel's choice rests on but
// its error are found in parallel.
#pragma once

#include "core/dither/linear_light.hpp"
#include "core/dither/pixel_lists.hpp"
#include "core/dither/threshold.hpp"
#include "core/image.hpp"
#include "core/color/quantize.hpp"
#include "core/settings/tone_dither.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace kelvorin::core {

struct DiffusionTap {
    std::int32_t dx;  // columns ahead in the scan direction, negative behind
    std::int32_t dy;  // rows below
    float weight;     // share of the error
};

struct DiffusionKernel {
    std::shared_ptr<const std::vector<DiffusionTap>> taps;
    // The pattern's thresholds; absent means a built-in blue-noise table when the weight is positive.
    std::shared_ptr<const ThresholdMatrix> matrix;
    float pattern_weight = 0;  // 0 none, 0.6 a kernel fitted to a non-square pixel, 1 a pattern set
    bool wide = false;         // the pixel is wider than tall
    // 0 none; else the share of its lesser tap that a pixel moves at random between its first and
    // third taps, and between its second and fourth (four-tap kernels): for square pixels in a grey
    // field, for wide ones in a smooth field of some hue.
    float jitter = 0;
    // Fast's scan alone, for floyd's square pixels: in a smooth field its weights move as in a grey
    // field, a cell's first pixel in scan order starts from the offset the pixel above it carried,
    // and a pick between two colours goes by lightness first where that keeps the source's hue (see
    // the scan). Best's refinement walks blocks that know none of this, so it starts from the scan
    // without them.
    bool lightness_led = false;
};

// The published taps of a method number: 8-14 atkinson … sierra2, every other number floyd.
std::span<const DiffusionTap> stored_diffusion_taps(std::uint8_t method);

// Square pixels get the stored taps; other shapes get taps reweighted by their length on the real
// pixel, kept in a process-wide cache.
DiffusionKernel build_diffusion_kernel(std::uint8_t method, std::size_t pixel_width, std::size_t pixel_height);

// As build_diffusion_kernel, or with a pattern set, 0.9 of its taps and the pattern's matrix.
DiffusionKernel get_diffusion_kernel(const Dither& dither, std::size_t pixel_width, std::size_t pixel_height);

// The smallest and largest L*, a* and b* over a set of Lab colours; empty is (+inf, -inf).
struct LabBox {
    float min_l, max_l, min_a, max_a, min_b, max_b;

    static LabBox empty();
    void add(const Lab& c);
    void join(const LabBox& other);
    static LabBox of_mask(ColorMask mask, const LabPalette& palette);
};

using WorkColor = std::array<float, 3>;

struct DiffusionPalette {
    LabPalette lab;
    std::array<WorkColor, 16> work;  // linear light, or the Lab colours again
    bool linear = false;

    DiffusionPalette(const LabPalette& palette, bool linear_light);
};

struct DiffusionChoice {
    std::uint8_t index = 0;
    WorkColor strict_error{};
    WorkColor relaxed_error{};
};

struct DiffusionOutput {
    std::vector<std::uint8_t> indices;
    std::vector<WorkColor> work;  // each pixel's source colour in the working space plus all error it received
};

// Per pixel, the palette colours within 2.3 of it where its 9 x 9 neighbourhood is flat to within 1
// in L*, a* and b*; 0 elsewhere. Pixels whose skip byte is set are left out of the neighbourhoods.
// `lab` is the picture's Lab when the caller holds it (empty: found here), as in the calls below.
std::vector<ColorMask> error_diffusion_color_masks(const RgbImage& picture, const LabPalette& palette,
                                                   OptionalEdges skip = std::nullopt, std::span<const Lab> lab = {});

// The pre-pass dither_error_diffusion narrows by under these masks: none (all 0) where every mask
// holds two colours or fewer, else error_diffusion_color_masks.
std::vector<ColorMask> diffusion_prepass(const RgbImage& picture, const LabPalette& palette, OptionalMasks masks,
                                         std::span<const Lab> lab = {});
// The same for masks not known yet that hold at most `most_colors` colours each.
std::vector<ColorMask> diffusion_prepass_for(const RgbImage& picture, const LabPalette& palette,
                                             std::size_t most_colors, std::span<const Lab> lab = {});

DiffusionOutput dither_error_diffusion(const RgbImage& picture, const LabPalette& palette, OptionalMasks masks,
                                       OptionalEdges edges, const DiffusionKernel& kernel, float strength,
                                       bool serpentine, bool linear, std::span<const Lab> lab = {});

// The scan itself, with the pre-pass given (one entry a pixel, 0 where nothing narrows).
DiffusionOutput diffuse_error(const RgbImage& picture, const LabPalette& palette, OptionalMasks masks,
                              OptionalEdges edges, const DiffusionKernel& kernel, float strength, bool serpentine,
                              bool linear, std::span<const ColorMask> prepass, std::span<const Lab> lab = {});

// A band's masks, written into `masks` (its rows of the picture, one entry a pixel) on whichever
// thread makes it; bands may be made side by side.
using MasksOfBand = std::function<void(std::size_t band, std::span<ColorMask> masks)>;

// diffuse_error with the masks found a band of `band_rows` rows at a time (the last may hold fewer)
// on the pool's workers while the scan draws the rows above: the scan reads no mask before its band
// is written, and gives what diffuse_error gives under the same masks. The pre-pass is given for
// masks not known yet. A Lab given may be found band by band as well, in `fill_band`: the scan reads
// a pixel's Lab only once its band is written.
DiffusionOutput diffuse_error_in_bands(const RgbImage& picture, const LabPalette& palette, std::size_t band_rows,
                                       const MasksOfBand& fill_band, OptionalEdges edges,
                                       const DiffusionKernel& kernel, float strength, bool serpentine, bool linear,
                                       std::span<const ColorMask> prepass, std::span<const Lab> lab = {});

// The colour of one pixel: the working colour clamped into the box of the allowed colours `allowed`
// (strictly, and relaxed around the box), then the nearest allowed colour, or with a pattern offset
// the dark or light one of the two nearest when both are in `pair`.
DiffusionChoice clamp_color_lab(const DiffusionPalette& palette, const WorkColor& color, const LabBox& box,
                                ColorMask allowed, const LabPalette& choose, float pattern_offset, ColorMask pair,
                                const WorkColor& source);

// The source's lightness as clamp_color_lab reads it from `source`: its own L, or in linear light the
// lightness of its luminance.
float source_lightness(const DiffusionPalette& palette, const WorkColor& source);

// clamp_color_lab with the source's lightness found beforehand, for callers that clamp one pixel twice.
// Without `relaxed` (for kernels that spread only the strict error) the relaxed error is the strict
// one again, and the relaxed clamp is not worked out.
DiffusionChoice clamp_color_lab_at(const DiffusionPalette& palette, const WorkColor& color, const LabBox& box,
                                   ColorMask allowed, const LabPalette& choose, float pattern_offset, ColorMask pair,
                                   float source_l, bool relaxed = true);

}  // namespace kelvorin::core
