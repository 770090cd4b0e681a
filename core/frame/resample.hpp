// Resampling the source onto a format's canvas.
//
// The source, already laid over the matte, is first mirrored and turned (transform_source); then the
// framing rectangle is resampled to the canvas (resample_region), separably: every output sample on
// each axis has its own taps. Lanczos, the default, works in linear light and is held back from
// ringing by two bounds; lanczosclean never leaves its nearest source values. The majority filter
// also votes over 6 x 6 blocks of a palette rendering made at six times the canvas size.
#pragma once

#include "core/frame/geometry.hpp"
#include "core/image.hpp"
#include "core/settings/enums.hpp"

#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

// The taps of one output sample on one axis.
struct SampleTaps {
    std::vector<float> weights;  // summing to 1; empty when the sample lies outside the source
    std::size_t first = 0;       // tap k reads source index first + k
    std::size_t core_start = 0;  // the taps nearest the sample centre: [core_start, core_end)
    std::size_t core_end = 0;
};

// Mirrors (rows first, then their order) and turns the picture clockwise by `degrees`; uncovered
// corners of an arbitrary turn are matte.
RgbImage transform_source(const RgbImage& picture, double degrees, bool flip_h, bool flip_v, Rgb matte);

// The taps of the m output samples that cover [start, end) of a source axis n long.
std::vector<SampleTaps> axis_resample_taps(std::size_t n, double start, double end, std::size_t m,
                                           ResampleFilter filter);

// The rectangle resampled to w x h; samples outside the source stay matte.
RgbImage resample_region(const RgbImage& picture, const CropRect& rect, std::size_t w, std::size_t h,
                         ResampleFilter filter, Rgb matte);

// As resample_region with one sum per channel, in linear light when `linear` is set.
RgbImage resample_region_filtered(const RgbImage& picture, const CropRect& rect, std::size_t w, std::size_t h,
                                  ResampleFilter filter, Rgb matte, bool linear);

struct MajorityVote {
    IndexImage colors;
    IndexImage flags;  // 1 where the masked pixels won the block
};

// Every 6 x 6 block of a 6W x 6H index picture voted down to one pixel; masked pixels (mask byte
// non-zero) form a tally of their own that wins when it outnumbers the best unmasked colour.
MajorityVote majority_downscale_masked(const IndexImage& picture, std::size_t w,
                                       std::optional<std::span<const std::uint8_t>> mask);

}  // namespace kelvorin::core
