// The steps of the generic road, one call each, for every converter that walks it: the generic
// cell-and-dither path, mixed's bands and Hires 240, and the format solvers to come.
//
// The majority road: `majority_picture`, then the nearest colours each pixel's mask allows.
// The dithered road: the target (`build_target_picture`), `dither_input` (the hand methods'
// smoothing and the edge mask), cells where the format has them (`solve_cells`), then
// `render_candidate`, the dither under the cells' or the allowed colours.
#pragma once

#include "core/cells/solve.hpp"
#include "core/convert/conversion.hpp"
#include "core/dither/pixel_lists.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

// The majority road's picture at w x h: each pixel the colour that wins the vote of its area, and
// those colours as the target.
struct MajorityPicture {
    IndexImage indices;
    RgbImage target;
};
MajorityPicture majority_picture(const ConvertContext& context, std::size_t w, std::size_t h);

// A copy of the target, smoothed for the hand-shaded methods unless the filter is majority.
RgbImage simplify_for_hand(const ConvertContext& context, const RgbImage& target, std::size_t pixel_width,
                           std::size_t pixel_height);

// What the dithered road dithers: the target smoothed for the hand methods, and its edge mask.
struct DitherInput {
    RgbImage picture;
    std::optional<std::vector<std::uint8_t>> edges;

    OptionalEdges edge_view() const { return edges_of(edges); }
};
DitherInput dither_input(const ConvertContext& context, const RgbImage& target, std::size_t pixel_width,
                         std::size_t pixel_height);

// The picture dithered under a cell solution's masks, or under the allowed mask alone without one;
// `lab` is the picture's Lab when the caller holds it, `lightness_led` as dither_picture's.
std::vector<std::uint8_t> render_candidate(ColorMask mask, std::size_t w, std::size_t h, const RgbImage& picture,
                                           const LabPalette& palette, const Dither& dither, OptionalEdges edges,
                                           std::size_t pixel_width, std::size_t pixel_height,
                                           const CellSolution* solution, std::span<const Lab> lab = {},
                                           bool lightness_led = false);

std::vector<ColorMask> uniform_pixel_masks(ColorMask mask, std::size_t w, std::size_t h);

// The quality-best refinement of a rendered cell solution, in place: each cell tries its other kept
// sets for up to three passes, re-diffusing locally under error diffusion. Returns the mean error.
float refine_candidate(const RgbImage& picture, IndexImage& pixels, CellSolution& solution, const Dither& dither,
                       const PaletteColors& palette, const LabPalette& palette_lab, std::size_t pixel_width,
                       std::size_t pixel_height, OptionalEdges edges);

// The majority road's masks: each pixel its cell's colours (and its line's background), or the
// allowed mask where no cells can be solved.
struct MajorityMasks {
    std::vector<ColorMask> masks;
    OptionalColor background;
};
MajorityMasks majority_cell_masks(std::span<const Lab> pixels, std::size_t w, std::size_t h,
                                  const LabPalette& palette, const CellRule& cells, const Settings& eff,
                                  ColorMask mask, std::size_t pixel_width, std::size_t pixel_height);

}  // namespace kelvorin::core
