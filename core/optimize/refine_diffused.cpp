/*
 * Refines masks under error diffusion by alternating cheap trials with full diffusions. Each round
 * lets optimize_cells choose masks from block-wise estimates, diffuses the whole picture under
 * them, and measures the true result with both the model and the check. The working colours, the
 * masks at the start of the round and the rendering must come from the same full diffusion, since
 * a trial is the difference from that state. The best masks and rendering are saved together and
 * put back at the end, which undoes a round that failed.
 */
#include "core/optimize/refine_diffused.hpp"

#include "core/error.hpp"
#include "core/optimize/diffused_block.hpp"
#include "core/color/to_lab.hpp"

namespace kelvorin::core {

// The prepass masks are found from the target and the palette without the cells' masks, so one
// setup serves every diffusion, whatever masks the rounds choose.
DiffusionSetup make_diffusion_setup(const RgbImage& target, const Dither& dither, const LabPalette& palette_lab,
                                    std::size_t pixel_width, std::size_t pixel_height, std::span<const Lab> target_lab) {
    return {get_diffusion_kernel(dither, pixel_width, pixel_height), DiffusionPalette(palette_lab, true),
            error_diffusion_color_masks(target, palette_lab, std::nullopt, target_lab), dither.strength,
            dither.serpentine};
}

// Turns the cells' masks into one mask per pixel first, since a line's colour belongs to single
// rows and not to whole cells.
DiffusionOutput rediffuse_picture(const RgbImage& target, const CellSolution& choices, const DiffusionSetup& setup,
                                  OptionalEdges edges) {
    const std::vector<ColorMask> masks =
        expand_cell_masks_with_lines(choices.masks, target.w, target.h, choices.cell_w, choices.cell_h, choices.lines);
    return diffuse_error(target, setup.palette.lab, std::span<const ColorMask>(masks), edges, setup.kernel,
                         setup.strength, setup.serpentine, true, setup.prepass);
}

// Holds views and references only, the setup and the lines of the choices included, so their
// owners must stay alive and unchanged while cells are rendered.
DiffusedCellRenderer::DiffusedCellRenderer(const DiffusionSetup& setup, std::span<const WorkColor> work,
                                           std::span<const ColorMask> masks, std::span<const Lab> target_lab,
                                           std::span<const WorkColor> target_linear, OptionalEdges edges,
                                           std::size_t width, const CellSolution& choices)
    : setup_(setup),
      work_(work),
      masks_(masks),
      target_lab_(target_lab),
      target_linear_(target_linear),
      edges_(edges),
      width_(width),
      cell_w_(choices.cell_w),
      cell_h_(choices.cell_h),
      lines_(choices.lines) {
    ensure(work.size() == target_lab.size() && target_linear.size() == target_lab.size() &&
               setup.prepass.size() >= target_lab.size(),
           "DiffusedCellRenderer: the pictures differ in size");
    ensure(!edges || edges->size() >= target_lab.size(), "DiffusedCellRenderer: an edge entry is missing");
    pattern_ = diffusion_pattern(setup.kernel);
}

// Estimates the cell from the state at the start of the pass, even when neighbours have changed
// since, so its pixels do not depend on which classes came before. The object is only read and the
// buffers are local, which lets several threads call it.
void DiffusedCellRenderer::render_cell(std::size_t column, std::size_t row, ColorMask candidate,
                                       std::span<std::uint8_t> out) const {
    const std::size_t cw = cell_w_, ch = cell_h_;
    ensure(out.size() >= cw * ch, "render_cell: the output is smaller than a cell");
    const std::size_t n = column + row * (width_ / cw);
    ensure(n < masks_.size(), "render_cell: a cell outside the solution");
    // The cell's two masks at each of its pixels, each line's colour added.
    std::vector<ColorMask> candidates(cw * ch, candidate), currents(cw * ch, masks_[n]);
    if (lines_)
        for (std::size_t j = 0; j < ch; ++j) {
            const std::size_t y = row * ch + j;
            ensure(y < lines_->size(), "render_cell: the line list is shorter than the picture");
            // An entry of 5 gives bit 32. The colour joins both sets because the full diffusion
            // had it too: without it in the current set, the trial would be compared with errors
            // that the picture never had.
            const auto line = static_cast<ColorMask>(1u << ((*lines_)[y] & 15));
            for (std::size_t i = 0; i < cw; ++i) {
                candidates[j * cw + i] = static_cast<ColorMask>(candidates[j * cw + i] | line);
                currents[j * cw + i] = static_cast<ColorMask>(currents[j * cw + i] | line);
            }
        }
    const BlockWalk walk{setup_, work_, target_lab_, target_linear_, edges_, width_, pattern_};
    diffuse_block(walk, column * cw, row * ch, cw, ch, candidates, currents, out);
}

namespace {

// The share of the standard measure below which a pass's gain ends the refinement.
constexpr double CONVERGED_GAIN = 0.005;

}  // namespace

// The rendering passed in is replaced before anything is measured, so the starting error is that
// of the masks under this diffusion. With no passes, that first diffusion is the result.
float refine_cells_diffused(const RgbImage& target, IndexImage& rendering, CellSolution& choices, const Dither& dither,
                            const PaletteColors& palette, const LabPalette& palette_lab, std::size_t pixel_width,
                            std::size_t pixel_height, OptionalEdges edges, std::size_t passes) {
    const std::vector<Lab> target_lab = to_lab(target);
    const DiffusionSetup setup = make_diffusion_setup(target, dither, palette_lab, pixel_width, pixel_height, target_lab);
    const std::vector<WorkColor> target_linear = linear_picture(target);

    DiffusionOutput diffused = rediffuse_picture(target, choices, setup, edges);
    // Only the indices are moved out; the working colours stay in `diffused` for the renderer.
    rendering = IndexImage(std::move(diffused.indices), target.w, target.h);
    PerceptualModel model(target, rendering, palette, pixel_width, pixel_height, PerceptualModel::Distance::cie94);
    SeenCheck check(target, rendering, palette);
    float best = model.mean_error();
    double best_seen = check.mean_error();
    std::vector<ColorMask> best_masks = choices.masks;
    IndexImage best_rendering = rendering;

    const auto [reach_x, reach_y] = cell_phases(model, choices.cell_w, choices.cell_h);
    SettledCells settled(target.w / choices.cell_w, target.h / choices.cell_h, reach_x, reach_y);
    for (std::size_t pass = 0; pass < passes; ++pass) {
        // A copy, because optimize_cells writes to the choices' masks while the renderer still
        // needs those that produced the working colours.
        const std::vector<ColorMask> pass_masks = choices.masks;
        const DiffusedCellRenderer renderer(setup, diffused.work, pass_masks, target_lab, target_linear, edges, target.w,
                                            choices);
        const IndexImage trialled = rendering;
        // No mask changed, so the picture is still the one last saved and another diffusion would
        // give nothing new.
        if (optimize_cells(model, rendering, choices, renderer, &check, &settled) == 0) break;
        // Replaces the working colours that this round's renderer views; it is not used again, and
        // the next round builds its own.
        diffused = rediffuse_picture(target, choices, setup, edges);
        rendering = IndexImage(std::move(diffused.indices), target.w, target.h);
        settled.unsettle_changed(trialled, rendering, choices.cell_w, choices.cell_h);
        // The patches followed estimated pixels, while the full diffusion may have altered any
        // cell, so the planes and errors are found anew.
        model.set_rendering(rendering);
        check.set_rendering(rendering);
        const float mean = model.mean_error();
        // The trials only estimated each cell's diffusion: the whole picture must look better by
        // the standard measure too.
        const double seen = check.mean_error();
        // Both measures must fall. If the model's goes from 2.0 to 1.9 but the check's from 1.00
        // to 1.01, the loop ends with the earlier state still saved.
        if (!(mean < best) || !(seen < best_seen)) break;
        // A pass that gained little leaves too little for another to be worth its full diffusion:
        // most such passes are undone.
        const bool converged = best_seen - seen < CONVERGED_GAIN * best_seen;
        best = mean;
        best_seen = seen;
        best_masks = choices.masks;
        best_rendering = rendering;
        if (converged) break;
    }
    // Masks and rendering go back as a pair, so the choices describe the picture returned even
    // after a rejected round.
    choices.masks = std::move(best_masks);
    rendering = std::move(best_rendering);
    return best;
}

}  // namespace kelvorin::core
