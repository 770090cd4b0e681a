// The target picture: what a converted picture should look like. The prepared source cut to the
// framing rectangle, resampled to the canvas with the frame filter, toned, and laid back on the matte
// wherever the source does not reach; or, with the majority filter, the winning palette colour of a
// rendering at six times the canvas.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/convert/prepare.hpp"
#include "core/frame/geometry.hpp"
#include "core/frame/resample.hpp"

#include <cstddef>
#include <vector>

namespace kelvorin::core {

// The framing rectangle in the prepared (shrunk and turned) picture's pixels.
CropRect prepared_crop_rect(const PreparedSource& prepared, const Settings& eff);
// A rectangle of the prepared picture back in the pixels of the rotated full-size source.
CropRect crop_rect_to_source(const PreparedSource& prepared, const CropRect& rect);

// How much of each of out_w x out_h canvas pixels the source covers, 0-1. With an alpha plane from
// the resampled alpha; without one geometrically: the base_w x base_h picture turned by `angle` in
// the middle of the box_w x box_h picture `rect` is given in.
std::vector<float> frame_coverage(std::size_t box_w, std::size_t box_h, const RgbImage* alpha, std::size_t base_w,
                                  std::size_t base_h, const CropRect& rect, double angle, std::size_t out_w,
                                  std::size_t out_h, ResampleFilter filter);

// The context a conversion frames `prepared` with under `eff`; `palette` must outlive it.
ConvertContext prepared_context(const PreparedSource& prepared, const Settings& eff, const PaletteColors& palette);

// The tone applied to a resampled picture, with the matte kept where the source does not reach.
RgbImage finish_target_picture(const ConvertContext& context, RgbImage picture);

// The target picture at w x h.
RgbImage build_target_picture(const ConvertContext& context, std::size_t w, std::size_t h);

// The majority road at w x h: `colors` the winning colour of each 6 x 6 block of allowed nearest
// colours, `flags` 1 where the block counts as not covered by the source.
MajorityVote build_majority_picture(const ConvertContext& context, std::size_t w, std::size_t h);

}  // namespace kelvorin::core
