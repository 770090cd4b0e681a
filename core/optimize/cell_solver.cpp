/*
 * Chooses a mask block for every cell by repeated refinement passes that lower the perceptual
 * error of the dithered picture. The kind of dither decides the route. Under error diffusion a
 * changed cell also affects pixels outside it, so the whole picture is diffused again after each
 * pass and the best state seen is kept; under the other methods one rendering is simply improved
 * in place. The remaining functions serve the work around the solver: scoring a finished picture,
 * costing colour pairs, ranking values and cutting blocks out of planes.
 */
#include "core/optimize/cell_solver.hpp"

#include "core/color/metric.hpp"
#include "core/color/to_lab.hpp"
#include "core/dither/diffusion.hpp"
#include "core/dither/dispatch.hpp"
#include "core/dither/linear_light.hpp"
#include "core/dither/total_order.hpp"
#include "core/error.hpp"
#include "core/optimize/block_renderers.hpp"
#include "core/optimize/diffused_block.hpp"
#include "core/optimize/perceptual_model.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <numeric>
#include <variant>

namespace kelvorin::core::cell_solver {
namespace {

constexpr std::size_t PAIRS = ColorPairTable::count;

// The whole target diffused under the mask plane, with the pre-pass the whole-picture dither takes
// for these masks kept in the setup for the walks that follow.
DiffusionOutput diffuse_picture(const RgbImage& target, std::span<const Lab> target_lab,
                                std::span<const ColorMask> mask_plane, OptionalEdges edges, DiffusionSetup& setup) {
    const OptionalMasks masks = mask_plane;
    // The pre-pass depends on the masks, so it is made anew for each diffusion. Storing it in the
    // setup gives the block walks the same one as the diffusion they start from.
    setup.prepass = diffusion_prepass(target, setup.palette.lab, masks, target_lab);
    return diffuse_error(target, setup.palette.lab, masks, edges, setup.kernel, setup.strength, setup.serpentine, true,
                         setup.prepass, target_lab);
}

CellSolution solve_diffused(const RgbImage& target, IndexImage& rendering, std::span<ColorMask> mask_plane,
                            std::span<const SolverCell> cells, const CellGrid& grid, const Dither& dither,
                            const PaletteColors& palette, const LabPalette& palette_lab, std::size_t pixel_width,
                            std::size_t pixel_height, OptionalEdges edges) {
    // The pre-pass starts empty and is filled by the first diffuse_picture, which therefore has to
    // run before any walk.
    DiffusionSetup setup{get_diffusion_kernel(dither, pixel_width, pixel_height), DiffusionPalette(palette_lab, true),
                         {}, dither.strength, dither.serpentine};
    const std::vector<Lab> target_lab = to_lab(target);
    const std::vector<WorkColor> target_linear = linear_picture(target);
    const ThresholdMatrix* pattern = diffusion_pattern(setup.kernel);

    // The rendering passed in is overwritten, because the walks need the working colours of a
    // diffusion made under exactly this mask plane.
    DiffusionOutput diffused = diffuse_picture(target, target_lab, mask_plane, edges, setup);
    rendering = IndexImage(std::move(diffused.indices), target.w, target.h);
    PerceptualModel model(target, rendering, palette, pixel_width, pixel_height);
    // Zero is right for every cell because candidate 0 is the block the plane holds at the start.
    // With any other first block, the pass would skip the wrong candidate as the current one.
    std::vector<std::size_t> choices(cells.size(), 0);
    float best = model.mean_error();
    // Saved before the first pass, so that there is a state to return to even if no pass improves
    // on it.
    std::vector<ColorMask> best_masks(mask_plane.begin(), mask_plane.end());
    IndexImage best_rendering = rendering;
    std::vector<std::size_t> best_choices = choices;

    for (std::size_t pass = 0; pass < MAX_PASSES; ++pass) {
        // The pass writes to mask_plane while the renderer is still in use. The copy keeps the
        // masks that belong to diffused.work; reading the live plane would show later classes
        // masks which that diffusion never saw.
        const std::vector<ColorMask> snapshot(mask_plane.begin(), mask_plane.end());
        // Built again in each pass, since the working colours and the pre-pass are both replaced
        // further down.
        const BlockWalk walk{setup, diffused.work, target_lab, target_linear, edges, target.w, pattern};
        const DiffusedBlockRenderer renderer(walk, snapshot);
        if (refine_cell_choices(model, rendering, mask_plane, cells, choices, grid, renderer) == 0) break;
        // The pass has changed pixels only inside the switched cells, but diffusion carries error
        // past their borders. A full diffusion gives the true picture, and the model is then set
        // to it before its mean is read.
        diffused = diffuse_picture(target, target_lab, mask_plane, edges, setup);
        rendering = IndexImage(std::move(diffused.indices), target.w, target.h);
        model.set_rendering(rendering);
        const float mean = model.mean_error();
        // The gains found cell by cell need not add up once the picture is diffused again: with a
        // best of 4.0 and a new mean of 4.2 the loop ends and the 4.0 state is returned. Written
        // with a negation, the test also stops on a NaN.
        if (!(mean < best)) break;
        best = mean;
        best_masks.assign(mask_plane.begin(), mask_plane.end());
        best_rendering = rendering;
        best_choices = choices;
    }
    // Masks, rendering and choices all go back to the same pass, so they agree with each other and
    // with the returned error.
    std::copy(best_masks.begin(), best_masks.end(), mask_plane.begin());
    rendering = std::move(best_rendering);
    return {std::move(best_choices), best};
}

// The rendering is taken as it comes and not drawn afresh, so it must already show the picture
// dithered under mask_plane. No best state is kept aside, because a cell's pixels depend on its
// own masks alone and a switch is made only when it lowers the error.
CellSolution solve_per_pixel(const RgbImage& target, IndexImage& rendering, std::span<ColorMask> mask_plane,
                             std::span<const SolverCell> cells, const CellGrid& grid, const DitherContext& context,
                             const PaletteColors& palette, const LabPalette& palette_lab, std::size_t pixel_width,
                             std::size_t pixel_height, OptionalEdges edges) {
    const std::vector<Lab> target_lab = to_lab(target);
    PerceptualModel model(target, rendering, palette, pixel_width, pixel_height);
    // Made once, outside the loop, so that its cached renderings serve all passes; each pass hands
    // it the same cells. Its context refers to locals of this function and to the arguments, which
    // live until the return.
    const PlainBlockRenderer renderer({context, target, target_lab, palette_lab, edges}, cells);
    std::vector<std::size_t> choices(cells.size(), 0);
    for (std::size_t pass = 0; pass < MAX_PASSES; ++pass)
        if (refine_cell_choices(model, rendering, mask_plane, cells, choices, grid, renderer) == 0) break;
    return {std::move(choices), model.mean_error()};
}

}  // namespace

CellSolution solve_cells_with_metric(const RgbImage& target, IndexImage& rendering, std::span<ColorMask> mask_plane,
                                     std::span<const SolverCell> cells, const CellGrid& grid, const Dither& dither,
                                     const PaletteColors& palette, std::size_t pixel_width, std::size_t pixel_height,
                                     OptionalEdges edges) {
    ensure(rendering.w == target.w && rendering.h == target.h, "solve_cells_with_metric: the rendering differs in size");
    ensure(mask_plane.size() == target.data.size(), "solve_cells_with_metric: the mask plane differs in size");
    ensure(!edges || edges->size() >= target.data.size(), "solve_cells_with_metric: an edge entry is missing");
    const LabPalette palette_lab = palette_to_lab(palette);
    const DitherContext context(dither, palette_lab, pixel_width, pixel_height);
    // The diffusing route builds its own kernel and setup from dither, so there the context serves
    // only to tell the kind of method.
    if (std::holds_alternative<DitherContext::Diffusion>(context.variant()))
        return solve_diffused(target, rendering, mask_plane, cells, grid, dither, palette, palette_lab, pixel_width,
                              pixel_height, edges);
    return solve_per_pixel(target, rendering, mask_plane, cells, grid, context, palette, palette_lab, pixel_width,
                           pixel_height, edges);
}

float score_indexed_pixels(const RgbImage& target, std::span<const std::uint8_t> pixels, const PaletteColors& palette,
                           std::size_t pixel_width, std::size_t pixel_height) {
    ensure(pixels.size() == target.data.size(), "score_indexed_pixels: the pixels differ in number from the target");
    // IndexImage takes a vector of its own, hence the copy of the span.
    const IndexImage picture(std::vector<std::uint8_t>(pixels.begin(), pixels.end()), target.w, target.h);
    return mean_indexed_error(target, picture, palette, {pixel_width, pixel_height});
}

std::vector<float> mix_plan_pair_costs(std::span<const Lab> pixels, const LabPalette& palette, const MixPlan& plan,
                                       float spread) {
    const auto& pairs = ColorPairTable::pairs();
    // Drawn pairs belong to the colours they were drawn with, so each one is compared with the
    // palette given here. A plan of another kind, or one without drawn pairs, passes without this
    // check.
    if (const DrawnPairs* drawn = plan.kind() == MixPlan::Kind::segment ? plan.drawn() : nullptr)
        for (std::size_t k = 0; k < PAIRS; ++k)
            ensure(drawn->holds(k, palette[pairs[k][0]], palette[pairs[k][1]]),
                   "mix_plan_pair_costs: the plan was drawn for another palette");
    // The cost of pair k for pixel i lies at i * PAIRS + k. The ranges write to separate rows, so
    // they can run in parallel.
    std::vector<float> costs(pixels.size() * PAIRS);
    parallel_for_ranges(pixels.size(), 256, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) plan.costs(pixels[i], palette, spread, costs.data() + i * PAIRS);
    });
    return costs;
}

