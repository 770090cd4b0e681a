/*
 * Chains the resampling, smoothing, cell solving and dithering calls into steps that converters
 * share. On the dithered road the output of dither_input feeds render_candidate, whose pixels and
 * cell solution refine_candidate may then improve in place. On the majority road the picture is
 * already made of palette colours, and majority_cell_masks supplies the colours each pixel may
 * keep. The steps hold no state between calls.
 */
#include "core/convert/steps.hpp"

#include "core/cells/texture.hpp"
#include "core/convert/target.hpp"
#include "core/dither/dispatch.hpp"
#include "core/dither/edges.hpp"
#include "core/dither/simplify.hpp"
#include "core/optimize/refine.hpp"
#include "core/optimize/refine_diffused.hpp"

#include <variant>

namespace kelvorin::core {

MajorityPicture majority_picture(const ConvertContext& context, std::size_t w, std::size_t h) {
    IndexImage indices = build_majority_picture(context, w, h).colors;
    // The target is made from the indices before they are moved into the result, so the two always
    // show the same colours.
    RgbImage target(indices_to_rgb(indices.data, context.palette), w, h);
    return {std::move(indices), std::move(target)};
}

RgbImage simplify_for_hand(const ConvertContext& context, const RgbImage& target, std::size_t pixel_width,
                           std::size_t pixel_height) {
    const Settings& eff = context.settings;
    // A majority target consists of exact palette colours, and smoothing would blend them into
    // colours outside the palette.
    if (!is_hand(eff.dither.method) || eff.frame.filter == ResampleFilter::majority) return target;
    return simplify_picture(target, pixel_width, pixel_height, eff.dither.simplify_sigma(), 2);
}

DitherInput dither_input(const ConvertContext& context, const RgbImage& target, std::size_t pixel_width,
                         std::size_t pixel_height) {
    DitherInput input{simplify_for_hand(context, target, pixel_width, pixel_height), std::nullopt};
    const Edges& edges = context.settings.edges;
    // Edges are found in the smoothed picture, not in the target, so that the mask fits the pixels
    // that are really dithered.
    input.edges = build_edge_mask(input.picture, edges.protect, edges.grow);
    return input;
}

std::vector<ColorMask> uniform_pixel_masks(ColorMask mask, std::size_t w, std::size_t h) {
    return std::vector<ColorMask>(w * h, mask);
}

std::vector<std::uint8_t> render_candidate(ColorMask mask, std::size_t w, std::size_t h, const RgbImage& picture,
                                           const LabPalette& palette, const Dither& dither, OptionalEdges edges,
                                           std::size_t pixel_width, std::size_t pixel_height,
                                           const CellSolution* solution, std::span<const Lab> lab,
                                           bool lightness_led) {
    // Owns the masks that the view below only points into, so it must stay alive until
    // dither_picture returns.
    std::optional<std::vector<ColorMask>> masks;
    // A solution takes precedence and `mask` is then not read. Without one, a mask of 0xFFFF has
    // all 16 colour bits set and restricts nothing, so no per-pixel list is built.
    if (solution)
        masks = expand_cell_masks_with_lines(solution->masks, w, h, solution->cell_w, solution->cell_h,
                                             solution->lines);
    else if (mask != 0xFFFF)
        masks = uniform_pixel_masks(mask, w, h);
    const OptionalMasks view =
        masks ? OptionalMasks(std::span<const ColorMask>(*masks)) : OptionalMasks(std::nullopt);
    std::vector<std::uint8_t> out =
        dither_picture(picture, palette, dither, view, edges, pixel_width, pixel_height, lab, lightness_led);
    // Drawn after the dither because it changes pixels of the finished output; the other way round
    // the dither's result would replace the textured cells.
    if (solution) draw_textured_cells(picture, palette, *solution, edges, out);
    return out;
}

float refine_candidate(const RgbImage& picture, IndexImage& pixels, CellSolution& solution, const Dither& dither,
                       const PaletteColors& palette, const LabPalette& palette_lab, std::size_t pixel_width,
                       std::size_t pixel_height, OptionalEdges edges) {
    constexpr std::size_t PASSES = 3;
    const DitherContext context(dither, palette_lab, pixel_width, pixel_height);
    // Error diffusion carries a pixel's error into its neighbours, so changing one cell alters
    // pixels beyond it and needs its own refinement. The other methods take the ready context
    // instead of building it again.
    if (std::holds_alternative<DitherContext::Diffusion>(context.variant()))
        return refine_cells_diffused(picture, pixels, solution, dither, palette, palette_lab, pixel_width, pixel_height,
                                     edges, PASSES);
    return refine_cells(picture, pixels, solution, context, palette, palette_lab, pixel_width, pixel_height, edges,
                        PASSES);
}

MajorityMasks majority_cell_masks(std::span<const Lab> pixels, std::size_t w, std::size_t h,
                                  const LabPalette& palette, const CellRule& cells, const Settings& eff,
                                  ColorMask mask, std::size_t pixel_width, std::size_t pixel_height) {
    // Solved with no dither method, since this road gives each pixel its nearest allowed colour
    // and mixes none.
    const std::optional<CellSolution> s = solve_cells(pixels, w, h, palette, cells, CellOptions::of(eff), mask,
                                                      DitherMethod::none, pixel_width, pixel_height, 1);
    // Without a solution every pixel gets the same allowed mask, and the absent background tells
    // the caller that no cells were solved.
    if (!s) return {uniform_pixel_masks(mask, w, h), std::nullopt};
    return {expand_cell_masks_with_lines(s->masks, w, h, s->cell_w, s->cell_h, s->lines), s->background};
}

}  // namespace kelvorin::core
