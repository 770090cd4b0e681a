// The conversion driver: one document's source (or a matte canvas) and settings turned into one
// converted picture, through the format's own solver or the generic cell-and-dither path.
#pragma once

#include "core/cells/solve.hpp"
#include "core/catalogue/catalogue.hpp"
#include "core/convert/conversion.hpp"
#include "core/convert/prepare.hpp"
#include "core/dither/pixel_lists.hpp"

#include <optional>
#include <string>
#include <vector>

namespace kelvorin::core {

// Converts from scratch; a solver's failure comes back unchanged.
Result<Conversion> convert_picture(const Settings& settings, const PreparedSource* source);

// The ten bitmap-with-sprites formats: their target at the format's fixed canvas, then their solver.
Result<SharedPicture> convert_sprite_overlay(const ConvertContext& context);

// What the generic path hands back to the driver.
struct GenericResult {
    IndexImage pixels;
    RgbImage target;
    std::optional<std::vector<std::uint8_t>> edges;
    std::optional<std::string> note;
    OptionalColor background;
    float error = 0;  // the chosen candidate's error when two competed, or the refined one; else 0
};

// hires, koala and the 16-colour formats; cannot fail.
GenericResult convert_generic(const ConvertContext& context, const FormatInfo& info);

// A copy of the target, smoothed for the hand-shaded methods unless the filter is majority.
RgbImage simplify_for_hand(const ConvertContext& context, const RgbImage& target, std::size_t pixel_width,
                           std::size_t pixel_height);

// The picture dithered under a cell solution's masks, or under the allowed mask alone without one.
std::vector<std::uint8_t> render_candidate(ColorMask mask, std::size_t w, std::size_t h, const RgbImage& picture,
                                           const LabPalette& palette, const Dither& dither, OptionalEdges edges,
                                           std::size_t pixel_width, std::size_t pixel_height,
                                           const CellSolution* solution);

std::vector<ColorMask> uniform_pixel_masks(ColorMask mask, std::size_t w, std::size_t h);

struct MajorityMasks {
    std::vector<ColorMask> masks;
    OptionalColor background;
};
MajorityMasks majority_cell_masks(std::span<const Lab> pixels, std::size_t w, std::size_t h,
                                  const LabPalette& palette, const CellRule& cells, const Settings& eff,
                                  ColorMask mask, std::size_t pixel_width, std::size_t pixel_height);

}  // namespace kelvorin::core