// Values 3, 1, 2, 1 with k = 2 give the indices 1 and 3: the sort is stable, so equal values keep
// their order. A k beyond the number of values returns all of them.
std::vector<std::size_t> lowest_value_indices(std::span<const float> values, std::size_t k) {
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Plain < is not a valid sort order once a NaN is among the values, so the comparison goes
    // through total_less.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return total_less(values[a], values[b]); });
    order.resize(std::min(k, order.size()));
    return order;
}

std::vector<std::uint16_t> copy_u16_block(std::span<const std::uint16_t> grid, std::size_t stride, std::size_t x0,
                                          std::size_t y0, std::size_t width, std::size_t height) {
    std::vector<std::uint16_t> out;
    out.reserve(width * height);
    for (std::size_t r = 0; r < height; ++r) {
        // With a stride of 40, row r = 1 of a block at (4, 2) starts at 3 * 40 + 4 = 124. Rows are
        // cut from the flat grid, so x0 + width has to stay within the stride for the block to be
        // a rectangle.
        const std::size_t start = (y0 + r) * stride + x0;
        ensure(start + width <= grid.size(), "copy_u16_block: the block runs past the end of the grid");
        out.insert(out.end(), grid.begin() + static_cast<std::ptrdiff_t>(start),
                   grid.begin() + static_cast<std::ptrdiff_t>(start + width));
    }
    return out;
}

// The block cut from the plane becomes candidate 0, as the solver expects, and add_candidate puts
// further ones behind it. col and row are stored as given; refine_cell_choices checks them against
// the grid.
SolverCell cell_of_plane(std::span<const ColorMask> plane, std::size_t stride, std::size_t x0, std::size_t y0,
                         std::size_t w, std::size_t h, std::size_t col, std::size_t row) {
    return {{copy_u16_block(plane, stride, x0, y0, w, h)}, x0, y0, w, h, col, row};
}

}  // namespace kelvorin::core::cell_solver
